// The one way screens record AI use. Recording never waits and never shows a failure: it must not disturb the person.
import { aihelpDraftKeep, aihelpDraftSaved, aihelpDraftSketch, aihelpRecord } from '../core/aihelp';
import { STAGES } from './tally';
import { word_sketch, words, sketch_change } from './words';

const SLUG = /^[a-z0-9-]{1,80}$/;
const DRAFT_ID = /^[a-z0-9-]{1,60}$/;
const KINDS = new Set(['ask', 'suggest', 'draft', 'image', 'start']);
const RUNGS = new Set(['try', 'hint', 'explain']);

export interface HelpFactExtras {
  rung?: unknown;
  tried?: unknown;
  draft?: unknown;
  n?: unknown;
}

/** The core's record of AI help, as the client reaches it. */
export interface HelpCore {
  aihelpRecord: typeof aihelpRecord;
  aihelpDraftKeep: typeof aihelpDraftKeep;
  aihelpDraftSketch: typeof aihelpDraftSketch;
  aihelpDraftSaved: typeof aihelpDraftSaved;
}
let core: HelpCore = { aihelpRecord, aihelpDraftKeep, aihelpDraftSketch, aihelpDraftSaved };
let clock: () => number = () => Date.now();

/** Test seam: the core's calls and the clock. */
export function setHelpDeps(deps: { core?: HelpCore; now?: () => number }): void {
  if (deps.core) core = deps.core;
  if (deps.now) clock = deps.now;
}

function fire(send: () => Promise<unknown>): void {
  try {
    send().catch(() => { /* a fact that cannot be recorded is left out of the tally; recording never disturbs the person */ });
  } catch {
    // a call that cannot even start is a failure like any other
  }
}

/** The fact as sent, or null when it is not worth sending. */
export function help_fact(stage: string, kind: string, course: string, extras: HelpFactExtras = {}, at = clock()): Record<string, unknown> | null {
  if (!STAGES.has(stage) || !KINDS.has(kind) || typeof course !== 'string' || !SLUG.test(course)) return null;
  const fact: Record<string, unknown> = { at, stage, kind, course };
  if (kind === 'ask') {
    if (typeof extras.rung === 'string' && RUNGS.has(extras.rung)) fact.rung = extras.rung;
    if (extras.tried) fact.tried = true;
  }
  if (kind === 'draft' && typeof extras.draft === 'string' && DRAFT_ID.test(extras.draft)) fact.draft = extras.draft;
  if (Number.isInteger(extras.n) && (extras.n as number) >= 2 && (extras.n as number) <= 500) fact.n = extras.n;
  return fact;
}

export function record_help_fact(stage: string, kind: string, course: string, extras: HelpFactExtras = {}): void {
  const fact = help_fact(stage, kind, course, extras);
  if (fact) fire(() => core.aihelpRecord(fact));
}

export function newDraftId(now = clock(), random = Math.random()): string {
  return `d${now.toString(36)}-${random.toString(36).slice(2, 8)}`;
}

export function keep_help_draft(stage: string, course: string, text: string): string {
  const id = newDraftId();
  if (typeof course !== 'string' || !SLUG.test(course)) return id;
  fire(() => core.aihelpDraftKeep({ id, stage, course, sketch: word_sketch(text, id), words: words(text).length }));
  return id;
}

export function measure_help_draft(id: string | null | undefined, saved: string): void {
  if (!id) return;
  void (async () => {
    try {
      const answer = await core.aihelpDraftSketch(id);
      const sketch = answer && typeof answer === 'object' ? (answer as { sketch?: unknown }).sketch : undefined;
      if (!Array.isArray(sketch)) return;
      const nums = sketch.filter((h): h is number => typeof h === 'number');
      await core.aihelpDraftSaved(id, sketch_change(nums, saved, id));
    } catch {
      // nothing to show: the draft simply stays unmeasured
    }
  })();
}
