// My studio's rules: the person's own projects, the next hand-in, and what the studio bar offers there.
import type { ComingItem } from '../../frame/desk';

export interface StudioProject {
  owner: string;
  name: string;
  kind: string;
  updated: string;
}

export const PROJECTS_SHOWN = 8;

/** The person's projects from "/v1/projects" that are not from GitHub, in the server's order, at most eight. */
export function ownProjects(answer: unknown): StudioProject[] {
  const list = answer && typeof answer === 'object' ? (answer as { projects?: unknown }).projects : null;
  return (Array.isArray(list) ? list : [])
    .map((v) => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {}))
    .filter((p) => typeof p.name === 'string' && p.name !== '' && p.kind !== 'github')
    .map((p) => ({
      owner: typeof p.owner === 'string' ? p.owner : '',
      name: p.name as string,
      kind: typeof p.kind === 'string' ? p.kind : '',
      updated: typeof p.updated === 'string' ? p.updated : '',
    }))
    .slice(0, PROJECTS_SHOWN);
}

/** The Projects tile's line: the names of the first two projects, or null for the tile's own subtitle. */
export const projectsLine = (projects: readonly StudioProject[]): string | null =>
  projects.length ? projects.slice(0, 2).map((p) => p.name).join(', ') : null;

/** The learner's next hand-in: the first due item from today on, by date and time (an all-day item last that day). */
export function nextDue(coming: readonly ComingItem[], today: string): ComingItem | null {
  const when = (i: ComingItem) => `${i.date} ${i.time || '24:00'}`;
  return (
    coming
      .filter((i) => i.kind === 'due' && i.date >= today)
      .sort((a, b) => (when(a) < when(b) ? -1 : when(a) > when(b) ? 1 : 0))[0] ?? null
  );
}

/** The courses whose evidence pack the person keeps: those with the proof of making on for them as a student. */
export const evidenceCourses = <C extends { slug: string }>(courses: readonly C[], studentIn: ReadonlySet<string>): C[] =>
  courses.filter((c) => studentIn.has(c.slug));
