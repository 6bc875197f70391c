// How a planned notice reads, through the catalogue.
import { translate } from '../../../i18n/lang';
import { thisPlatform, type Platform } from '../../../frame/platformName';
import { clock12, type Planned } from './plan';

const join = (...parts: (string | undefined)[]) => parts.filter((p) => p).join(' · ');

function dayKey(d: Date): string {
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

export function whenText(date: string | undefined, time: string | undefined, now: number): string {
  const today = new Date(now);
  const tomorrow = new Date(now);
  tomorrow.setDate(today.getDate() + 1);
  const timed = /^\d{1,2}:\d{2}$/.test(time ?? '');
  let day: string;
  if (date === dayKey(today)) day = translate('desk.today');
  else if (date === dayKey(tomorrow)) day = translate('desk.tomorrow');
  else {
    const [y, m, d] = (date ?? '').split('-').map(Number);
    const v = new Date(y ?? 0, (m ?? 1) - 1, d ?? 1);
    const f = (o: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat('en-IN', o).format(v);
    day = [f({ weekday: 'short' }), f({ day: 'numeric' }), f({ month: 'short' })].join(' ');
  }
  return timed ? `${day}, ${clock12(time)}` : day;
}

// A body whose course is empty drops the join's leading mark rather than starting with it.
const trimJoin = (text: string) => text.replace(/^\s*·\s*/, '');

export function noticeWords(n: Planned, now: number): { title: string; body: string } {
  const s = n.say;
  switch (s.what) {
    case 'live-soon':
      return { title: s.title ?? '', body: trimJoin(translate('sys11.bSoon', { course: s.course, time: clock12(s.time) })) };
    case 'live-now':
      return { title: s.title ?? '', body: trimJoin(translate('sys11.bNow', { course: s.course })) };
    case 'due':
      return { title: translate('sys11.tDue', { title: s.title }), body: join(s.course, translate('sys11.when', { when: whenText(s.date, s.time, now) })) };
    case 'brief':
      return { title: s.title ?? '', body: trimJoin(translate('sys11.bBrief', { course: s.course })) };
    case 'inbox':
      return { title: translate('sys11.tInbox'), body: join(s.kindName, s.course) };
    case 'inbox-many':
      return { title: translate('sys11.tMany', { n: s.n }), body: translate('sys11.bMany') };
  }
}

export const buttonLabel = (b: 'join' | 'brief') => translate(b === 'join' ? 'sys11.join' : 'sys11.openBrief');

export { thisPlatform, type Platform };

/** The words that name this computer's own notification settings for "off". */
export function notificationsOffKey(p: Platform = thisPlatform()): string {
  return p === 'mac' ? 'sys11.nOffMac' : p === 'windows' ? 'sys11.nOff' : 'sys11.nOffLinux';
}
