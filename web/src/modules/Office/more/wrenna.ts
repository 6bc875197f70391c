// The drafting assistant's client side: its calls, the shared state store, the ask bus between the studio bar and
// the ways-out panel, and finding an offering's code in typed words. Only the draft key and the offering id leave
// the page; what a person types is never sent.
import { arr, obj, officeCall, seg, str, termOf, type Json } from '../model';

export interface WrennaState {
  on: boolean;
  model: string;
  may: boolean;
  own: boolean;
  switch: true | string;
}

const t = (term?: string) => seg(term || termOf());

export const wrennaCalls = {
  state: () => officeCall('GET', '/wrenna'),
  setOn: (on: boolean) => officeCall('PUT', '/wrenna', { on }),
  ask: (draft: string, off: string, term?: string) => officeCall('POST', `/terms/${t(term)}/wrenna`, { draft, off }),
  keep: (id: string, term?: string) => officeCall('POST', `/terms/${t(term)}/wrenna/${seg(id)}`, { state: 'kept' }),
  drop: (id: string, term?: string) => officeCall('POST', `/terms/${t(term)}/wrenna/${seg(id)}`, { state: 'dropped' }),
};

export function readState(answer: unknown): WrennaState | null {
  const a = obj(answer);
  if (!a) return null;
  return { on: a.on === true, model: str(a.model) || 'no-model', may: a.may === true, own: a.own === true, switch: a.switch === true ? true : str(a.switch) };
}

export const usable = (s: WrennaState | null): boolean => !!s && s.on && s.model === 'ready' && s.may;

// --- the state store: one cached state for every screen ---

let cached: WrennaState | null = null;
const stateListeners = new Set<() => void>();
const tellState = () => stateListeners.forEach((l) => l());

export const wrennaState = {
  get: (): WrennaState | null => cached,
  async refresh(): Promise<WrennaState | null> {
    cached = await wrennaCalls.state().then(readState, () => null);
    tellState();
    return cached;
  },
  sub(l: () => void): () => void {
    stateListeners.add(l);
    return () => void stateListeners.delete(l);
  },
};

// --- the ask bus: the one offering the studio bar asked about, until its panel takes it ---

let pending: string | null = null;
const busListeners = new Set<() => void>();

export const askBus = {
  ask(off: string): void {
    pending = off;
    busListeners.forEach((l) => l());
  },
  take(off: string): boolean {
    if (pending !== off) return false;
    pending = null;
    return true;
  },
  sub(l: () => void): () => void {
    busListeners.add(l);
    return () => void busListeners.delete(l);
  },
};

/** Empties the store and the bus when the page forgets the signed-in person. */
export function forgetWrenna(): void {
  cached = null;
  pending = null;
  tellState();
  busListeners.forEach((l) => l());
}

// --- finding an offering in typed words ---

/** The first offering whose code stands in the text, in any case, with or without the blank before its digits. */
export function findOffering(text: string, offerings: { id: string; code: string; hidden?: boolean }[]): string | null {
  const upper = text.toUpperCase();
  let best: { id: string; at: number } | null = null;
  for (const o of offerings) {
    if (o.hidden || !o.code) continue;
    const code = o.code.toUpperCase().replace(/[^A-Z0-9]/g, '');
    if (code.length < 3) continue;
    const m = /^([A-Z]+)(.*)$/.exec(code);
    const body = m ? `${m[1]}${/^\d/.test(m[2]!) ? ' ?' : ''}${m[2]}` : code;
    const found = new RegExp(`(?:^|[^A-Z0-9])(${body})(?!\\d)`).exec(upper);
    if (!found) continue;
    const at = found.index + found[0].length - found[1]!.length;
    if (!best || at < best.at) best = { id: o.id, at };
  }
  return best?.id ?? null;
}

// --- the ways-out answer ---

export interface WayOut {
  id: string;
  op: Json;
  line: string;
  clears: number;
  hol: string[];
  against: { ask: string; code: string; weeks: [number, number][] }[];
  wrenna: boolean;
}
export interface WaysOut {
  ai: boolean;
  why: string;
  none: { why: string; lanes: string[]; code: string } | null;
  cards: WayOut[];
  nowPossible: Json[];
}

const WHY = ['off', 'safeguard', 'failed', 'no-model', 'not-campus', 'allowance', 'none', 'unreadable'];
const ranges = (v: unknown): [number, number][] =>
  arr(v)
    .filter((r): r is [number, number] => Array.isArray(r) && r.length === 2 && r.every((n) => typeof n === 'number'))
    .map(([a, b]) => [a, b]);

export function readWaysOut(answer: unknown): WaysOut {
  const a = obj(answer) ?? {};
  const none = obj(a.none);
  return {
    ai: a.ai === true,
    why: WHY.includes(str(a.why)) ? str(a.why) : '',
    none: none ? { why: str(none.why), lanes: arr(none.lanes).map((l) => str(l)), code: str(none.code) } : null,
    cards: arr(a.cards)
      .map(obj)
      .filter((c): c is Json => c !== null && obj(c.op) !== null)
      .map((c) => {
        const check = obj(c.check) ?? {};
        return {
          id: String(c.id ?? ''),
          op: obj(c.op)!,
          line: str(c.line),
          clears: typeof check.clears === 'number' ? check.clears : 0,
          hol: arr(check.hol).map((h) => str(h)),
          against: arr(c.against)
            .map(obj)
            .filter((x): x is Json => x !== null)
            .map((x) => ({ ask: String(x.ask ?? ''), code: str(x.code), weeks: ranges(x.weeks) })),
          wrenna: c.source === 'wrenna',
        };
      }),
    nowPossible: arr(a.nowPossible).map(obj).filter((x): x is Json => x !== null),
  };
}

/** A keep that failed because the board moved on since the answer was made. */
export const staleBoard = (e: unknown): boolean => /board changed/i.test(String(e instanceof Error ? e.message : e));
