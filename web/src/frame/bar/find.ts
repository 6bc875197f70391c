// Find mode's rows: the kinds and their order, the ranking of rows against the words, lecture times and excerpts.
export const FIND_KINDS = ['code', 'lecture', 'course', 'brief', 'project', 'person', 'moment', 'tool', 'place', 'action'] as const;
export type FindKind = (typeof FIND_KINDS)[number];

export const KIND_LABEL: Record<FindKind, string> = {
  code: 'sbar.f.kCode',
  lecture: 'sbar.f.kLecture',
  course: 'sbar.f.kCourse',
  brief: 'sbar.f.kBrief',
  project: 'sbar.f.kProject',
  person: 'sbar.f.kPerson',
  moment: 'sbar.f.kMoment',
  tool: 'lo18.kTool',
  place: 'sbar.f.kPlace',
  action: 'sbar.f.kAction',
};

export interface FindRow {
  key: string;
  kind: FindKind;
  label: string;
  sub?: string;
  keys?: string[];
  hue?: string;
  typed?: boolean;
  run: () => void;
}

export const FIND_MAX_ROWS = 8;

const words = (q: string): string[] => q.toLowerCase().split(/\s+/).filter(Boolean);

// Rows live as long as their list; their lower-cased text is made once, not at every keystroke.
const hays = new WeakMap<FindRow, string>();
const labelWordsOf = new WeakMap<FindRow, string[]>();

function haystack(row: FindRow): string {
  let hay = hays.get(row);
  if (hay === undefined) {
    hay = [row.label, row.sub ?? '', ...(row.keys ?? [])].join(' ').toLowerCase();
    hays.set(row, hay);
  }
  return hay;
}

function labelWords(row: FindRow): string[] {
  let w = labelWordsOf.get(row);
  if (w === undefined) {
    w = row.label.toLowerCase().split(/[^\p{L}\p{N}]+/u).filter(Boolean);
    labelWordsOf.set(row, w);
  }
  return w;
}

/** 0: the label begins with the whole words; 1: every word begins a word of the label (never for lectures); 2: others. */
function closeness(row: FindRow, whole: string, parts: string[]): number {
  const label = row.label.toLowerCase();
  if (label.startsWith(whole)) return 0;
  if (row.kind !== 'lecture') {
    const own = labelWords(row);
    if (parts.every((p) => own.some((w) => w.startsWith(p)))) return 1;
  }
  return 2;
}

/**
 * The ranked rows for the words: with none, the places that were not typed; otherwise the rows holding every word,
 * closest first, then by kind, then in their own order.
 */
export function rankRows(rows: readonly FindRow[], q: string, max = FIND_MAX_ROWS): FindRow[] {
  const whole = q.trim().toLowerCase();
  if (!whole) return rows.filter((r) => r.kind === 'place' && !r.typed).slice(0, max);
  const parts = words(whole);
  return rows
    .map((row, i) => ({ row, i }))
    .filter(({ row }) => {
      const hay = haystack(row);
      return parts.every((p) => hay.includes(p));
    })
    .map(({ row, i }) => ({ row, i, near: closeness(row, whole, parts), rank: FIND_KINDS.indexOf(row.kind) }))
    .sort((a, b) => a.near - b.near || a.rank - b.rank || a.i - b.i)
    .slice(0, max)
    .map(({ row }) => row);
}

/** "lecture 4 at 12:30", "4, 12:30" or "4 12:30": the lecture number and the second; null when the words are not one. */
export function readLectureTime(q: string): { lecture: number; seconds: number } | null {
  const m = /^(?:lecture\s*)?(\d{1,3})(?:\s+at\s+|\s*,\s*|\s+)(\d{1,3}):([0-5]\d)$/i.exec(q.trim());
  if (!m) return null;
  return { lecture: Number(m[1]), seconds: Number(m[2]) * 60 + Number(m[3]) };
}

export const EXCERPT = 140;

/** A passage cut around the first word, at most 140 characters, with "…" on each side that was cut. */
export function excerpt(text: string, firstWord: string): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  if (flat.length <= EXCERPT) return flat;
  const at = Math.max(0, flat.toLowerCase().indexOf(firstWord.toLowerCase()));
  const start = Math.min(Math.max(0, at - Math.floor(EXCERPT / 3)), flat.length - EXCERPT);
  const cut = flat.slice(start, start + EXCERPT);
  return `${start > 0 ? '…' : ''}${cut}${start + EXCERPT < flat.length ? '…' : ''}`;
}

/** Whether a passage holds every one of the words, ignoring case. */
export function holdsEvery(text: string, q: string): boolean {
  const hay = text.toLowerCase();
  return words(q).every((w) => hay.includes(w));
}

export function clock(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export interface ActionRow {
  cmd: string;
  label: string;
  sub?: string;
  why?: string;
  run: () => void;
  take?: (words: string) => void;
}

/** The action rows for words after "/": those whose command begins with the word or whose label holds it. */
export function actionRows(rows: readonly ActionRow[], afterSlash: string): ActionRow[] {
  const seen = new Set<string>();
  const unique = rows.filter((r) => !seen.has(r.cmd) && (seen.add(r.cmd), true));
  const word = (afterSlash.split(/\s/)[0] ?? '').toLowerCase();
  if (!word) return unique;
  return unique.filter((r) => r.cmd.startsWith(word) || r.label.toLowerCase().includes(word));
}
