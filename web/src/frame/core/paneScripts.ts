// Page scripts run in a pane: the lesson player's hooks and what a pane shows (src/windows/pane_scripts.cpp).
import { call } from './call';

export const paneInfo = (key: string) => call<unknown>('pane_info', { key });
export const paneTyping = (key: string) => call<unknown>('pane_typing', { key });
export const lessonMoment = (key: string) => call<unknown>('lesson_moment', { key });
export const lessonPlay = (key: string, muted?: boolean) => call<unknown>('lesson_play', muted ? { key, muted: true } : { key });
export const lessonPause = (key: string) => call<unknown>('lesson_pause', { key });
export const lessonUnmute = (key: string) => call<unknown>('lesson_unmute', { key });
export const lessonSeek = (key: string, t: number) => call<unknown>('lesson_seek', { key, t });
export const lessonLoop = (key: string, a: number | null, b: number | null) => call<unknown>('lesson_loop', { key, a, b });
export const lessonCaptions = (key: string) => call<unknown>('lesson_captions', { key });
export const lessonPassages = (key: string) => call<unknown>('lesson_passages', { key });
