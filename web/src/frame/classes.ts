// A teacher's class page as a view, and what waits in a course as the pulse tells it: the class list of the
// teaching screens and the wire's reviews both lead there.
export const CLASS_TABS = ['live', 'people', 'dates', 'proof'] as const;
export type ClassTab = (typeof CLASS_TABS)[number];

/** The view of a course's class page, on one of its tabs. */
export const classView = (slug: string, tab?: ClassTab) => ({ kind: 'place' as const, id: 't-classes', page: 'class', course: slug, ...(tab ? { tab } : {}) });

export interface Waiting {
  messages: number;
  forum: number;
  handins: number;
  walk: number;
  proof: number;
  /** The hand-ins are read with the students' names hidden. */
  masked?: boolean;
}

const count = (v: unknown): number => {
  if (typeof v === 'number') return v;
  if (v && typeof v === 'object' && typeof (v as { count?: unknown }).count === 'number') return (v as { count: number }).count;
  return 0;
};

/** What waits in a course, from the pulse's waiting answer. */
export function waitingOf(answer: unknown): Waiting {
  const w = (answer ?? {}) as Record<string, unknown>;
  const handins = w.handins && typeof w.handins === 'object' ? (w.handins as { masked?: unknown }) : null;
  return {
    messages: count(w.messages),
    forum: count(w.forum),
    handins: count(w.handins),
    walk: count(w.walk),
    proof: count(w.proof),
    ...(handins?.masked === true ? { masked: true } : {}),
  };
}

export const waitingTotal = (w: Waiting) => w.messages + w.forum + w.handins + w.walk + w.proof;

