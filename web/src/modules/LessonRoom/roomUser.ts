// Whose files a room keeps: the Easel, the ideas and the caught moments are stored under the person's user name,
// which the core accepts as part of a file name. Earlier the room used the name shown, so a name with a blank could
// not keep anything, and a one-word name kept its files under that name; those are carried over once.
import { useEffect, useState } from 'react';
import { saveEasel, saveIdeas } from '../../frame/saves';
import { useStudio } from '../../frame/kit3';
import { ideaRoom, readIdeas } from '../../frame/sheet';
import { caughtList, caughtPicture, caughtSave, type MomentKey } from '../../frame/core/caught';
import { easelLoad } from '../../frame/core/easel';
import { ideasLoad } from '../../frame/core/ideas';

/** The core's rule for the person part of a course-work file name. */
export const safeUserName = (name: string) => /^[A-Za-z0-9_.-]{1,80}$/.test(name);

/** The user name the room's files are kept under, and the name they may have been kept under before (or null). */
export function roomFilesUser(myUser: string | null | undefined, myName: string | null | undefined): { user: string; earlier: string | null } {
  const user = myUser && safeUserName(myUser) ? myUser : '';
  const earlier = myName && myName !== user && safeUserName(myName) ? myName : null;
  return { user, earlier };
}

/** The core's room files, as the client reaches them. */
export interface CarryDeps {
  easelLoad(user: string, room: string): Promise<unknown>;
  ideasLoad(user: string, room: string): Promise<unknown>;
  caughtList(user: string, room: string): Promise<unknown>;
  caughtPicture(key: MomentKey): Promise<unknown>;
  caughtSave(key: MomentKey, moment: unknown, picture: string | null): Promise<unknown>;
  saveEasel(user: string, room: string, json: string): Promise<unknown>;
  saveIdeas(user: string, room: string, json: string): Promise<unknown>;
}

const none = () => null;

/** Copies a sheet kept under the earlier name when the user name has none. */
async function carrySheet(d: CarryDeps, user: string, earlier: string, room: string): Promise<void> {
  if ((await d.easelLoad(user, room).catch(none)) !== null) return;
  const old = await d.easelLoad(earlier, room).catch(none);
  if (typeof old === 'string') await d.saveEasel(user, room, old);
}

/**
 * Carries a room's Easel, ideas (with their sheets) and moments from the earlier name to the user name, each only
 * when the user name holds none yet, so nothing kept under the user name is ever replaced. The earlier files stay.
 */
export async function carryEarlierFiles(d: CarryDeps, user: string, earlier: string | null, slug: string): Promise<void> {
  if (!earlier || !user) return;
  await carrySheet(d, user, earlier, slug);
  if ((await d.ideasLoad(user, slug).catch(none)) === null) {
    const old = await d.ideasLoad(earlier, slug).catch(none);
    if (typeof old === 'string') {
      for (const idea of readIdeas(old).ideas) await carrySheet(d, user, earlier, ideaRoom(slug, idea.id));
      await d.saveIdeas(user, slug, old);
    }
  }
  const mine = await d.caughtList(user, slug).catch(none);
  if (Array.isArray(mine) && mine.length > 0) return;
  const old = await d.caughtList(earlier, slug).catch(none);
  for (const m of Array.isArray(old) ? old : []) {
    const id = m && typeof m === 'object' ? (m as { id?: unknown }).id : null;
    if (typeof id !== 'string') continue;
    const picture = await d.caughtPicture({ user: earlier, room: slug, id }).catch(none);
    await d.caughtSave({ user, room: slug, id }, m, typeof picture === 'string' ? picture : null).catch(none);
  }
}

const deps: CarryDeps = { easelLoad, ideasLoad, caughtList, caughtPicture, caughtSave, saveEasel, saveIdeas };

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
