// Whose files a room keeps: the Easel, the ideas and the caught moments are stored under the person's user name,
// which the core accepts as part of a file name. Earlier the room used the name shown, so a name with a blank could
// not keep anything, and a one-word name kept its files under that name; those are carried over once.
import { useEffect, useState } from 'react';
import { invoke } from '../../platform';
import { saveEasel, saveIdeas } from '../../frame/saves';
import { useStudio } from '../../frame/kit3';
import { ideaRoom, readIdeas } from '../../frame/sheet';

export type Invoke = <T = unknown>(name: string, args?: Record<string, unknown>) => Promise<T>;

/** The core's rule for the person part of a course-work file name. */
export const safeUserName = (name: string) => /^[A-Za-z0-9_.-]{1,80}$/.test(name);

/** The user name the room's files are kept under, and the name they may have been kept under before (or null). */
export function roomFilesUser(myUser: string | null | undefined, myName: string | null | undefined): { user: string; earlier: string | null } {
  const user = myUser && safeUserName(myUser) ? myUser : '';
  const earlier = myName && myName !== user && safeUserName(myName) ? myName : null;
  return { user, earlier };
}

export interface CarryDeps {
  invoke: Invoke;
  saveEasel(user: string, room: string, json: string): Promise<unknown>;
  saveIdeas(user: string, room: string, json: string): Promise<unknown>;
}

const none = () => null;

/** Copies a sheet kept under the earlier name when the user name has none. */
async function carrySheet(d: CarryDeps, user: string, earlier: string, room: string): Promise<void> {
  if ((await d.invoke('easel_load', { user, room }).catch(none)) !== null) return;
  const old = await d.invoke('easel_load', { user: earlier, room }).catch(none);
  if (typeof old === 'string') await d.saveEasel(user, room, old);
}

/**
 * Carries a room's Easel, ideas (with their sheets) and moments from the earlier name to the user name, each only
 * when the user name holds none yet, so nothing kept under the user name is ever replaced. The earlier files stay.
 */
export async function carryEarlierFiles(d: CarryDeps, user: string, earlier: string | null, slug: string): Promise<void> {
  if (!earlier || !user) return;
  await carrySheet(d, user, earlier, slug);
  if ((await d.invoke('ideas_load', { user, room: slug }).catch(none)) === null) {
    const old = await d.invoke('ideas_load', { user: earlier, room: slug }).catch(none);
    if (typeof old === 'string') {
      for (const idea of readIdeas(old).ideas) await carrySheet(d, user, earlier, ideaRoom(slug, idea.id));
      await d.saveIdeas(user, slug, old);
    }
  }
  const mine = await d.invoke('caught_list', { user, room: slug }).catch(none);
  if (Array.isArray(mine) && mine.length > 0) return;
  const old = await d.invoke('caught_list', { user: earlier, room: slug }).catch(none);
  for (const m of Array.isArray(old) ? old : []) {
    const id = m && typeof m === 'object' ? (m as { id?: unknown }).id : null;
    if (typeof id !== 'string') continue;
    const picture = await d.invoke('caught_picture', { user: earlier, room: slug, id }).catch(none);
    await d.invoke('caught_save', { user, room: slug, id, json: JSON.stringify(m), picture: typeof picture === 'string' ? picture : null }).catch(none);
  }
}

const deps: CarryDeps = { invoke: (name, args) => invoke(name, args), saveEasel, saveIdeas };

/** The user name for a room's files: empty until anything kept under the earlier name has been carried over. */
export function useRoomFilesUser(slug: string): string {
  const myUser = useStudio((s) => s.myUser);
  const myName = useStudio((s) => s.myName);
  const { user, earlier } = roomFilesUser(myUser, myName);
  const [ready, setReady] = useState<string>(earlier ? '' : `${user}|${slug}`);
  useEffect(() => {
    let live = true;
    const key = `${user}|${slug}`;
    if (!earlier) setReady(key);
    else void carryEarlierFiles(deps, user, earlier, slug).finally(() => live && setReady(key));
    return () => {
      live = false;
    };
  }, [user, earlier, slug]);
  return ready === `${user}|${slug}` ? user : '';
}
