// What a lesson room needs to know of the bar's Ask answer without showing all of it: which answer, the lecture time
// it is about, and whether it is the care notice, ready to read or still on its way; and when the room's side shows
// the answer quietly, as that one line.
import type { Answer } from './model';

export type AnswerState = 'care' | 'ready' | 'wait';

export interface AnswerSummary {
  n: number;
  /** The about record's time in the lecture, in seconds, when it has one. */
  t: number | null;
  state: AnswerState;
}

export function answerSummary(a: Answer): AnswerSummary {
  const ready = !a.streaming && !a.consent && !!(a.text || a.error);
  return { n: a.n, t: typeof a.about?.t === 'number' && Number.isFinite(a.about.t) ? a.about.t : null, state: a.care ? 'care' : ready ? 'ready' : 'wait' };
}

/** The quiet variant stands in while the room's lecture plays, so the answer does not pull the eye from it, unless
 * the person asked to see this answer; the care notice and a question that waits for the person's consent are never
 * quiet. */
export function answerIsQuiet(a: Answer, playing: boolean, shownN: number | null): boolean {
  return playing && !a.care && !a.consent && shownN !== a.n;
}
