// Caught moments as the room makes and edits them: the record, its id, the pins' limits and the timed saves.
import { dayKey } from '../../frame/day';
import { momentId, type Moment, type Pin, type Place } from '../../frame/moments';

export { momentId, MOMENT_ID, type Moment, type MomentKind, type Pin, type Place } from '../../frame/moments';

export const PIN_MAX = 20;
export const PIN_TEXT_MAX = 300;
export const WORDS_MAX = 2000;
export const SAVE_DELAY_MS = 600;
export const TRAY_PICTURES = 24;

/** A page title as the room shows it: cut before the first " – ", " | " or " - ". */
export function shortTitle(title: string): string {
  const cut = [' – ', ' | ', ' - '].map((s) => title.indexOf(s)).filter((i) => i >= 0);
  return cut.length ? title.slice(0, Math.min(...cut)) : title;
}

export const clampPin = (v: number) => Math.min(0.97, Math.max(0.03, v));

/** Adds a pin unless the moment already has the most it may hold. */
export function addPin(pins: Pin[], x: number, y: number): Pin[] {
  if (pins.length >= PIN_MAX) return pins;
  return [...pins, { x: clampPin(x), y: clampPin(y), text: '' }];
}

export function pinText(text: string): string {
  return [...text].slice(0, PIN_TEXT_MAX).join('');
}

/** A ring moved by an arrow key: 4% of the picture a step, 1% with Shift. */
export function stepRing(at: { x: number; y: number }, key: string, fine: boolean): { x: number; y: number } {
  const d = fine ? 0.01 : 0.04;
  const move: Record<string, [number, number]> = { ArrowLeft: [-d, 0], ArrowRight: [d, 0], ArrowUp: [0, -d], ArrowDown: [0, d] };
  const m = move[key];
  return m ? { x: clampPin(at.x + m[0]), y: clampPin(at.y + m[1]) } : at;
}

export function newMoment(base: { now: number; course: string; courseTitle: string; origin: Moment['origin']; place: Place; captions: [number, string][]; captionsLang: string }, random?: () => number): Moment {
  return {
    v: 1,
    id: momentId(base.now, random),
    at: base.now,
    course: base.course,
    courseTitle: base.courseTitle,
    origin: base.origin,
    place: base.place,
    captions: base.captions,
    captionsLang: base.captionsLang,
    pins: [],
    words: '',
    kind: null,
    guess: '',
    kept: null,
  };
}

/**
 * Saves per moment: typing waits 600 ms after the last change, structural edits go at once, and a flush sends
 * whatever still waits. A save never runs twice at once for one moment; a later edit is sent after it.
 */
export function makeSaver(save: (m: Moment) => Promise<void>, onFail: (e: unknown) => void, delay = SAVE_DELAY_MS) {
  const waiting = new Map<string, { m: Moment; timer: ReturnType<typeof setTimeout> | null }>();
  const send = (id: string) => {
    const w = waiting.get(id);
    if (!w) return Promise.resolve();
    if (w.timer) clearTimeout(w.timer);
    waiting.delete(id);
    return save(w.m).catch(onFail);
  };
  return {
    later(m: Moment): void {
      const w = waiting.get(m.id);
      if (w?.timer) clearTimeout(w.timer);
      waiting.set(m.id, { m, timer: setTimeout(() => void send(m.id), delay) });
    },
    now(m: Moment): Promise<void> {
      const w = waiting.get(m.id);
      if (w?.timer) clearTimeout(w.timer);
      waiting.set(m.id, { m, timer: null });
      return send(m.id);
    },
    flush(): Promise<void> {
      return Promise.all([...waiting.keys()].map(send)).then(() => undefined);
    },
    pending: () => waiting.size,
  };
}

const NOT_TYPING = new Set(['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file', 'image']);

/** Whether the focused element takes typing, so that the catch key belongs to it. */
export function takesTyping(el: Element | null): boolean {
  if (!el) return false;
  if (el instanceof HTMLElement && el.isContentEditable) return true;
  const tag = el.tagName.toLowerCase();
  if (tag === 'textarea' || tag === 'select') return true;
  if (tag === 'input') return !NOT_TYPING.has(((el as HTMLInputElement).type || 'text').toLowerCase());
  return false;
}

/** The catch key in the page: Cmd+Shift+C on macOS, Ctrl+Shift+C elsewhere, without Alt. */
export function isCatchKey(e: Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>, mac: boolean): boolean {
  const mod = mac ? e.metaKey : e.ctrlKey;
  return mod && e.shiftKey && !e.altKey && (e.code === 'KeyC' || e.key.toLowerCase() === 'c');
}

/** Whether a moment may go into the evidence pack: an Easel moment of a course that uses Diziv av Irarar. */
export const evidenceCandidate = (m: Moment, courseUsesProof: boolean) => m.origin === 'easel' && courseUsesProof;

/** The moment kept now: `back` only as a date from today on, `pack` only for an evidence candidate. */
export function keptWith(m: Moment, back: string, pack: boolean, courseUsesProof: boolean, now: number): Moment {
  const day = /^\d{4}-\d{2}-\d{2}$/.test(back) && back >= dayKey(new Date(now)) ? back : null;
  return { ...m, kept: { at: now, back: day, pack: pack && evidenceCandidate(m, courseUsesProof) } };
}
