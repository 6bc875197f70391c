// The studio bar's crit line: the first live crit or pin-up on now or soon is polled at the dock's pace, and its
// state becomes the live chip's line (with the running order for the peek); other items keep the desk's words.
import { useMemo } from 'react';
import { translate } from '../../i18n/lang';
import type { CritLine, DockCrit } from '../../frame/bar/critLine';
import { critAddress, critTiming, dockLine, roomState, type CritState } from './rules';
import type { SessionView } from './session';
import { useCritSession } from './useCritSession';

export { withCritLine, type CritLine, type DockCrit } from '../../frame/bar/critLine';

/** The crit line for a state at a moment, or null when there is none (later, or no live room). */
export function critLine(item: DockCrit, view: SessionView | null, now: Date): CritLine | null {
  if (!view || view.gone) return null;
  const room = roomState({ live: true, reconnecting: view.reconnecting, state: view.state, nowSec: Math.floor(now.getTime() / 1000), timing: critTiming(item, now) });
  const line = dockLine(room, view.state);
  if (!line) return null;
  return { text: translate(line.key, line.n !== undefined ? { n: line.n } : undefined), live: line.live, order: orderOf(view.state) };
}

function orderOf(s: CritState | null): CritLine['order'] {
  return (s?.order ?? [])
    .filter((o) => o.now || o.done || o.me)
    .map((o) => ({ key: String(o.id), name: o.name, state: o.now ? ('now' as const) : o.done ? ('done' as const) : ('you' as const) }));
}

/** Follows the crit of `item` at the dock's pace while it is given; answers its line. */
export function useCritLine(item: DockCrit | null, now: Date): CritLine | null {
  const crit = item && (item.kind === 'crit' || item.kind === 'pinup') ? item : null;
  const address = crit ? critAddress(crit.course, String(crit.id)) : null;
  const { view } = useCritSession(address, 'dock');
  const [course, id, date, time, kind] = crit ? [crit.course, String(crit.id), crit.date, crit.time, crit.kind] : [];
  // One object per change, so the bar's context is set again only when the line changes.
  return useMemo(
    () => (course && id ? critLine({ course, id, date: date ?? '', time: time ?? '', kind: kind ?? 'crit' }, view, now) : null),
    [course, id, date, time, kind, view, now],
  );
}
