// The dock items the shell page itself knows: the lecture left in a lesson room, and the live item of the desk.
import { translate } from '../../i18n/lang';
import { go } from '../../frame/nav';
import { dayKey } from '../../frame/day';
import { openRoom } from '../../frame/room';
import { byWhen, eventState, itemColour, kindLabel, LIVE_KINDS, openCritRoom, soonLive, timeLabel, type ComingItem } from '../../frame/desk';
import { leftLecture, type LeftLecture } from '../../frame/bar/pageContext';
import type { Dock } from '../../frame/bar/dock';

/** The lecture left in a lesson room, as the "watch" chip: playing opens the class again where it was left, or at
 * the second asked for; moving the slider only moves where it will start. */
export function watchDock(l: LeftLecture, courseTitle: (slug: string) => string): Dock {
  return {
    watch: { slug: l.slug, title: l.title || courseTitle(l.slug), sub: courseTitle(l.slug), t: l.t, d: l.d ?? undefined, address: l.url, opens: true, playing: false },
    open: () => openRoom(l.slug, l.url),
    play: () => openRoom(l.slug, l.url, l.t),
    at: (seconds) => openRoom(l.slug, l.url, seconds),
    seek: (seconds) => leftLecture.set({ lecture: { ...l, t: Math.max(0, Math.min(seconds, l.d ?? seconds)) } }),
  };
}

/** The "live" chip: the first live item on now or within the hour, with the other live items of today. A crit or
 * pin-up opens its crit room; anything else opens Live. */
export function liveDock(coming: ComingItem[], now: Date): Dock | null {
  const first = soonLive(coming, now)[0];
  if (!first) return null;
  const today = dayKey(now);
  const others = coming
    .filter((i) => i.id !== first.id && i.date === today && LIVE_KINDS.includes(i.kind) && eventState(i, now) !== 'ended')
    .sort(byWhen)
    .map((i) => ({ key: i.id, title: i.title, when: i.time ? timeLabel(i.time) : translate('hd.allDay') }));
  const crit = first.kind === 'crit' || first.kind === 'pinup';
  return {
    live: {
      course: first.course,
      title: first.title,
      sub: [kindLabel(first), first.courseTitle || first.course].filter(Boolean).join(' · '),
      hue: itemColour(first),
      now: eventState(first, now) === 'now',
      when: first.time ? timeLabel(first.time) : translate('hd.allDay'),
      others,
      charrette: false,
    },
    open: () => (crit ? openCritRoom(first) : go({ kind: 'place', id: 'live' })),
  };
}
