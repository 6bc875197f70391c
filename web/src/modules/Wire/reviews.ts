// What waits for a teacher's review: the briefs with hand-ins across the courses they teach, each brief's hand-in
// rows with their held feedback, and the queue of the Reviews screen. Loading is kept per set of courses while the
// app runs and dropped on "kelm-held" and "kelm-inbox".
import { translate, translateCount } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { wirePath } from './make';
import { feedbackState, heldPreview, heldTexts, list, readThing, rec, rowLetter, str, thingPath, type Held, type Thing } from '../../frame/wire/thing';

type Rec = Record<string, unknown>;

export interface ReviewBrief {
  course: string;
  courseTitle: string;
  brief: Thing;
  handins: Rec[];
  held: Held[];
  due: string;
  blind: boolean;
  /** Hand-in id → false when its AI reading is refused. */
  aiReading: Record<string, boolean>;
}

export const handinsOf = (t: Thing): Rec[] => t.children.filter((c) => c.kind === 'handin');
const dueOf = (t: Thing): string => str(t.raw.due) || str(t.data.due);

export function reviewBrief(course: string, courseTitle: string, brief: Thing): ReviewBrief {
  const ai = rec(brief.raw.aiReading);
  return {
    course,
    courseTitle,
    brief,
    handins: handinsOf(brief),
    held: heldTexts(brief.held),
    due: dueOf(brief),
    blind: brief.data.blind === true,
    aiReading: Object.fromEntries(Object.entries(ai).map(([k, v]) => [k, v !== false])),
  };
}

/** Names are hidden while the brief is blind and some hand-in has no owner to show yet. */
export const namesHidden = (b: ReviewBrief): boolean => b.blind && (b.brief.raw.masked === true || b.handins.some((h) => h.masked === true || str(h.owner) === ''));

export const unreturned = (b: ReviewBrief): number => b.handins.filter((h) => h.state !== 'returned').length;
export const keptCount = (b: ReviewBrief): number => b.handins.filter((h) => feedbackState(h, b.held) === 'kept').length;

/** A brief waits while a hand-in is not yet returned or feedback is held on it. */
export const waits = (b: ReviewBrief): boolean => unreturned(b) > 0 || keptCount(b) > 0;

/** Briefs by their due text, those without one last. */
export function byDue(briefs: ReviewBrief[]): ReviewBrief[] {
  return [...briefs].sort((a, b) => (a.due === b.due ? 0 : !a.due ? 1 : !b.due ? -1 : a.due < b.due ? -1 : 1));
}

/** The row's lead: "Today" and the time when due today, else the short weekday and the day over the short month. */
export function dueLead(due: string, now: Date, locale: string): { top: string; bottom: string } | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}:\d{2}))?/.exec(due);
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  if (Number.isNaN(d.getTime())) return null;
  const today = d.getFullYear() === now.getFullYear() && d.getMonth() === now.getMonth() && d.getDate() === now.getDate();
  if (today) return { top: translate('mail.today'), bottom: m[4] ?? '' };
  const weekday = d.toLocaleDateString(locale, { weekday: 'short' });
  return { top: `${weekday} ${d.getDate()}`, bottom: d.toLocaleDateString(locale, { month: 'short' }) };
}

export type Call = (path: string) => Promise<unknown>;

/**
 * For each taught course: its wire, then each brief that is not a draft; briefs with at least one hand-in are kept,
 * sorted by due. A course or brief that fails to load is left out.
 */
export async function loadReviews(courses: { slug: string; title: string }[], call: Call = (p) => api(p)): Promise<ReviewBrief[]> {
  const perCourse = await Promise.all(
    courses.map(async (c) => {
      let wire: Rec;
      try {
        wire = rec(await call(wirePath(c.slug)));
      } catch {
        return [];
      }
      const briefs = list(wire.things).filter((t) => t.kind === 'brief' && t.state !== 'draft');
      const loaded = await Promise.all(
        briefs.map(async (b) => {
          try {
            const t = readThing(await call(thingPath(c.slug, b.id as number)));
            return t ? reviewBrief(c.slug, str(wire.title) || c.title, t) : null;
          } catch {
            return null;
          }
        }),
      );
      return loaded.filter((b): b is ReviewBrief => b !== null && b.handins.length > 0);
    }),
  );
  return byDue(perCourse.flat());
}

// The loaded briefs per set of courses, while the app runs; changes to held texts or the inbox drop them.
const kept = new Map<string, Promise<ReviewBrief[]>>();
export const courseSetKey = (courses: { slug: string }[]) => courses.map((c) => c.slug).sort().join(' ');

export function reviewsFor(courses: { slug: string; title: string }[], call?: Call): Promise<ReviewBrief[]> {
  const key = courseSetKey(courses);
  let p = kept.get(key);
  if (!p) {
    p = loadReviews(courses, call);
    kept.set(key, p);
    p.catch(() => kept.delete(key));
  }
  return p;
}
export const forgetReviews = () => kept.clear();

if (typeof window !== 'undefined') {
  for (const e of ['kelm-held', 'kelm-inbox']) window.addEventListener(e, forgetReviews);
}

export interface HandinRow {
  id: number;
  letter: string;
  title: string;
  state: 'kept' | 'returned' | 'none';
  sub: string;
  held: string | null;
}

/** The rows of a brief's hand-ins, lettered A to Z and again; the sub line is the held text quoted, else the owner. */
export function handinRows(b: ReviewBrief): HandinRow[] {
  return b.handins
    .filter((h) => typeof h.id === 'number')
    .map((h, i) => {
      const state = feedbackState(h, b.held);
      const held = b.held.find((x) => x.kind === 'feedback' && x.handin === h.id)?.body ?? null;
      const aiOff = b.aiReading[String(h.id)] === false;
      const sub = held !== null ? `“${heldPreview(held)}”` : [str(h.owner), aiOff ? translate('teach4.aiOffShort') : ''].filter(Boolean).join(' · ');
      return { id: h.id as number, letter: rowLetter(i), title: str(h.title) || str(h.kindName), state, sub, held };
    });
}

/** The queue row's sub line: unreturned hand-ins, the course, hidden names and kept feedback. */
export function queueSub(b: ReviewBrief): string {
  const n = unreturned(b);
  const k = keptCount(b);
  return [
    n > 0 ? translateCount('teach4.nHandins', n, { n }) : '',
    b.courseTitle,
    namesHidden(b) ? translate('teach4.namesHidden') : '',
    k > 0 ? translateCount('teach4.nKept', k, { n: k }) : '',
  ]
    .filter(Boolean)
    .join(' · ');
}

/** Jury things of the inbox that are not the person's own, once per course and thing. */
export function juriesOf(items: unknown): { course: string; courseTitle: string; id: number | string; title: string }[] {
  const seen = new Set<string>();
  const out: { course: string; courseTitle: string; id: number | string; title: string }[] = [];
  for (const i of list(rec(items).items ?? items)) {
    const thing = rec(i.thing);
    const course = str(i.course);
    if (thing.kind !== 'jury' || i.mine === true || !course || (typeof thing.id !== 'number' && typeof thing.id !== 'string')) continue;
    const key = `${course}/${String(thing.id)}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push({ course, courseTitle: str(i.courseTitle) || course, id: thing.id, title: str(thing.title) });
  }
  return out;
}
