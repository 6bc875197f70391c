// The course page's server answers as the screen reads them: the page record, the changes waiting and the
// teachers. An answer of another shape reads as null, so the screen says so and keeps what it shows and what the
// person typed, instead of drawing from fields that are not there.

export interface PageRecord {
  title: string;
  status: string;
  students: number;
  summary: string;
  description: string;
  desc?: { by?: string; checkedBy?: string };
  fromMoodle?: boolean;
  fromSeed?: boolean;
  ready: boolean;
  checks: { ok: boolean; must: boolean; text: string }[];
  rights?: { uncredited?: { lesson: string; src: string }[]; sourcesUnknown?: string[]; embeds?: Record<string, number> };
  licence: {
    id: string | null;
    label: string;
    set: boolean;
    default: string;
    choices: { id: string; label: string }[];
    nptel: boolean;
    nptelSource?: string;
    pending?: { label: string; byName: string };
    mayConfirm: boolean;
  };
}

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : null);
const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const count = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? Math.floor(v) : 0);
const records = (v: unknown): Rec[] => (Array.isArray(v) ? v.map(rec).filter((x): x is Rec => x !== null) : []);
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

/** A course's page record; null unless the answer is a record with the course's title and status. */
export function readPageRecord(v: unknown): PageRecord | null {
  const r = rec(v);
  if (!r || typeof r.title !== 'string' || typeof r.status !== 'string') return null;
  const desc = rec(r.desc);
  const rights = rec(r.rights);
  const lic = rec(r.licence) ?? {};
  const pending = rec(lic.pending);
  const embeds = rec(rights?.embeds);
  return {
    title: r.title,
    status: r.status,
    students: count(r.students),
    summary: text(r.summary),
    description: text(r.description),
    ...(desc ? { desc: { ...(typeof desc.by === 'string' ? { by: desc.by } : {}), ...(typeof desc.checkedBy === 'string' ? { checkedBy: desc.checkedBy } : {}) } } : {}),
    ...(r.fromMoodle === true ? { fromMoodle: true } : {}),
    ...(r.fromSeed === true ? { fromSeed: true } : {}),
    ready: r.ready === true,
    checks: records(r.checks).map((c) => ({ ok: c.ok === true, must: c.must === true, text: text(c.text) })),
    ...(rights
      ? {
          rights: {
            uncredited: records(rights.uncredited).map((u) => ({ lesson: text(u.lesson), src: text(u.src) })),
            sourcesUnknown: texts(rights.sourcesUnknown),
            embeds: Object.fromEntries(Object.entries(embeds ?? {}).map(([host, n]) => [host, count(n)])),
          },
        }
      : {}),
    licence: {
      id: typeof lic.id === 'string' && lic.id ? lic.id : null,
      label: text(lic.label),
      set: lic.set === true,
      default: text(lic.default),
      choices: records(lic.choices)
        .filter((c) => typeof c.id === 'string' && c.id)
        .map((c) => ({ id: text(c.id), label: text(c.label) || text(c.id) })),
      nptel: lic.nptel === true,
      ...(typeof lic.nptelSource === 'string' ? { nptelSource: lic.nptelSource } : {}),
      ...(pending ? { pending: { label: text(pending.label), byName: text(pending.byName) } } : {}),
      mayConfirm: lic.mayConfirm === true,
    },
  };
}

/** The changes waiting for a check: which store the course edits, the waiting lines and whether the draft is ahead. */
export function readEdits(v: unknown): { own: boolean; waiting: { lines: string[]; by: string }[]; ahead: boolean } | null {
  const r = rec(v);
  if (!r) return null;
  return {
    own: r.store === 'own',
    waiting: records(r.waiting).map((w) => ({ lines: texts(w.lines), by: text(w.by) })),
    ahead: rec(r.draft)?.ahead === true,
  };
}

export interface Person {
  id: string;
  name: string;
  me?: boolean;
  role?: string;
}

export interface TeacherList {
  instructors: Person[];
  candidates: Person[];
  former: Person[];
}

const people = (v: unknown): Person[] =>
  records(v)
    .filter((p) => text(p.id) !== '')
    .map((p) => ({ id: text(p.id), name: text(p.name) || text(p.id), ...(p.me === true ? { me: true } : {}), ...(typeof p.role === 'string' ? { role: p.role } : {}) }));

/** A course's teachers and the people who may be added; null unless the answer lists the teachers. */
export function readTeachers(v: unknown): TeacherList | null {
  const r = rec(v);
  if (!r || !Array.isArray(r.instructors)) return null;
  return { instructors: people(r.instructors), candidates: people(r.candidates), former: people(r.former) };
}
