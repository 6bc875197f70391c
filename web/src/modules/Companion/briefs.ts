// The person's briefs as the companion's trail and AI map know them: the briefs their inbox is about, each once.
import type { MapBrief } from './AiMap';

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : null);
const SLUG = /^[a-z0-9-]{1,80}$/;

export function inboxBriefs(inbox: unknown, courseNames: Record<string, string>): MapBrief[] {
  const out: MapBrief[] = [];
  const items = rec(inbox)?.items;
  for (const item of Array.isArray(items) ? items : []) {
    const i = rec(item);
    const thing = rec(i?.thing);
    const course = typeof i?.course === 'string' ? i.course : '';
    const brief = Number(thing?.id);
    if (thing?.kind !== 'brief' || !SLUG.test(course) || !Number.isInteger(brief) || brief < 0) continue;
    if (out.some((b) => b.course === course && b.brief === brief)) continue;
    const title = typeof thing.title === 'string' && thing.title.trim() ? thing.title.trim() : String(brief);
    const courseTitle = courseNames[course] ?? (typeof i!.courseTitle === 'string' ? i!.courseTitle : course);
    out.push({ course, brief, title, courseTitle });
  }
  return out;
}

/** The local midnight of a week's Monday and of the next Monday, in milliseconds. */
export function weekWindow(from: string): { start: number; end: number } {
  const [y, m, d] = from.split('-').map(Number);
  return { start: new Date(y!, m! - 1, d!).getTime(), end: new Date(y!, m! - 1, d! + 7).getTime() };
}
