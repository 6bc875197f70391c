// The studio's own settings and facts (src/core/studio.cpp).
import { call } from './call';

export type ColorScheme = 'light' | 'dark' | 'system';

export const setColorScheme = (scheme: string) => call('set_color_scheme', { scheme });
export const setLanguage = (language: string) => call('set_language', { language });
export const setLowSpec = (on: boolean) => call('set_low_spec', { on });
export const setShared = (on: boolean) => call('set_shared', { on });
export const setSketchbook = (on: boolean) => call('set_sketchbook', { on });
/** How many tool views are asleep now. */
export const asleepCount = () => call<number>('asleep_count');
