// The Live page's reading of dated items and pin-ups: the state of an event now, and the server paths of a pin.
import { dayKey } from '../../frame/day';

export type EventState = 'later' | 'soon' | 'now' | 'ended' | 'day';
export const LIVE_KINDS = ['crit', 'pinup', 'jury', 'session', 'charrette'];
const LENGTH_MIN: Record<string, number> = { crit: 180, pinup: 120, jury: 180, session: 120 };

/** Where a dated item stands at `now`: later, soon (its last hour before), now (for its kind's length), or ended. */
export function eventState(item: { date: string; time: string; kind: string }, now: Date): EventState {
  if (!item.time) {
    const today = dayKey(now);
    return item.date < today ? 'ended' : item.date === today ? 'day' : 'later';
  }
  const [y, mo, d] = item.date.split('-').map(Number);
  const [h, mi] = item.time.split(':').map(Number);
  const start = new Date(y!, mo! - 1, d!, h, mi).getTime();
  const t = now.getTime();
  if (t < start - 3_600_000) return 'later';
  if (t < start) return 'soon';
  const length = LENGTH_MIN[item.kind];
  return length !== undefined && t < start + length * 60_000 ? 'now' : 'ended';
}

/** A pin's server path; each part, the owner too, is one encoded path segment, as the sender writes it. */
export function pinPath(pin: { owner: string; course: string; id: string | number }, picture = false): string {
  const path = `/v1/pins/${encodeURIComponent(pin.owner)}/${encodeURIComponent(pin.course)}/${encodeURIComponent(String(pin.id))}`;
  return picture ? `${path}/picture` : path;
}
