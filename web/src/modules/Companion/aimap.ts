// The AI map's link to the AI-help store: the store as the screens hold it, the term end kept in step with the
// server, and saving a brief's marks after a short wait.
import { errorText } from '../../frame/apiCore';

export const STAGES = ['U', 'I', 'C', 'M', 'T', 'W'] as const;
export const DESIGN_PARTS = ['O', 'L', 'R', 'B', 'K', 'Q'] as const;
export const SAVE_WAIT_MS = 350;
export const LINE_MAX = 400;

export interface Mark {
  s: 0 | 1 | 2 | 3 | 4 | null;
  line: string;
  out: boolean;
  at?: number;
}
export type Marks = Record<string, Mark>;
export interface HelpStore {
  events: unknown[];
  drafts: Record<string, unknown>;
  maps: Record<string, unknown>;
  termEnd: number | null;
}

const rec = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

export const emptyStore = (): HelpStore => ({ events: [], drafts: {}, maps: {}, termEnd: null });
export const emptyMark = (): Mark => ({ s: null, line: '', out: false });

export function readHelpStore(v: unknown): HelpStore {
  const r = rec(v) ?? {};
  return {
    events: Array.isArray(r.events) ? r.events : [],
    drafts: rec(r.drafts) ?? {},
    maps: rec(r.maps) ?? {},
    termEnd: typeof r.termEnd === 'number' && Number.isFinite(r.termEnd) ? r.termEnd : null,
  };
}

/** An error as the map screens show it: no "Error: " before it, no status number after it. */
export const mapErrorText = (e: unknown): string => errorText(e);

export const mapKey = (course: string, brief: number | null | undefined): string => `${course}--${typeof brief === 'number' ? brief : 'course'}`;

/** The term's end as local midnight starting the day after the date the server gives, or null. */
export function termEndOf(home: unknown): number | null {
  const end = rec(rec(home)?.term)?.end;
  const m = typeof end === 'string' ? /^(\d{4})-(\d{2})-(\d{2})/.exec(end) : null;
  return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]) + 1).getTime() : null;
}

let termDoneFor: string | null = null;

/** Forgets that the term was brought in step, as when the person changes. */
export function resetTermLink(): void {
  termDoneFor = null;
}

/** The AI-help store of the core and the course server, as the client and the page's `api()` reach them. */
export interface HelpStoreCore {
  aihelpRead: () => Promise<unknown>;
  aihelpTerm: (end: number | null) => Promise<unknown>;
  aihelpMapSave: (key: string, map: unknown) => Promise<unknown>;
  aihelpForgetSeen: () => Promise<unknown>;
  api: (path: string) => Promise<unknown>;
}

/** Brings the store's term end in step with the server once per person; a failure lets the next screen try again. */
export async function syncTermEnd(core: Pick<HelpStoreCore, 'api' | 'aihelpTerm'>, user: string): Promise<void> {
  if (termDoneFor === user) return;
  termDoneFor = user;
  try {
    const home = await core.api('/v1/home?days=1');
    await core.aihelpTerm(termEndOf(home));
  } catch {
    termDoneFor = null;
  }
}

/** The stored form of the marks: every stage with its time, now for a mark that has none. */
export function stagesJson(marks: Marks, now: number): Record<string, { s: Mark['s']; line: string; out: boolean; at: number }> {
  const out: Record<string, { s: Mark['s']; line: string; out: boolean; at: number }> = {};
  for (const [stage, m] of Object.entries(marks)) out[stage] = { s: m.s, line: m.line.slice(0, LINE_MAX), out: m.out, at: m.at ?? now };
  return out;
}

export interface MapSaver {
  /** A mark changed: save the whole map once the wait ends. */
  change(key: string, marks: Marks): void;
  /** Save what waits at once (the close-up closed, or the screen is left). */
  flush(): Promise<void>;
}

/**
 * Saves a map after a short wait. Leaving the screen flushes rather than cancels the wait, so a change typed in the
 * last moment before leaving is kept.
 */
export function createMapSaver(deps: {
  core: Pick<HelpStoreCore, 'aihelpMapSave'>;
  onSaved: (key: string, stored: { stages: ReturnType<typeof stagesJson>; at: number }) => void;
  onError: (text: string | null) => void;
  now?: () => number;
  wait?: number;
}): MapSaver {
  const now = deps.now ?? Date.now;
  let pending: { key: string; marks: Marks } | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let chain: Promise<void> = Promise.resolve();

  function save(): Promise<void> {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const job = pending;
    pending = null;
    if (!job) return chain;
    const at = now();
    const stages = stagesJson(job.marks, at);
    deps.onSaved(job.key, { stages, at });
    chain = chain.then(async () => {
      try {
        await deps.core.aihelpMapSave(job.key, { stages });
        deps.onError(null);
      } catch (e) {
        deps.onError(mapErrorText(e));
      }
    });
    return chain;
  }

  return {
    change(key, marks) {
      // A change to another map first saves the one still waiting.
      if (pending && pending.key !== key) void save();
      pending = { key, marks };
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => void save(), deps.wait ?? SAVE_WAIT_MS);
    },
    flush: save,
  };
}
