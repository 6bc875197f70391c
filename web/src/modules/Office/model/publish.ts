// Publishing: the take-back window on the local clock, and the state machine the Office page keeps.
import { num, obj } from './values';

export const UNDO_CEILING_MS = 7_000;
export const HELD_CEILING_MS = 600_000;

/**
 * The local moment after which a take-back is refused. Only durations measured by the server are used, so the
 * computer's clock is never compared with the server's.
 */
export function undoDeadline(answer: unknown, sentAt: number, receivedAt: number, ceiling = UNDO_CEILING_MS): number {
  const a = obj(answer) ?? {};
  const clamp = (ms: number) => Math.min(Math.max(ms, 0), ceiling);
  const inMs = num(a.undoInMs);
  if (inMs !== null) return receivedAt + clamp(inMs);
  const until = num(a.undoUntil);
  const now = num(a.now);
  if (until !== null && now !== null) return receivedAt + clamp(until - now);
  return sentAt + ceiling;
}

export type PublishState =
  | { s: 'idle' }
  | { s: 'confirming'; draft: string; version: string }
  | { s: 'sending'; draft: string; version: string }
  | { s: 'pending'; id: string; undoUntil: number }
  | { s: 'undoing'; id: string }
  | { s: 'live'; id: string }
  | { s: 'undone'; id: string }
  | { s: 'failed'; why: string };

export type PublishEvent =
  | { e: 'reset' }
  | { e: 'ask'; draft: string; version: string }
  | { e: 'no' }
  | { e: 'yes' }
  | { e: 'sent'; id: string; undoUntil: number }
  | { e: 'fail'; why: string }
  | { e: 'undo' }
  | { e: 'undone' }
  | { e: 'tick'; now: number }
  | { e: 'state'; state: string; undoUntil?: number | null };

export const PUBLISH_IDLE: PublishState = { s: 'idle' };

export function publishStep(st: PublishState, ev: PublishEvent): PublishState {
  switch (ev.e) {
    case 'reset':
      return PUBLISH_IDLE;
    case 'ask':
      return st.s === 'idle' || st.s === 'failed' || st.s === 'live' || st.s === 'undone' ? { s: 'confirming', draft: ev.draft, version: ev.version } : st;
    case 'no':
      return st.s === 'confirming' ? PUBLISH_IDLE : st;
    case 'yes':
      return st.s === 'confirming' ? { s: 'sending', draft: st.draft, version: st.version } : st;
    case 'sent':
      return st.s === 'sending' ? { s: 'pending', id: ev.id, undoUntil: ev.undoUntil } : st;
    case 'fail':
      return st.s === 'sending' || st.s === 'undoing' || st.s === 'confirming' ? { s: 'failed', why: ev.why } : st;
    case 'undo':
      return st.s === 'pending' ? { s: 'undoing', id: st.id } : st;
    case 'undone':
      return st.s === 'undoing' ? { s: 'undone', id: st.id } : st;
    case 'tick':
      return st.s === 'pending' && ev.now >= st.undoUntil ? { s: 'live', id: st.id } : st;
    case 'state':
      if (st.s !== 'pending' && st.s !== 'undoing') return st;
      if (ev.state === 'live') return { s: 'live', id: st.id };
      if (ev.state === 'undone') return { s: 'undone', id: st.id };
      if (st.s === 'pending' && typeof ev.undoUntil === 'number') return { ...st, undoUntil: ev.undoUntil };
      return st;
  }
}

export const canTakeBack = (st: PublishState, now: number): boolean => st.s === 'pending' && now < st.undoUntil;
export const canAskPublish = (st: PublishState): boolean => st.s === 'idle' || st.s === 'failed' || st.s === 'live' || st.s === 'undone';

export interface StatusLine {
  title: string;
  line: string;
  /** The local moment the notices go out, for the line's {time}. */
  until?: number;
  busy: boolean;
  undo: 'none' | 'on' | 'off';
  tone: 'live' | 'bad' | 'plain';
}

/** The status line's message keys; nothing while idle or confirming. */
export function statusLine(st: PublishState, now: number): StatusLine | null {
  switch (st.s) {
    case 'idle':
    case 'confirming':
      return null;
    case 'sending':
      return { title: 'tt.pub.sending', line: '', busy: true, undo: 'none', tone: 'plain' };
    case 'pending':
      return now < st.undoUntil
        ? { title: 'tt.pub.done', line: 'tt.pub.noticesAt', until: st.undoUntil, busy: false, undo: 'on', tone: 'live' }
        : { title: 'tt.pub.done', line: 'tt.pub.goingOut', busy: false, undo: 'off', tone: 'live' };
    case 'undoing':
      return { title: 'tt.pub.undoing', line: '', busy: true, undo: 'none', tone: 'plain' };
    case 'live':
      return { title: 'tt.pub.done', line: 'tt.pub.live', busy: false, undo: 'none', tone: 'live' };
    case 'undone':
      return { title: 'tt.pub.undone', line: 'tt.pub.undoneLine', busy: false, undo: 'none', tone: 'plain' };
    case 'failed':
      return { title: 'tt.pub.failed', line: st.why, busy: false, undo: 'none', tone: 'bad' };
  }
}
