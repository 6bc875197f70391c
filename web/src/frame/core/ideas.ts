// The ideas of a room (src/coursework/ideas_store.cpp).
import { call } from './call';

export const ideasLoad = (user: string, room: string) => call<string | null>('ideas_load', { user, room });
/** `ideas` is the ideas' stored text. */
export const ideasSave = (user: string, room: string, ideas: unknown) => call('ideas_save', { user, room, json: ideas });
export const ideaRemove = (user: string, room: string) => call('idea_remove', { user, room });
