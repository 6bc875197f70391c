// A teacher's consent requests on a hand-in (to show it, or a crit of it as an example) and a course's field trials:
// what the hand-in's consent record says, what may still be asked, what a request and a trial send, and how their
// answers are read. Every path carries the page's language.
import { api, ApiError, errorText, type CodeTable } from '../../frame/apiCore';
import { DURATIONS, PLACES, withPageLanguage } from '../../frame/consent';
import { apiPath } from '../../frame/outbox';
import { list, rec, str, type Thing } from '../../frame/wire/thing';

export type Place = (typeof PLACES)[number];
export type Duration = (typeof DURATIONS)[number];
export type AskPurpose = 'show-work' | 'crit-example';

/** The failures of this family and the words that say them; an answer the page cannot read is one of them. */
export const CONSENT_ASK_CODES: CodeTable = { 'bad-answer': 'cs.e.badAnswer', '409': 'cs.e.askedOnce' };
export const consentAskError = (e: unknown): string => errorText(e, { signedOut: 'ask.signedOut', codes: CONSENT_ASK_CODES });
const badAnswer = () => new ApiError({ kind: 'other', code: 'bad-answer', message: 'bad-answer' });

export interface RequestAnswer {
  name: string;
  answer: string;
}

export interface MadeRequest {
  thing: string;
  purpose: string;
  place: string;
  answers: RequestAnswer[];
}

export interface HandinConsent {
  /** False when someone who made the hand-in has not agreed to AI reading. */
  aiReading: boolean;
  requests: MadeRequest[];
}

const idText = (v: unknown): string => (typeof v === 'number' && Number.isFinite(v) ? String(v) : typeof v === 'string' ? v : '');

/** The hand-in's consent record as its page gives it; null when the page gives none. */
export function readHandinConsent(v: unknown): HandinConsent | null {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
  const c = rec(v);
  return {
    aiReading: c.aiReading !== false,
    requests: list(c.requests)
      .filter((r) => idText(r.thing) !== '' && typeof r.purpose === 'string')
      .map((r) => ({
        thing: idText(r.thing),
        purpose: str(r.purpose),
        place: str(r.place),
        answers: list(r.answers)
          .filter((a) => typeof a.name === 'string')
          .map((a) => ({ name: str(a.name), answer: str(a.answer) })),
      })),
  };
}

export interface Askable {
  thing: string;
  purpose: AskPurpose;
  /** For a crit: its kind's name and who wrote it. */
  kind: string;
  who: string;
}

const CRIT_KINDS = new Set(['feedback', 'jurynote', 'crit']);

/** What may still be asked on the hand-in: the hand-in itself, then each crit of it, each only once. */
export function askables(thing: Thing, consent: HandinConsent): Askable[] {
  const asked = (id: string, purpose: AskPurpose) => consent.requests.some((r) => r.thing === id && r.purpose === purpose);
  const out: Askable[] = [];
  const self = idText(thing.id);
  if (!asked(self, 'show-work')) out.push({ thing: self, purpose: 'show-work', kind: '', who: '' });
  for (const c of thing.children) {
    const id = idText(c.id);
    if (!id || !CRIT_KINDS.has(str(c.kind)) || asked(id, 'crit-example')) continue;
    out.push({ thing: id, purpose: 'crit-example', kind: str(c.kindName) || str(c.kind), who: str(c.by) });
  }
  return out;
}

export interface RequestForm {
  place: Place;
  until: Duration;
}

export const newRequestForm = (): RequestForm => ({ place: 'course', until: 'withdrawn' });

export async function sendConsentRequest(slug: string, ask: Askable, form: RequestForm): Promise<void> {
  await api(withPageLanguage(apiPath('wire', slug, 'thing', ask.thing, 'consent-request')), {
    method: 'POST',
    body: { purpose: ask.purpose, place: form.place, until: form.until },
  });
}

export interface FieldTrial {
  prototype: string;
  date: string;
  place: string;
  forms: number;
  keptBy: string;
  file: string;
  safety: string;
  ethics: string;
}

/** The form keeps what was typed; forms is typed as text and sent as a number. */
export type TrialForm = Omit<FieldTrial, 'forms'> & { forms: string };

export const newTrialForm = (): TrialForm => ({ prototype: '', date: '', place: '', forms: '', keptBy: '', file: '', safety: '', ethics: '' });

/** The number of signed forms: 0 when it is not a number. */
export function formsCount(text: string): number {
  const n = Number(text.trim());
  return text.trim() !== '' && Number.isFinite(n) ? n : 0;
}

export const canRecord = (f: TrialForm): boolean =>
  f.prototype.trim() !== '' && f.date.trim() !== '' && formsCount(f.forms) !== 0 && f.keptBy.trim() !== '';

export function trialBody(f: TrialForm): FieldTrial {
  return {
    prototype: f.prototype.trim(),
    date: f.date.trim(),
    place: f.place.trim(),
    forms: formsCount(f.forms),
    keptBy: f.keptBy.trim(),
    file: f.file.trim(),
    safety: f.safety.trim(),
    ethics: f.ethics.trim(),
  };
}

/** The trials of an answer; an answer without a list of them cannot be read, and says so. */
export function readTrials(answer: unknown): FieldTrial[] {
  const trials = rec(answer).trials;
  if (!Array.isArray(trials)) throw badAnswer();
  return trials
    .filter((t) => t && typeof t === 'object' && !Array.isArray(t))
    .map((t) => {
      const r = rec(t);
      return {
        prototype: str(r.prototype),
        date: str(r.date),
        place: str(r.place),
        forms: typeof r.forms === 'number' && Number.isFinite(r.forms) ? r.forms : formsCount(str(r.forms)),
        keptBy: str(r.keptBy),
        file: str(r.file),
        safety: str(r.safety),
        ethics: str(r.ethics),
      };
    });
}

const trialsPath = (slug: string) => withPageLanguage(apiPath('wire', slug, 'field-trials'));

export const loadTrials = async (slug: string): Promise<FieldTrial[]> => readTrials(await api(trialsPath(slug)));

export const recordTrial = async (slug: string, form: TrialForm): Promise<FieldTrial[]> =>
  readTrials(await api(trialsPath(slug), { method: 'POST', body: { ...trialBody(form) } }));
