// The course page's rules: the change list waiting for "Checked, publish", and when saving and publishing may go.

export const CHANGE_WORDS = [
  'added',
  'title',
  'text',
  'summary',
  'moved to another section',
  'order',
  'settings',
  'licence',
  'published',
  'back to draft',
  'moved to the bin',
  'back from the bin',
  'deleted',
  'restored',
  'changed',
] as const;

export interface ChangeGroup {
  kind: string;
  number: string;
  title: string;
  /** Indices into CHANGE_WORDS (texts fp.e.c0…c14), in that order. */
  changes: number[];
  times: number;
  by: string[];
}

const LINE = /^(Course|Section|Lesson|Quiz|Question) (\d+)(?: "([^"]*)")?: (.+)$/;

/** One change-log line read, or null for a note. A trailing "and N more" style note is ignored. */
export function readChangeLine(line: string): { kind: string; number: string; title: string; changes: number[] } | null {
  const m = LINE.exec(line.trim());
  if (!m) return null;
  const changes: number[] = [];
  for (const w of m[4]!.split(', ')) {
    const i = CHANGE_WORDS.indexOf(w.trim() as (typeof CHANGE_WORDS)[number]);
    if (i >= 0 && !changes.includes(i)) changes.push(i);
  }
  return { kind: m[1]!, number: m[2]!, title: m[3] ?? '', changes };
}

/** Groups the waiting changes per item (kind and number), in the order first seen. */
export function groupChanges(waiting: { lines: string[]; by: string }[]): ChangeGroup[] {
  const groups = new Map<string, ChangeGroup>();
  for (const w of waiting)
    for (const line of w.lines) {
      const r = readChangeLine(line);
      if (!r) continue;
      const key = `${r.kind} ${r.number}`;
      const g = groups.get(key) ?? { kind: r.kind, number: r.number, title: r.title, changes: [], times: 0, by: [] };
      g.times++;
      if (!g.title && r.title) g.title = r.title;
      for (const c of r.changes) if (!g.changes.includes(c)) g.changes.push(c);
      g.changes.sort((a, b) => a - b);
      if (w.by && !g.by.includes(w.by)) g.by.push(w.by);
      groups.set(key, g);
    }
  return [...groups.values()];
}

export const SUMMARY_MAX = 400;
export const DESCRIPTION_MIN = 80;

/** Save is enabled when something changed and the description has at least 80 characters after trimming. */
export const canSavePage = (changed: boolean, description: string) => changed && description.trim().length >= DESCRIPTION_MIN;

/** Publishing needs a ready course and nothing unsaved; a draft comes back only with nobody enrolled. */
export function publishState(p: { status: string; ready: boolean; students: number }, unsaved: boolean): { publish: boolean; unpublish: boolean; why: string | null } {
  if (p.status === 'publish') return { publish: false, unpublish: p.students === 0, why: p.students > 0 ? 'fp.unpubWhy' : null };
  if (unsaved) return { publish: false, unpublish: false, why: 'cpg.saveFirst' };
  return { publish: p.ready, unpublish: false, why: p.ready ? null : 'fp.pubWhy' };
}

/** The course path of a page call, every outside value encoded. */
export const coursePath = (slug: string, ...rest: string[]) => ['/v1/courses', encodeURIComponent(slug), ...rest.map(encodeURIComponent)].join('/');
