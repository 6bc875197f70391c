// The lecture thread: timed caption lines turned into sentences, paragraphs and parts that read like a text, with
// the person's moments woven in where they happened.

export type Line = [number, string];

export interface Sentence {
  t: number;
  end: number;
  text: string;
}

export interface Paragraph {
  t: number;
  sentences: Sentence[];
}

export interface Part {
  /** Index of the part's first paragraph. */
  start: number;
  t: number;
  title: string;
  /** True when the title came from a chapter mark. */
  marked: boolean;
}

export interface Mark {
  t: number;
  title: string;
}

const JOIN_GAP_S = 8;
const SENTENCE_MAX = 240;
const PARAGRAPH_SENTENCES = 3;
const PARAGRAPH_CHARS = 320;
const PARAGRAPH_SPAN_S = 40;
const PART_EVERY_S = 60;
const MARK_LEAD_S = 3;
const CHARS_PER_S = 15;

/** Lines with a finite time of at least 0 and some text, white space collapsed, in time order. */
export function cleanLines(lines: unknown): Line[] {
  if (!Array.isArray(lines)) return [];
  const out: Line[] = [];
  for (const l of lines) {
    if (!Array.isArray(l)) continue;
    const [t, text] = l as unknown[];
    if (typeof t !== 'number' || !Number.isFinite(t) || t < 0 || typeof text !== 'string') continue;
    const clean = text.replace(/\s+/g, ' ').trim();
    if (clean) out.push([t, clean]);
  }
  return out.map((l, i) => [l, i] as const).sort((a, b) => a[0][0] - b[0][0] || a[1] - b[1]).map(([l]) => l);
}

/** The caption line at a moment: the last line whose time is not after it. */
export function currentLine(lines: Line[], t: number): number {
  let at = -1;
  for (let i = 0; i < lines.length && lines[i]![0] <= t; i++) at = i;
  return at;
}

const PIECE = /[^.?!।॥…]*(?:[.?!।॥…]+["'”’»)\]]*\s*|$)/gu;
const ENDS = /[.?!।॥…]+["'”’»)\]]*$/u;
const ABBREVIATION = /(?:^|[\s("'])(?:dr|mr|mrs|ms|prof|st|sr|jr|vs|fig|eq|vol|cf|approx|e\.g|i\.e)\.$/i;

/** Whether a piece of text closes a sentence: it ends with a stop that is not an abbreviation's. */
export function endsSentence(text: string): boolean {
  const t = text.trim();
  return ENDS.test(t) && !ABBREVIATION.test(t);
}

/** The pieces of one line, split after each run of stops; an abbreviation's stop does not split. */
export function splitLine(text: string): string[] {
  // The inner stop of "e.g." and "i.e." is hidden while splitting, so that only their last stop can end a piece.
  const hidden = text.replace(/\b([ei])\.(?=[gei]\.)/gi, '$1\uE000');
  const raw = (hidden.match(PIECE) ?? []).map((p) => p.trim().replace(/\uE000/g, '.')).filter((p) => p !== '');
  const pieces: string[] = [];
  let carry = '';
  for (const p of raw) {
    carry = carry ? `${carry} ${p}` : p;
    if (endsSentence(carry)) {
      pieces.push(carry);
      carry = '';
    }
  }
  if (carry) pieces.push(carry);
  return pieces;
}

interface Piece {
  t: number;
  text: string;
}

/** A line of several sentences spreads its time over them by the characters before each. */
function timedPieces(lines: Line[]): Piece[] {
  const out: Piece[] = [];
  lines.forEach(([t, text], i) => {
    const pieces = splitLine(text);
    if (pieces.length < 2) {
      out.push({ t, text });
      return;
    }
    const next = lines[i + 1];
    const span = next ? Math.max(0, next[0] - t) : Math.ceil(text.length / CHARS_PER_S);
    const total = pieces.reduce((n, p) => n + p.length, 0);
    let before = 0;
    for (const p of pieces) {
      out.push({ t: t + (span * before) / total, text: p });
      before += p.length;
    }
  });
  return out;
}

export function sentences(lines: Line[]): Sentence[] {
  const out: { t: number; text: string }[] = [];
  let open: { t: number; text: string; last: number } | null = null;
  for (const p of timedPieces(lines)) {
    if (open && p.t - open.last > JOIN_GAP_S) {
      out.push(open);
      open = null;
    }
    open = open ? { t: open.t, text: `${open.text} ${p.text}`, last: p.t } : { t: p.t, text: p.text, last: p.t };
    if (endsSentence(open.text) || open.text.length >= SENTENCE_MAX) {
      out.push(open);
      open = null;
    }
  }
  if (open) out.push(open);
  return out.map((s, i) => {
    const next = out[i + 1];
    const end = next ? next.t : s.t + Math.max(3, Math.ceil(s.text.length / CHARS_PER_S));
    return { t: s.t, end, text: s.text };
  });
}

export function paragraphs(list: Sentence[]): Paragraph[] {
  const out: Paragraph[] = [];
  for (const s of list) {
    const p = out[out.length - 1];
    const chars = p ? p.sentences.reduce((n, x) => n + x.text.length + 1, 0) + s.text.length : 0;
    if (p && p.sentences.length < PARAGRAPH_SENTENCES && chars <= PARAGRAPH_CHARS && s.t - p.t <= PARAGRAPH_SPAN_S) p.sentences.push(s);
    else out.push({ t: s.t, sentences: [s] });
  }
  return out;
}

function firstWords(p: Paragraph | undefined): string {
  const words = (p?.sentences[0]?.text ?? '').split(' ').filter(Boolean);
  return `${words.slice(0, 7).join(' ')}…`;
}

/** Parts of the thread: at chapter marks when the lesson has them, else every 60 s or more. */
export function parts(paras: Paragraph[], marks: Mark[] = []): Part[] {
  if (paras.length === 0) return [];
  const out: Part[] = [];
  const sorted = marks.filter((m) => Number.isFinite(m.t) && m.title).sort((a, b) => a.t - b.t);
  if (sorted.length > 0) {
    for (const m of sorted) {
      const found = paras.findIndex((p) => p.t >= m.t - MARK_LEAD_S);
      if (found < 0) continue;
      const last = out[out.length - 1];
      const start = last ? Math.max(found, last.start) : found;
      if (last && last.start === start) {
        last.title = m.title;
        last.marked = true;
      } else out.push({ start, t: paras[start]!.t, title: m.title, marked: true });
    }
    if (out.length === 0 || out[0]!.start !== 0) out.unshift({ start: 0, t: paras[0]!.t, title: firstWords(paras[0]), marked: false });
    return out;
  }
  out.push({ start: 0, t: paras[0]!.t, title: firstWords(paras[0]), marked: false });
  paras.forEach((p, i) => {
    if (i > 0 && p.t - out[out.length - 1]!.t >= PART_EVERY_S) out.push({ start: i, t: p.t, title: firstWords(p), marked: false });
  });
  return out;
}

export interface Woven {
  t: number;
  /** Order of creation, the tie-break between items of the same time. */
  at: number;
}

/**
 * A caught moment's text in the thread: its words, else the caption line at or just before its time (a moment keeps
 * the lines around it, the one before included, so the first line not after its time is not the one).
 */
export function momentText(words: string, captions: readonly (readonly [number, string])[], t: number): string {
  if (words) return words;
  const lines = [...captions].sort((a, b) => a[0] - b[0]);
  return lines[currentLine(lines as Line[], t)]?.[1] ?? '';
}

/** Each item goes after the last paragraph that starts at or before its time (-1: before the first). */
export function weave<T extends Woven>(paras: Paragraph[], items: T[]): Map<number, T[]> {
  const out = new Map<number, T[]>();
  const sorted = [...items].sort((a, b) => a.t - b.t || a.at - b.at);
  for (const item of sorted) {
    let at = -1;
    for (let i = 0; i < paras.length && paras[i]!.t <= item.t; i++) at = i;
    out.set(at, [...(out.get(at) ?? []), item]);
  }
  return out;
}

/** How many parts fold behind "Show earlier parts": all but the last 2 of those behind, once more than 3 are. */
export function foldedParts(list: Part[], position: number): number {
  const behind = list.filter((_p, i) => {
    const next = list[i + 1];
    return next !== undefined && next.t <= position;
  }).length;
  return behind > 3 ? behind - 2 : 0;
}

export function lessonFinished(position: number, duration: number | null, list: Sentence[]): boolean {
  if (duration !== null && duration > 5) return position >= duration - 2;
  const last = list[list.length - 1];
  return last !== undefined && position >= last.end;
}

/** The followed-so-far value is written when it enters a new multiple of 5 s. */
export function farWriteDue(before: number, after: number): boolean {
  return Math.floor(after / 5) > Math.floor(before / 5);
}

export function readFar(text: string | null): number {
  const n = Number(text);
  return Number.isFinite(n) && n > 0 && n < 1_000_000 ? Math.floor(n) : 0;
}
