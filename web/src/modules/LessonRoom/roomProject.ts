// The room's own project on Kelmhub: the person's project named after the room. The room offers its versions and
// its page once the project exists.
import { useEffect, useState } from 'react';
import { useStudio } from '../../frame/kit3';
import { kelmProject, type ProjectAsk } from '../../frame/core/projects';

/** The in-page event that asks the open room for its versions screen. */
export const VERSIONS_EVENT = 'kelm-versions';

export const askForVersions = () => void window.dispatchEvent(new Event(VERSIONS_EVENT));

/**
 * The room project as its summary answers: null when it does not (a 404 before the project is started, or any other
 * failure), else its address on Kelmhub when the summary gives one.
 */
export async function readRoomProject(ask: (project: ProjectAsk) => Promise<unknown>, owner: string, slug: string): Promise<{ address: string | null } | null> {
  if (!owner) return null;
  return ask({ owner, repo: slug, what: 'info' }).then(
    (info) => {
      const project = info && typeof info === 'object' ? (info as { project?: unknown }).project : undefined;
      const url = project && typeof project === 'object' ? (project as { url?: unknown }).url : undefined;
      return { address: typeof url === 'string' && /^https?:\/\//.test(url) ? url : null };
    },
    () => null,
  );
}

/** Whether the project answers. */
export async function projectExists(ask: (project: ProjectAsk) => Promise<unknown>, owner: string, slug: string): Promise<boolean> {
  return (await readRoomProject(ask, owner, slug)) !== null;
}

/** The room project's owner, name and address once it is known to exist, else null. */
export function useRoomProject(slug: string): { owner: string; name: string; address: string | null } | null {
  const owner = useStudio((s) => s.myUser ?? '');
  const [known, setKnown] = useState<{ key: string; address: string | null } | null>(null);
  useEffect(() => {
    let live = true;
    setKnown(null);
    void readRoomProject(kelmProject, owner, slug).then((p) => live && p && setKnown({ key: `${owner}/${slug}`, address: p.address }));
    return () => {
      live = false;
    };
  }, [owner, slug]);
  return known?.key === `${owner}/${slug}` ? { owner, name: slug, address: known.address } : null;
}
