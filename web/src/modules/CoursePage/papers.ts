// Course papers: which papers a course has, the order of their checks, and the answers that save themselves 1.2 s
// after the last change, through the page's ordered saves.
import { queue_save } from '../../frame/saves';

export type Paper = 'dorvik' | 'nptel' | 'kit' | 'plan' | 'dna';

export interface Shape {
  kind: string;
  days?: number;
}

/** The institute form and the NPTEL proposal always; with a shape, a workshop's kit or else the plan, and the DNA. */
export function papersOf(shape: Shape | null | undefined): Paper[] {
  if (!shape) return ['dorvik', 'nptel'];
  return ['dorvik', 'nptel', shape.kind === 'ws' ? 'kit' : 'plan', 'dna'];
}

export interface Check {
  form: string;
  level: string;
  text: string;
}

/** A paper's checks: those that must change first, then the rest that are not fine, then the fine ones. */
export function orderedChecks(checks: Check[], form: string): Check[] {
  const rank = (c: Check) => (c.level === 'bad' ? 0 : c.level === 'ok' ? 2 : 1);
  return checks.filter((c) => c.form === form).sort((a, b) => rank(a) - rank(b));
}

export const AUTOSAVE_MS = 1200;

export type Fields = Record<string, unknown>;

export type SaveStatus = 'note' | 'saving' | 'saved';

export interface Autosave {
  /** A typed change to one answer. */
  change(key: string, value: unknown): void;
  /** Sends the changed answers now (waiting for one in flight); true when nothing is left unsaved. */
  flush(): Promise<boolean>;
  /** Another action starts or ends; no timed save is sent while one is under way. */
  busy(flag: boolean): void;
  values(): Fields;
  changed(): string[];
  status(): SaveStatus;
  stop(): void;
}

export interface AutosaveOptions {
  queueKey: string;
  initial: Fields;
  send: (fields: Fields) => Promise<unknown>;
  onChange: () => void;
  onError: (e: unknown) => void;
}

export function createAutosave(o: AutosaveOptions): Autosave {
  let values: Fields = { ...o.initial };
  const marked = new Set<string>();
  let timer: ReturnType<typeof setTimeout> | undefined;
  let inFlight: Promise<boolean> | null = null;
  let busy = false;
  let saved = false;
  let stopped = false;

  const schedule = () => {
    clearTimeout(timer);
    if (!stopped) timer = setTimeout(() => void (busy || inFlight ? schedule() : send()), AUTOSAVE_MS);
  };

  const send = (): Promise<boolean> => {
    clearTimeout(timer);
    if (marked.size === 0) return Promise.resolve(true);
    const sent: Fields = {};
    for (const k of marked) sent[k] = values[k];
    const run = queue_save(o.queueKey, () => o.send(sent)).then(
      () => {
        // a key typed again while its save was away stays marked
        for (const [k, v] of Object.entries(sent)) if (values[k] === v) marked.delete(k);
        saved = true;
        return marked.size === 0;
      },
      (e: unknown) => {
        o.onError(e);
        return false;
      },
    );
    inFlight = run.finally(() => {
      inFlight = null;
      o.onChange();
    });
    return inFlight;
  };

  return {
    change(key, value) {
      values = { ...values, [key]: value };
      marked.add(key);
      o.onChange();
      schedule();
    },
    async flush() {
      if (inFlight && !(await inFlight)) return false;
      return send();
    },
    busy(flag) {
      busy = flag;
    },
    values: () => values,
    changed: () => [...marked],
    status: () => (marked.size > 0 || inFlight ? 'saving' : saved ? 'saved' : 'note'),
    stop() {
      stopped = true;
      clearTimeout(timer);
    },
  };
}

/** Fetching a file first saves the changed answers; a failed save fetches nothing. */
export async function saveThenFetch<T>(autosave: Pick<Autosave, 'flush'>, fetch: () => Promise<T>): Promise<T | null> {
  if (!(await autosave.flush())) return null;
  return fetch();
}

/** The teacher's answers that the server suggests, as a save of those keys. */
export function suggestedFields(fields: Fields, suggested: string[]): Fields {
  const out: Fields = {};
  for (const k of suggested) if (k in fields) out[k] = fields[k];
  return out;
}

/** What other screens show of a course's papers: whether it has a shape, checks that must change, instructors named. */
export function papersSummaryOf(r: { shape?: unknown; checks?: Check[]; fields?: Fields } | null): { shaped: boolean; bad: number; instructors: number } | null {
  if (!r) return null;
  const names = Array.isArray(r.fields?.instructors) ? (r.fields.instructors as unknown[]) : [];
  return {
    shaped: !!r.shape,
    bad: (r.checks ?? []).filter((c) => c.level === 'bad').length,
    instructors: names.filter((n) => typeof n === 'string' && n.trim() !== '').length,
  };
}
