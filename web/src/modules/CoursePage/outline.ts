// The course outline as the editor holds it: sorting and numbering, the change operations a move, rename or status
// change makes, applying them to the editor's copy at once, and a lesson's history (its text and a line diff).

export interface OutlineLesson {
  id: string;
  title: string;
  order: number;
  status: string;
  quiz: boolean;
}

export interface OutlineSection {
  id: string;
  title: string;
  order: number;
  status: string;
  lessons: OutlineLesson[];
}

export interface BinItem {
  id: string;
  title: string;
  kind: string;
}

export interface Outline {
  outline: OutlineSection[];
  bin: BinItem[];
}

export type OutlineOp =
  | { op: 'rename'; id: string; title: string }
  | { op: 'place'; id: string; section: string; order: number }
  | { op: 'order'; id: string; order: number }
  | { op: 'status'; id: string; status: string }
  | { op: 'trash'; id: string }
  | { op: 'untrash'; id: string }
  | { op: 'section'; title: string }
  | { op: 'lesson'; section: string; title: string };

export const TITLE_MAX = 200;

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);
const byOrder = <T extends { order: number }>(a: T, b: T) => a.order - b.order;

/** Reads the server's outline, sections and lessons sorted by their order. */
export function readOutline(v: unknown): Outline {
  const o = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>;
  const outline = list(o.outline)
    .map((s) => ({
      id: text(s.id),
      title: text(s.title),
      order: num(s.order),
      status: text(s.status),
      lessons: list(s.lessons)
        .map((l) => ({ id: text(l.id), title: text(l.title), order: num(l.order), status: text(l.status), quiz: l.quiz === true }))
        .sort(byOrder),
    }))
    .sort(byOrder);
  const bin = list(o.bin).map((b) => ({ id: text(b.id), title: text(b.title), kind: text(b.kind) }));
  return { outline, bin };
}

/** The server's outline answer, or null when it holds no outline (an answer of another shape). */
export function readOutlineAnswer(v: unknown): Outline | null {
  const o = v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  return o && Array.isArray(o.outline) ? readOutline(o) : null;
}

/** Lesson numbers run across the whole course. */
export function lessonNumbers(outline: OutlineSection[]): Map<string, number> {
  const n = new Map<string, number>();
  for (const s of outline) for (const l of s.lessons) n.set(l.id, n.size + 1);
  return n;
}

/** A typed title as sent: trimmed and cut to 200 characters; null when empty. */
export function cleanTitle(typed: string): string | null {
  const t = typed.trim().slice(0, TITLE_MAX);
  return t ? t : null;
}

/** Renaming sends nothing when the title is empty or unchanged. */
export function renameOps(current: string, id: string, typed: string): OutlineOp[] {
  const t = cleanTitle(typed);
  return t === null || t === current ? [] : [{ op: 'rename', id, title: t }];
}

export const toggledStatus = (status: string) => (status === 'publish' ? 'draft' : 'publish');

/** Where a dragged row lands: on a section, or on a lesson (taking its place). */
export type DropTarget = { kind: 'section'; id: string } | { kind: 'lesson'; id: string };

function findLesson(outline: OutlineSection[], id: string): { s: number; i: number } | null {
  for (let s = 0; s < outline.length; s++) {
    const i = outline[s]!.lessons.findIndex((l) => l.id === id);
    if (i >= 0) return { s, i };
  }
  return null;
}

// The place ops of a rearrangement: one for every lesson whose section or position changed.
function placeOps(before: OutlineSection[], after: OutlineSection[]): OutlineOp[] {
  const was = new Map<string, { section: string; order: number }>();
  for (const s of before) s.lessons.forEach((l, i) => was.set(l.id, { section: s.id, order: i + 1 }));
  const ops: OutlineOp[] = [];
  for (const s of after)
    s.lessons.forEach((l, i) => {
      const w = was.get(l.id);
      if (!w || w.section !== s.id || w.order !== i + 1) ops.push({ op: 'place', id: l.id, section: s.id, order: i + 1 });
    });
  return ops;
}

function sectionOps(before: OutlineSection[], after: OutlineSection[]): OutlineOp[] {
  const ops: OutlineOp[] = [];
  after.forEach((s, i) => {
    if (before[i]?.id !== s.id) ops.push({ op: 'order', id: s.id, order: i + 1 });
  });
  return ops;
}

// Renumbers the orders of a rearranged copy so that it sorts as shown.
function renumber(outline: OutlineSection[]): OutlineSection[] {
  return outline.map((s, i) => ({ ...s, order: i + 1, lessons: s.lessons.map((l, k) => ({ ...l, order: k + 1 })) }));
}

/** Moves a lesson to `index` of section `to` (appending when index is past the end); answers the ops. */
export function placeLesson(outline: OutlineSection[], id: string, to: string, index: number): OutlineOp[] {
  const from = findLesson(outline, id);
  const target = outline.findIndex((s) => s.id === to);
  if (!from || target < 0) return [];
  const next = outline.map((s) => ({ ...s, lessons: [...s.lessons] }));
  const [moved] = next[from.s]!.lessons.splice(from.i, 1);
  const into = next[target]!.lessons;
  into.splice(Math.min(Math.max(0, index), into.length), 0, moved!);
  return placeOps(outline, next);
}

/** Moves a section to position `index` (0-based); answers the ops. */
export function placeSection(outline: OutlineSection[], id: string, index: number): OutlineOp[] {
  const from = outline.findIndex((s) => s.id === id);
  if (from < 0) return [];
  const next = [...outline];
  const [moved] = next.splice(from, 1);
  next.splice(Math.min(Math.max(0, index), next.length), 0, moved!);
  return sectionOps(outline, next);
}

/** The ops of a drop: a section onto a section reorders; a lesson onto a section appends; onto a lesson, takes its place. */
export function dropOps(outline: OutlineSection[], dragged: { kind: 'section' | 'lesson'; id: string }, on: DropTarget): OutlineOp[] {
  if (dragged.id === on.id) return [];
  if (dragged.kind === 'section') {
    if (on.kind !== 'section') return [];
    return placeSection(outline, dragged.id, outline.findIndex((s) => s.id === on.id));
  }
  if (on.kind === 'section') {
    const s = outline.find((x) => x.id === on.id);
    return s ? placeLesson(outline, dragged.id, on.id, s.lessons.length) : [];
  }
  const at = findLesson(outline, on.id);
  return at ? placeLesson(outline, dragged.id, outline[at.s]!.id, at.i) : [];
}

/**
 * Alt with an arrow: a section swaps with its neighbour; a lesson moves within its section, or from the first place up
 * to the end of the previous section, or from the last place down to the start of the next. None when it cannot.
 */
export function stepOps(outline: OutlineSection[], item: { kind: 'section' | 'lesson'; id: string }, up: boolean): OutlineOp[] {
  if (item.kind === 'section') {
    const i = outline.findIndex((s) => s.id === item.id);
    const to = up ? i - 1 : i + 1;
    return i < 0 || to < 0 || to >= outline.length ? [] : placeSection(outline, item.id, to);
  }
  const at = findLesson(outline, item.id);
  if (!at) return [];
  const here = outline[at.s]!;
  if (up && at.i > 0) return placeLesson(outline, item.id, here.id, at.i - 1);
  if (!up && at.i < here.lessons.length - 1) return placeLesson(outline, item.id, here.id, at.i + 1);
  const other = outline[up ? at.s - 1 : at.s + 1];
  if (!other) return [];
  return placeLesson(outline, item.id, other.id, up ? other.lessons.length : 0);
}

export const canStep = (outline: OutlineSection[], item: { kind: 'section' | 'lesson'; id: string }, up: boolean) => stepOps(outline, item, up).length > 0;

// Puts the moved rows at their numbered places (1-based) and fills the other places with the rest in their order.
function arrange<T>(rest: T[], moved: { at: number; row: T }[]): T[] {
  const out: (T | undefined)[] = [];
  for (const m of moved) out[m.at - 1] = m.row;
  const queue = [...rest];
  const size = rest.length + moved.length;
  for (let i = 0; i < size; i++) if (out[i] === undefined) out[i] = queue.shift();
  return out.filter((x): x is T => x !== undefined).concat(queue);
}

let localIds = 0;

/** The editor's copy with the ops applied, as the server is expected to answer it. */
export function applyOps(o: Outline, ops: OutlineOp[]): Outline {
  let outline = o.outline.map((s) => ({ ...s, lessons: [...s.lessons] }));
  let bin = [...o.bin];
  const set = (id: string, change: Partial<OutlineLesson>) => {
    outline = outline.map((s) => ({ ...(s.id === id ? { ...s, ...change } : s), lessons: s.lessons.map((l) => (l.id === id ? { ...l, ...change } : l)) }));
  };
  const places = ops.filter((op): op is Extract<OutlineOp, { op: 'place' }> => op.op === 'place');
  if (places.length) {
    const moving = new Map(places.map((p) => [p.id, p]));
    const rows = new Map(outline.flatMap((s) => s.lessons).map((l) => [l.id, l]));
    outline = outline.map((s) => ({
      ...s,
      lessons: arrange(
        s.lessons.filter((l) => !moving.has(l.id)),
        places.filter((p) => p.section === s.id && rows.has(p.id)).map((p) => ({ at: p.order, row: rows.get(p.id)! })),
      ),
    }));
  }
  const orders = ops.filter((op): op is Extract<OutlineOp, { op: 'order' }> => op.op === 'order');
  if (orders.length) {
    const moving = new Set(orders.map((p) => p.id));
    outline = arrange(
      outline.filter((s) => !moving.has(s.id)),
      orders.flatMap((p) => outline.filter((s) => s.id === p.id).map((row) => ({ at: p.order, row }))),
    );
  }
  for (const op of ops) {
    if (op.op === 'rename') set(op.id, { title: op.title });
    else if (op.op === 'status') set(op.id, { status: op.status });
    else if (op.op === 'untrash') bin = bin.filter((b) => b.id !== op.id);
    else if (op.op === 'section') outline.push({ id: `new-${++localIds}`, title: op.title, order: 0, status: 'draft', lessons: [] });
    else if (op.op === 'lesson')
      outline = outline.map((s) => (s.id === op.section ? { ...s, lessons: [...s.lessons, { id: `new-${++localIds}`, title: op.title, order: 0, status: 'draft', quiz: false }] } : s));
    else if (op.op === 'trash') {
      const s = outline.find((x) => x.id === op.id);
      const l = outline.flatMap((x) => x.lessons).find((x) => x.id === op.id);
      if (s) bin.push({ id: s.id, title: s.title, kind: 'section' });
      else if (l) bin.push({ id: l.id, title: l.title, kind: 'lesson' });
      outline = outline.filter((x) => x.id !== op.id).map((x) => ({ ...x, lessons: x.lessons.filter((y) => y.id !== op.id) }));
    }
  }
  return { outline: renumber(outline), bin };
}

/** The message key of a change, picked by its first op. */
export function didKey(ops: OutlineOp[]): string {
  const kind = ops[0]?.op ?? 'rename';
  return `csx.did.${kind === 'place' || kind === 'order' ? 'move' : kind}`;
}

// --- history ---

export interface Version {
  sha: string;
  at: string;
  who: string;
  what: string;
  published: boolean;
}

/** Who made a version: on behalf of someone, that name with the author in parentheses; else the author; else "?". */
export function versionWho(v: { author?: unknown; authorName?: unknown; onBehalf?: unknown }): string {
  const author = text(v.authorName) || text(v.author);
  const behalf = text(v.onBehalf);
  if (behalf) return author ? `${behalf} (${author})` : behalf;
  return author || '?';
}

/** What a version did: the message's first line, at most 160 characters, dates shown by `date`. */
export function versionWhat(message: unknown, date: (iso: string) => string): string {
  const first = text(message).split('\n')[0]!.slice(0, 160);
  return first.replace(/\b(\d{4})-(\d{2})-(\d{2})\b/g, (m) => date(m));
}

/** The history newest first. */
export function readHistory(v: unknown, date: (iso: string) => string): Version[] {
  const versions = list((v as { versions?: unknown } | null)?.versions);
  return versions
    .map((x) => ({ sha: text(x.sha), at: text(x.at), who: versionWho(x), what: versionWhat(x.message, date), published: x.published === true }))
    .sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));
}

const ENTITIES: Record<string, string> = { nbsp: ' ', amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" };

/** A lesson's HTML as lines of text. */
export function htmlText(html: string): string[] {
  const t = html
    .replace(/<(script|style)\b[\s\S]*?<\/\1\s*>/gi, '')
    .replace(/<br\s*\/?>/gi, '\n')
    .replace(/<\/(p|h[1-6]|li|div|blockquote)\s*>/gi, '\n')
    .replace(/<[^>]*>/g, '')
    .replace(/&(nbsp|amp|lt|gt|quot|#39);/g, (_, e: string) => ENTITIES[e]!);
  return t
    .split('\n')
    .map((l) => l.replace(/\s+/g, ' ').trim())
    .filter((l) => l !== '');
}

export const DIFF_LINES = 400;

export type DiffLine = { kind: 'same' | 'gone' | 'new'; text: string };

/** A line diff (longest common subsequence) of at most the first 400 lines of each side. */
export function lineDiff(was: string[], now: string[]): DiffLine[] {
  const a = was.slice(0, DIFF_LINES);
  const b = now.slice(0, DIFF_LINES);
  const n = a.length;
  const m = b.length;
  const L = Array.from({ length: n + 1 }, () => new Uint16Array(m + 1));
  for (let i = n - 1; i >= 0; i--)
    for (let j = m - 1; j >= 0; j--) L[i]![j] = a[i] === b[j] ? L[i + 1]![j + 1]! + 1 : Math.max(L[i + 1]![j]!, L[i]![j + 1]!);
  const out: DiffLine[] = [];
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (a[i] === b[j]) {
      out.push({ kind: 'same', text: a[i]! });
      i++;
      j++;
    } else if (L[i + 1]![j]! >= L[i]![j + 1]!) out.push({ kind: 'gone', text: a[i++]! });
    else out.push({ kind: 'new', text: b[j++]! });
  }
  while (i < n) out.push({ kind: 'gone', text: a[i++]! });
  while (j < m) out.push({ kind: 'new', text: b[j++]! });
  return out;
}
