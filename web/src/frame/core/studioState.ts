// What the studio is now: its environment, language, version and settings (src/servers/studio_state.cpp).
import { call } from './call';

export type StudioState = Record<string, unknown> | null;

export const studioState = () => call<StudioState>('studio_state');
