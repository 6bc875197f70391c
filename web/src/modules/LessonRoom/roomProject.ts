// The room's own project on Kelmhub: the person's project named after the room. The room offers its versions and
// its page once the project exists.
import { useEffect, useState } from 'react';
import { useStudio } from '../../frame/kit3';
import { kelmProject, type ProjectAsk } from '../../frame/core/projects';

/** The in-page event that asks the open room for its versions screen. */
export const VERSIONS_EVENT = 'kelm-versions';

export const askForVersions = () => void window.dispatchEvent(new Event(VERSIONS_EVENT));

/** Whether the project answers; any failure (a 404 before the project is started) counts as not there. */
export async function projectExists(ask: (project: ProjectAsk) => Promise<unknown>, owner: string, slug: string): Promise<boolean> {
  if (!owner) return false;
  return ask({ owner, repo: slug, what: 'info' }).then(
    () => true,
    () => false,
  );
}

/** The room project's owner and name once it is known to exist, else null. */
export function useRoomProject(slug: string): { owner: string; name: string } | null {
  const owner = useStudio((s) => s.myUser ?? '');
  const [known, setKnown] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setKnown(null);
    void projectExists(kelmProject, owner, slug).then((yes) => live && yes && setKnown(`${owner}/${slug}`));
    return () => {
      live = false;
    };
  }, [owner, slug]);
  return known === `${owner}/${slug}` ? { owner, name: slug } : null;
}
