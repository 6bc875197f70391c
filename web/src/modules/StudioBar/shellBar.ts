// The page's one studio bar, wired to the core, the outbox sender, the online state and the catalogue.
import { channel, invoke } from '../../platform';
import { currentLanguage, currentLocale, LANGUAGES, translate } from '../../i18n/lang';
import { isOnline, noteNetworkError } from '../../frame/apiCore';
import { record_help_fact } from '../../frame/aihelp';
import { onPersonReset } from '../../frame/kit3';
import {
  hasOutboxRoute,
  newOutboxItem,
  onOutboxSent,
  onOutboxStopped,
  outboxItems,
  putInOutbox,
  takeFromOutbox,
  newOutboxId,
} from '../../frame/outbox';
import { createBar, type PlanService } from './model';
import { feelingsCheck } from './feelings';
import { readPlainDate } from '../../frame/plainDate';

const pad = (n: number) => String(n).padStart(2, '0');

function timeLabel(time: string): string {
  const [h, m] = time.split(':').map(Number);
  const d = new Date(2000, 0, 1, h, m);
  return d.toLocaleTimeString(currentLocale(), { hour: 'numeric', minute: '2-digit' });
}

/** "Today", "Tomorrow" or a short weekday, day and month; with a time, ", " and the time. */
export function dayLabel(day: number, time: string, now: number): string {
  const start = new Date(now);
  start.setHours(0, 0, 0, 0);
  const days = Math.round((day - start.getTime()) / 86_400_000);
  const label =
    days === 0
      ? translate('desk.today')
      : days === 1
        ? translate('desk.tomorrow')
        : new Date(day).toLocaleDateString(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short' });
  return time ? `${label}, ${timeLabel(time)}` : label;
}

const planService: PlanService = {
  read: readPlainDate,
  async add(plan, key) {
    const d = new Date(plan.day);
    const due = `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
    const answer = (await invoke('gateway', { path: '/v1/plan/add', method: 'POST', body: { text: plan.text, due, time: plan.time }, key })) as {
      item?: { id?: unknown };
    } | null;
    window.dispatchEvent(new Event('kelm-desk-changed'));
    return String(answer?.item?.id ?? '');
  },
  async remove(id) {
    await invoke('gateway', { path: '/v1/plan/remove', method: 'POST', body: { id: id.replace(/^plan-/, '') } });
    window.dispatchEvent(new Event('kelm-desk-changed'));
  },
  dayLabel,
};

/** The courses with an answer running in the background, for the "Working in the background" line. */
export const busyCourses = new Set<string>();

export const studioBar = createBar({
  invoke: (name, args) => invoke(name, args ?? {}),
  t: translate,
  language: () => {
    const id = currentLanguage();
    return { id, english: LANGUAGES.find((l) => l.id === id)?.english ?? 'English' };
  },
  listJoin: (names) => {
    try {
      return new Intl.ListFormat(currentLocale(), { type: 'conjunction' }).format(names);
    } catch {
      return names.join(', ');
    }
  },
  outbox: { newOutboxItem, putInOutbox, takeFromOutbox, outboxItems, onOutboxSent, onOutboxStopped, hasOutboxRoute },
  online: isOnline,
  noteOffline: noteNetworkError,
  feelings: feelingsCheck,
  recordFact: (stage, kind, course, extras) => record_help_fact(stage, kind, course, extras),
  emit: (name, detail) => window.dispatchEvent(detail === undefined ? new Event(name) : new CustomEvent(name, { detail })),
  storage: () => (typeof localStorage === 'undefined' ? null : localStorage),
  uuid: newOutboxId,
  now: () => Date.now(),
  plan: planService,
  ask: async (slug, question, onEvent) => {
    const ch = channel<Record<string, unknown>>();
    ch.onmessage = (e) => onEvent(e);
    await invoke('ask', { slug, question, onEvent: ch, lane: 'main' });
  },
  askStop: () => void invoke('ask_stop', { lane: 'main' }).catch(() => {}),
  consent: {
    read: async () => {
      const lang = currentLanguage();
      const path = lang === 'en' ? '/v1/consent' : `/v1/consent?lang=${encodeURIComponent(lang)}`;
      const got = (await invoke('gateway', { path })) as Record<string, unknown>;
      return { ask: String(got?.ask ?? ''), askWords: String(got?.askWords ?? ''), page: String(got?.page ?? '') };
    },
  },
  busy: (slug) => {
    if (slug) busyCourses.add(slug);
    else busyCourses.clear();
  },
});

// Sign-out resets the bar before the core forgets the person.
onPersonReset(() => studioBar.ops.reset());
