// What every screen that offers Ask shares: the consent gate asked once, the streamed call and its stop, a course's
// assistants, the error words of Ask, the steps line and the lecture titles.
import { adapter } from '../platform';
import { api, errorText, toApiError } from './apiCore';
import { onPersonReset } from './kit3/localKeys';
import { loadConsentState, type ConsentWords } from './consent';
import { LANGUAGES, translate } from '../i18n/lang';
import { ask as coreAsk, askStop } from './core/courseAssistant';

let remembered: string | null = null;
onPersonReset(() => {
  remembered = null;
});

export function rememberAskAnswer(answer: string | null): void {
  remembered = answer;
}

export interface ConsentCardWords {
  words: ConsentWords | null;
  page: string;
}

/** Null when the question may go ahead; else the Ask consent card's words and the consents page. */
export async function askConsentGate(): Promise<ConsentCardWords | null> {
  if (remembered === 'yes') return null;
  let state;
  try {
    state = await loadConsentState();
  } catch {
    // the server decides, and its refusal brings the card back
    return null;
  }
  remembered = state.ask;
  if (state.ask === 'yes') return null;
  return { words: state.askWords, page: state.page };
}

export interface AskSource {
  title: string;
  url?: string;
}

export type AskEvent =
  | { type: 'meta'; sources: AskSource[] }
  | { type: 'delta'; text: string }
  | { type: 'error'; error: string }
  | { type: 'done'; seal: unknown };

/** One event of the stream as the pages use it; anything else is ignored. */
export function readAskEvent(v: unknown): AskEvent | null {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
  const e = v as Record<string, unknown>;
  switch (e.type) {
    case 'meta': {
      const list = Array.isArray(e.sources) ? e.sources : [];
      const sources = list.flatMap((s): AskSource[] => {
        const r = s && typeof s === 'object' ? (s as Record<string, unknown>) : {};
        if (typeof r.title !== 'string') return [];
        return [typeof r.url === 'string' ? { title: r.title, url: r.url } : { title: r.title }];
      });
      return { type: 'meta', sources };
    }
    case 'delta':
      return typeof e.text === 'string' ? { type: 'delta', text: e.text } : null;
    case 'error':
      return { type: 'error', error: typeof e.error === 'string' ? e.error : String(e.error ?? '') };
    case 'done':
      return { type: 'done', seal: e.seal ?? null };
    default:
      return null;
  }
}

/** Asks in a lane; resolves when the answer has ended, was stopped or cut off. */
export async function askCourse(slug: string, question: unknown, onEvent: (e: AskEvent) => void, lane = 'main'): Promise<void> {
  const channel = adapter.channel<unknown>();
  channel.onmessage = (message) => {
    const e = readAskEvent(message);
    if (e) onEvent(e);
  };
  await coreAsk(slug, question, channel, lane);
}

export function stopAsk(lane = 'main'): Promise<void> {
  return askStop(lane).then(
    () => undefined,
    () => undefined,
  );
}

export interface Assistant {
  id: string;
  name: string;
  description: string;
  vision: boolean;
  suggestions: string[];
}

export interface Assistants {
  assistants: Assistant[];
  hostedBy: string | null;
}

export async function courseAssistants(slug: string): Promise<Assistants> {
  const a = (await api(`/v1/courses/${encodeURIComponent(slug)}/assistants`)) as Record<string, unknown> | null;
  const list = Array.isArray(a?.assistants) ? a.assistants : [];
  return {
    assistants: list.flatMap((v): Assistant[] => {
      const r = v && typeof v === 'object' ? (v as Record<string, unknown>) : {};
      if (typeof r.id !== 'string' || typeof r.name !== 'string') return [];
      const suggestions = Array.isArray(r.suggestions) ? r.suggestions.filter((s): s is string => typeof s === 'string') : [];
      return [{ id: r.id, name: r.name, description: typeof r.description === 'string' ? r.description : '', vision: r.vision === true, suggestions }];
    }),
    hostedBy: typeof a?.hostedBy === 'string' ? a.hostedBy : null,
  };
}

export const shortName = (name: string): string => name.split(' · ')[0]!;

export function askErrorWords(error: unknown): string {
  const e = toApiError(error);
  if (e.message.includes('agree to it')) {
    remembered = null;
    return e.message;
  }
  return errorText(e, { signedOut: 'ask.signedOut' });
}

const LECTURE = /^(Lecture[\s\u00a0]+\d+)[\s\u00a0]*[:\-–][\s\u00a0]+/u;

export function lectureTitle(text: string): string {
  return text.replace(LECTURE, '$1 · ');
}

export interface Steps {
  assistant: string | null;
  lesson: string | null;
  sources: number | null;
  streaming: boolean;
  error: boolean;
}

export function stepsLabel(s: Steps): string {
  if (s.streaming && s.sources === null) return translate('ask.thinking');
  const n = s.sources ?? 0;
  if (n === 0) return translate('bp.read0');
  if (n === 1) return translate('bp.read1');
  return translate('bp.readN', { n });
}

export function stepLines(s: Steps): string[] {
  const lines = [translate('bp.s.asked', { a: s.assistant ?? translate('ask.ai') })];
  lines.push(s.lesson ? translate('bp.s.sentLesson', { lesson: s.lesson }) : translate('bp.s.sent'));
  if (s.sources === null || s.sources === 0) lines.push(s.streaming && s.sources === null ? translate('bp.s.looking') : translate('bp.s.none'));
  else lines.push(s.sources === 1 ? translate('bp.s.found1') : translate('bp.s.foundN', { n: s.sources }));
  lines.push(s.streaming ? translate('bp.s.writing') : s.error ? translate('bp.s.stopped') : translate('bp.s.wrote'));
  lines.push(translate('bp.s.gap'));
  return lines;
}

/** The name of the page's language in English, for "Answer in …". */
export function englishLanguageName(lang: string): string {
  return LANGUAGES.find((l) => l.id === lang)?.english ?? 'English';
}
