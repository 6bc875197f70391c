// The person's Easel sheets and their versions (src/coursework/easel_store.cpp, src/coursework/easel_versions.cpp).
import { call } from './call';

/** The sheet's stored text, or null when there is none. */
export const easelLoad = (user: string, room: string) => call<string | null>('easel_load', { user, room });
/** `sheet` is the sheet's stored text (or its record, which the core writes as given). */
export const easelSave = (user: string, room: string, sheet: unknown) => call('easel_save', { user, room, json: sheet });
export const easelsExist = (user: string, rooms: readonly string[]) => call<unknown>('easels_exist', { user, rooms });
export const easelVersions = (user: string, room: string) => call<number[]>('easel_versions', { user, room });
export const easelVersion = (user: string, room: string, at: number) => call<string | null>('easel_version', { user, room, at });
