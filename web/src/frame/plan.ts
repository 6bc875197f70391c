// The person's own plan on the server, and the day and time labels of dated things; shared by the Home desk, the
// Live page and the studio bar.
import { currentLocale, translate } from '../i18n/lang';
import { dayKey } from './day';
import { api } from './apiCore';

export interface Plan {
  text: string;
  /** The local day as year-month-day. */
  day: string;
  time: string;
}

export const DESK_CHANGED = 'kelm-desk-changed';

function deskChanged(): void {
  window.dispatchEvent(new CustomEvent(DESK_CHANGED));
}

export const planService = {
  /** Adds a plan and answers its id; the caller's key makes a retried send land once. */
  async add(plan: Plan, key?: string): Promise<string> {
    const body = { text: plan.text, due: plan.day, time: plan.time };
    const reply = await api<{ item?: { id?: unknown } } | null>('/v1/plan/add', key ? { method: 'POST', body, key } : { method: 'POST', body });
    deskChanged();
    return String(reply?.item?.id ?? '');
  },
  /** Removes a plan by its id (a desk item's id less "plan-"). */
  async remove(id: string): Promise<void> {
    await api('/v1/plan/remove', { method: 'POST', body: { id: id.replace(/^plan-/, '') } });
    deskChanged();
  },
};

const locale = () => currentLocale() || 'en-IN';

/** A day key moved by whole calendar days, through local dates so that a clock change never skips a day. */
export function addDays(day: string, n: number): string {
  const [y, m, d] = day.split('-').map(Number);
  return dayKey(new Date(y!, m! - 1, d! + n));
}

export function dayDate(day: string): Date {
  const [y, m, d] = day.split('-').map(Number);
  return new Date(y!, m! - 1, d!);
}

export function timeLabel(time: string): string {
  const [h, m] = time.split(':').map(Number);
  if (!Number.isFinite(h) || !Number.isFinite(m)) return time;
  return new Date(2000, 0, 1, h, m).toLocaleTimeString(locale(), { hour: 'numeric', minute: '2-digit' });
}

/** "Today", "Tomorrow" or a short weekday, day and month; with a time, ", " and the time. */
export function dayLabel(day: string, time: string, now: Date): string {
  const today = dayKey(now);
  const label =
    day === today
      ? translate('desk.today')
      : day === addDays(today, 1)
        ? translate('desk.tomorrow')
        : dayDate(day).toLocaleDateString(locale(), { weekday: 'short', day: 'numeric', month: 'short' });
  return time ? `${label}, ${timeLabel(time)}` : label;
}
