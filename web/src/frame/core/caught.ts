// Caught moments of a room, their Trash and the person's sets (src/stores/caught_moments.cpp). Moments travel as
// JSON text; the encoding is done here.
import { call } from './call';

// A null user (nobody signed in) reaches the core, which refuses it as it refuses any bad argument.
type User = string | null;

export interface MomentKey {
  user: User;
  room: string;
  id: string;
}

export const caughtSave = (key: MomentKey, moment: unknown, picture: string | null = null) =>
  call('caught_save', { ...key, json: JSON.stringify(moment), picture });
export const caughtList = (user: User, room: string) => call<unknown>('caught_list', { user, room });
export const caughtPicture = (key: MomentKey) => call<string | null>('caught_picture', { ...key });
export const caughtRemove = (key: MomentKey) => call('caught_remove', { ...key });
export const caughtTrash = (key: MomentKey) => call('caught_trash', { ...key });
export const caughtRestore = (key: MomentKey) => call('caught_restore', { ...key });
export const caughtLetGo = (key: MomentKey) => call('caught_let_go', { ...key });
export const caughtTrashList = (user: User) => call<unknown>('caught_trash_list', { user });
export const caughtTrashPicture = (key: MomentKey) => call<string | null>('caught_trash_picture', { ...key });
export const caughtDue = () => call<unknown>('caught_due');
export const caughtSets = (user: User) => call<unknown>('caught_sets', { user });
/** `sets` is the sets' stored text as the Moments page writes it. */
export const caughtSetsSave = (user: User, sets: string) => call('caught_sets_save', { user, json: sets });
