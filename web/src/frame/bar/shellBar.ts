// The page's one studio bar, wired to the core, the outbox sender, the online state and the catalogue.
import { askConsentGate, askCourse, askErrorWords, courseAssistants, stopAsk } from '../ask';
import { currentLanguage, currentLocale, LANGUAGES, translate } from '../../i18n/lang';
import { api, isOnline, noteNetworkError } from '../apiCore';
import { qoviMoments } from '../core/qovi';
import { record_help_fact } from '../aihelp';
import { onPersonReset } from '../kit3';
import {
  hasOutboxRoute,
  newOutboxItem,
  onOutboxSent,
  onOutboxStopped,
  outboxItems,
  putInOutbox,
  takeFromOutbox,
  newOutboxId,
} from '../outbox';
import { createBar, type PlanService } from './model';
import { feelingsIn } from '../safeguards';
import { askPanel } from '../panelAsk';
import { readPlainDate } from '../plainDate';
import { dayLabel as deskDayLabel, planService as sharedPlans } from '../plan';
import { dayKey } from '../day';
import { markBusy, markIdle } from '../pageHelpers';

/** The bar's day label takes the start of a local day in milliseconds. */
export function dayLabel(day: number, time: string, now: number): string {
  return deskDayLabel(dayKey(day), time, new Date(now));
}

const planService: PlanService = {
  read: readPlainDate,
  add: (plan, key) => sharedPlans.add({ text: plan.text, day: dayKey(plan.day), time: plan.time }, key),
  remove: (id) => sharedPlans.remove(id),
  dayLabel,
};

export const studioBar = createBar({
  api: (path, options) => api(path, options),
  qoviMoments,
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
  feelings: feelingsIn,
  recordFact: (stage, kind, course, extras) => record_help_fact(stage, kind, course, extras),
  emit: (name, detail) => window.dispatchEvent(detail === undefined ? new Event(name) : new CustomEvent(name, { detail })),
  storage: () => (typeof localStorage === 'undefined' ? null : localStorage),
  uuid: newOutboxId,
  now: () => Date.now(),
  plan: planService,
  ask: (slug, question, onEvent) => askCourse(slug, question, (e) => onEvent({ ...e })),
  askStop: () => void stopAsk(),
  askPanel,
  consentGate: askConsentGate,
  assistants: async (slug) => (await courseAssistants(slug)).assistants,
  askErrorWords,
  busy: (slug) => (slug ? markBusy('ask', slug) : markIdle('ask')),
});

// Sign-out resets the bar before the core forgets the person.
onPersonReset(() => studioBar.ops.reset());
