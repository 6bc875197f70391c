// A conversation with a course assistant as the panels keep it: turns, how stream events change the answer being
// written, what is sent back as history, and the small texts around it.
import type { AskEvent, AskSource } from '../../frame/ask';
import { englishLanguageName, shortName } from '../../frame/ask';

export interface Clip {
  picture: string;
  toolName: string;
}

export interface LessonRef {
  title: string;
  url: string;
}

export interface UserTurn {
  role: 'user';
  text: string;
  picture?: Clip | null;
  lesson?: LessonRef | null;
}

export interface AnswerTurn {
  role: 'assistant';
  text: string;
  streaming: boolean;
  error: string | null;
  sources: AskSource[];
  seal?: unknown;
  deltas?: number;
  /** Whether the server has said how many sources it found. */
  counted?: boolean;
}

export type Turn = UserTurn | AnswerTurn;

export interface Message {
  role: 'user' | 'assistant';
  content: string;
  seal?: unknown;
}

export const emptyAnswer = (): AnswerTurn => ({ role: 'assistant', text: '', streaming: true, error: null, sources: [] });

export function applyEvent(turn: AnswerTurn, e: AskEvent): AnswerTurn {
  switch (e.type) {
    case 'meta':
      return { ...turn, sources: e.sources, counted: true };
    case 'delta':
      return { ...turn, text: turn.text + e.text, deltas: (turn.deltas ?? 0) + 1 };
    case 'error':
      return { ...turn, error: e.error };
    case 'done':
      return { ...turn, seal: e.seal };
  }
}

const toMessage = (t: Turn): Message => {
  const m: Message = { role: t.role, content: t.text };
  if (t.role === 'assistant' && t.seal !== undefined && t.seal !== null) m.seal = t.seal;
  return m;
};

/** The Ask panel's history: every earlier turn that has text and no error. */
export function panelHistory(turns: readonly Turn[]): Message[] {
  return turns.filter((t) => t.text && !(t.role === 'assistant' && (t.error || t.streaming))).map(toMessage);
}

export const QUICK_MAX = 1000;
const QUICK_HISTORY = 8;

/** The quick question's history: complete question-and-answer pairs only, the last four of them. */
export function quickHistory(turns: readonly Turn[]): Message[] {
  const out: Message[] = [];
  for (let i = 0; i + 1 < turns.length; i++) {
    const q = turns[i]!;
    const a = turns[i + 1]!;
    if (q.role !== 'user' || a.role !== 'assistant') continue;
    if (a.error || a.streaming || !a.text || a.seal === undefined || a.seal === null) continue;
    out.push(toMessage(q), toMessage(a));
    i++;
  }
  return out.slice(-QUICK_HISTORY);
}

export function quickContent(text: string, lang: string): string {
  const q = text.trim().slice(0, QUICK_MAX);
  return lang === 'en' ? q : `${q}\n\n(Answer in ${englishLanguageName(lang)}.)`;
}

const AT = /#kelm-t=(\d+)/;

/** The lesson chip's title: with the time of a "#kelm-t=" address as mm:ss. */
export function lessonChipTitle(lesson: LessonRef): string {
  const m = AT.exec(lesson.url);
  if (!m) return lesson.title;
  const s = Number(m[1]);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${lesson.title} · ${two(Math.floor(s / 60))}:${two(s % 60)}`;
}

export const conversationKey = (slug: string, assistant: string): string => `${slug}:${assistant}`;

export const aboutText = (description: string): string => description.replace(/^AI\.\s*/, '');

/** The author written on an AI sheet: "ai:" and the short name without a leading "AI". */
export const sheetAuthor = (name: string): string => `ai:${shortName(name).replace(/^AI\s*/, '')}`;

export const base64Of = (dataUrl: string): string => dataUrl.slice(dataUrl.indexOf(',') + 1);


export interface SavedTurn {
  role: 'user' | 'assistant';
  text: string;
  picture?: string;
  lesson?: LessonRef;
  sources?: AskSource[];
}

export function savedTurns(turns: readonly Turn[]): SavedTurn[] {
  return turns
    .filter((t) => t.text && !(t.role === 'assistant' && (t.error || t.streaming)))
    .map((t) => {
      const s: SavedTurn = { role: t.role, text: t.text };
      if (t.role === 'user') {
        if (t.picture) s.picture = t.picture.toolName;
        if (t.lesson) s.lesson = t.lesson;
      } else if (t.sources.length) s.sources = t.sources;
      return s;
    });
}
