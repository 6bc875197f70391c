// A room's shelf and what a precedent's page says of itself (src/coursework/shelf_store.cpp).
import { call } from './call';

export const shelfLoad = (user: string, room: string) => call<unknown>('shelf_load', { user, room });
/** `shelf` is the shelf's stored text. */
export const shelfSave = (user: string, room: string, shelf: string) => call('shelf_save', { user, room, json: shelf });
export const precedentMeta = (url: string) => call<unknown>('precedent_meta', { url });
