// Class codes: what the join box takes, and what the teacher's box shows for a class-code record.
import { joinCode } from '../../frame/bar';

export const CODE_MAX = 20;

/** The join box upper-cases what is typed and keeps at most 20 characters. */
export const typedCode = (typed: string) => typed.toUpperCase().slice(0, CODE_MAX);

/** A code is letters, a dash, then letters and digits. */
export const CODE_FORM = /^[A-Z]+-[A-Z0-9]+$/;
export const isCodeForm = (code: string) => CODE_FORM.test(code.trim());

export interface ClassCode {
  code: string | null;
  active: boolean;
  joined: number;
}

export function readClassCode(v: unknown): ClassCode {
  const r = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>;
  return { code: typeof r.code === 'string' && r.code ? r.code : null, active: r.active === true, joined: typeof r.joined === 'number' ? r.joined : 0 };
}

export type BoxAction = 'copy' | 'new' | 'off' | 'make';

export interface BoxView {
  /** The code shown, only while it works. */
  shown: string | null;
  /** The line under it (a message key). */
  note: 'code.joinedCount' | 'code.isOff' | 'code.none';
  actions: BoxAction[];
  /** Actions that ask first (their question's key). */
  asks: Partial<Record<BoxAction, string>>;
}

/** The teacher's box for a record: the rule as one table of its states. */
const BOX: Record<'active' | 'off' | 'none', Omit<BoxView, 'shown'>> = {
  active: { note: 'code.joinedCount', actions: ['copy', 'new', 'off'], asks: { new: 'code.newAsk', off: 'code.offAsk' } },
  off: { note: 'code.isOff', actions: ['make'], asks: {} },
  none: { note: 'code.none', actions: ['make'], asks: {} },
};

export function boxView(r: ClassCode): BoxView {
  const state = r.code && r.active ? 'active' : r.code ? 'off' : 'none';
  return { shown: state === 'active' ? r.code : null, ...BOX[state] };
}

/** The server action behind a button: "Make a class code" and "New code" both make a new one. */
export const serverAction = (a: BoxAction): 'new' | 'off' | null => (a === 'make' || a === 'new' ? 'new' : a === 'off' ? 'off' : null);

export const canJoin = (typed: string, busy: boolean) => typed.trim() !== '' && !busy;

/** What the join box sends for what was typed: a class code as the studio bar reads one (a missing dash put back), or
 * else any code of the form; null for what is no code at all. */
export const codeToSend = (typed: string): string | null => joinCode(typed) ?? (isCodeForm(typed) ? typed.trim() : null);
