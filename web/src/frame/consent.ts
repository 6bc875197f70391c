// The person's consents as the course server keeps them: the words shown with their fingerprint, the state the pages
// read, the answers sent back and the record grouped into current choices.
import { api, errorText } from './apiCore';
import { currentLanguage } from '../i18n/lang';

export interface ConsentWords {
  lang: string;
  purpose: string;
  title: string;
  lead: string;
  items: [string, string][];
  facts: [string, string][];
  body: string;
  never: string;
  check: string;
  fp: string;
}

export interface AnswerRecord {
  id: number;
  purpose: string;
  courseId: number | null;
  course: string | null;
  request: string | null;
  about: string | null;
  askedBy: string | null;
  answer: string;
  words: ConsentWords | null;
  fp: string;
  how: string;
  at: number;
  atIso: string;
}

export interface ConsentCourse {
  id: number;
  slug: string;
  title: string;
  aiReading: 'yes' | 'no' | null;
  words: ConsentWords | null;
}

export interface ConsentRequest {
  request: string;
  words: ConsentWords | null;
  answers: string[];
}

export interface ConsentState {
  joined: boolean;
  join: ConsentWords | null;
  page: string;
  ask: string | null;
  askWords: ConsentWords | null;
  waiting: number;
  mine: AnswerRecord[];
  courses: ConsentCourse[];
  requests: ConsentRequest[];
}

export const PURPOSES = [
  'join',
  'ask-abroad',
  'ai-reading',
  'show-work',
  'crit-example',
  'tool',
  'tool-out',
  'proof-evidence',
  'proof-witness',
  'proof-signature',
  'lti-link',
  'unit-administration',
] as const;
export const ANSWERS = ['yes', 'yesn', 'no', 'wd'] as const;
export const PLACES = ['showcase', 'course', 'talk'] as const;
export const DURATIONS = ['withdrawn', 'term', 'year'] as const;
const BY_ABOUT = new Set(['tool', 'tool-out', 'lti-link', 'unit-administration']);

export const isYes = (answer: string | null | undefined): boolean => answer === 'yes' || answer === 'yesn';

const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const str = (v: unknown, d = ''): string => (typeof v === 'string' ? v : d);
const strOrNull = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const num = (v: unknown, d = 0): number => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const pairs = (v: unknown): [string, string][] =>
  (Array.isArray(v) ? v : []).filter((p): p is [string, string] => Array.isArray(p) && typeof p[0] === 'string' && typeof p[1] === 'string').map(([a, b]) => [a, b]);

export function readWords(v: unknown): ConsentWords | null {
  const w = rec(v);
  if (typeof w.fp !== 'string') return null;
  return {
    lang: str(w.lang, 'en'),
    purpose: str(w.purpose),
    title: str(w.title),
    lead: str(w.lead),
    items: pairs(w.items),
    facts: pairs(w.facts),
    body: str(w.body),
    never: str(w.never),
    check: str(w.check),
    fp: w.fp,
  };
}

function readRecord(v: unknown): AnswerRecord | null {
  const r = rec(v);
  if (typeof r.purpose !== 'string' || typeof r.answer !== 'string') return null;
  return {
    id: num(r.id),
    purpose: r.purpose,
    courseId: typeof r.courseId === 'number' ? r.courseId : null,
    course: strOrNull(r.course),
    request: strOrNull(r.request),
    about: strOrNull(r.about),
    askedBy: strOrNull(r.askedBy),
    answer: r.answer,
    words: readWords(r.words),
    fp: str(r.fp),
    how: str(r.how),
    at: num(r.at),
    atIso: str(r.atIso),
  };
}

export function readConsentState(v: unknown): ConsentState {
  const s = rec(v);
  const list = (x: unknown) => (Array.isArray(x) ? x : []);
  return {
    joined: s.joined === true,
    join: readWords(s.join),
    page: str(s.page),
    ask: strOrNull(s.ask),
    askWords: readWords(s.askWords),
    waiting: num(s.waiting),
    mine: list(s.mine)
      .map(readRecord)
      .filter((r): r is AnswerRecord => r !== null && r.purpose !== 'field-trial'),
    courses: list(s.courses).map((c) => {
      const r = rec(c);
      const ai = r.aiReading;
      return { id: num(r.id), slug: str(r.slug), title: str(r.title), aiReading: ai === 'yes' || ai === 'no' ? ai : null, words: readWords(r.words) };
    }),
    requests: list(s.requests).map((q) => {
      const r = rec(q);
      return { request: str(r.request), words: readWords(r.words), answers: list(r.answers).filter((a): a is string => typeof a === 'string') };
    }),
  };
}

/** The path with the page's language as a query, when the page is not in English. */
export function withPageLanguage(path: string, lang: string = currentLanguage()): string {
  if (lang === 'en') return path;
  return `${path}${path.includes('?') ? '&' : '?'}lang=${lang}`;
}

/** The words of a failed consent call, as the page's error line says them. */
export function consentErrorWords(error: unknown): string {
  return errorText(error, { signedOut: 'ask.signedOut' });
}

export async function loadConsentState(): Promise<ConsentState> {
  return readConsentState(await api(withPageLanguage('/v1/consent')));
}

export interface ConsentAnswer {
  purpose: string;
  answer: string;
  fp: string;
  course?: string;
  request?: string;
}

export async function sendConsent(a: ConsentAnswer): Promise<ConsentState> {
  const body: Record<string, unknown> = { purpose: a.purpose, answer: a.answer, fp: a.fp };
  if (a.purpose === 'ai-reading' && a.course) body.course = a.course;
  if (a.request) body.request = a.request;
  const reply = rec(await api(withPageLanguage('/v1/consent'), { method: 'POST', body }));
  return readConsentState(reply.state);
}

export interface Choice {
  key: string;
  purpose: string;
  course: string | null;
  about: string | null;
  current: AnswerRecord;
  history: AnswerRecord[];
}

/** The person's choices now: one per purpose, course, request (and tool or link), the first record being current. */
export function currentChoices(state: ConsentState): Choice[] {
  const groups = new Map<string, Choice>();
  for (const r of state.mine) {
    const key = [r.purpose, r.courseId ?? '', r.request ?? '', BY_ABOUT.has(r.purpose) ? (r.about ?? '') : ''].join('|');
    const g = groups.get(key);
    if (g) {
      if (g.history.length < 20) g.history.push(r);
    } else groups.set(key, { key, purpose: r.purpose, course: r.course, about: r.about, current: r, history: [r] });
  }
  for (const c of state.courses) {
    if (c.aiReading === null) continue;
    const key = ['ai-reading', c.id, '', ''].join('|');
    if (groups.has(key)) continue;
    const r: AnswerRecord = {
      id: 0,
      purpose: 'ai-reading',
      courseId: c.id,
      course: c.title || c.slug,
      request: null,
      about: null,
      askedBy: null,
      answer: c.aiReading,
      words: c.words,
      fp: c.words?.fp ?? '',
      how: '',
      at: 0,
      atIso: '',
    };
    groups.set(key, { key, purpose: 'ai-reading', course: r.course, about: null, current: r, history: [r] });
  }
  return [...groups.values()];
}

/** Joining words are shown beside the built-in draft when the page reads Tamil or Telugu and the words are English. */
export function joinInTwoColumns(words: ConsentWords | null, lang: string = currentLanguage()): boolean {
  return !!words && (lang === 'ta' || lang === 'te') && words.lang === 'en' && words.purpose === 'join';
}

interface DraftJoin {
  title: string;
  lead: string;
  items: [string, string][];
  never: string;
  check: string;
  counts: string;
  draft: string;
}

/** The only consent words the page carries itself: a reading draft of the joining words. */
export const JOIN_DRAFTS: Record<'en' | 'ta' | 'te', DraftJoin> = {
  en: {
    title: 'Joining the courses',
    lead: 'To take part in the courses, the server keeps your account, your course work and what you send in it.',
    items: [
      ['Your work', 'What you make and hand in stays in your courses and is seen by your teachers.'],
      ['Your account', 'Your name and email are used to sign you in and to show who made what.'],
    ],
    never: 'Your work is never sold and never used to advertise to you.',
    check: 'I have read this and agree to join.',
    counts: 'The words that count (the words you agree to)',
    draft: 'Draft translation, for reading only',
  },
  ta: {
    title: 'பாடங்களில் சேருதல்',
    lead: 'பாடங்களில் பங்கேற்க, சர்வர் உங்கள் கணக்கையும் உங்கள் பாட வேலையையும் அதில் நீங்கள் அனுப்புவதையும் வைத்திருக்கும்.',
    items: [
      ['உங்கள் வேலை', 'நீங்கள் செய்து ஒப்படைப்பது உங்கள் பாடங்களிலேயே இருக்கும்; உங்கள் ஆசிரியர்கள் அதைப் பார்ப்பார்கள்.'],
      ['உங்கள் கணக்கு', 'உங்கள் பெயரும் மின்னஞ்சலும் உங்களை உள்நுழைக்கவும், யார் எதைச் செய்தார் என்று காட்டவும் பயன்படும்.'],
    ],
    never: 'உங்கள் வேலை ஒருபோதும் விற்கப்படாது; உங்களுக்கு விளம்பரம் செய்யப் பயன்படுத்தப்படாது.',
    check: 'இதைப் படித்தேன்; சேர ஒப்புக்கொள்கிறேன்.',
    counts: 'செல்லுபடியாகும் சொற்கள் (நீங்கள் ஒப்புக்கொள்ளும் சொற்கள்)',
    draft: 'வரைவு மொழிபெயர்ப்பு, படிப்பதற்கு மட்டும்',
  },
  te: {
    title: 'కోర్సుల్లో చేరడం',
    lead: 'కోర్సుల్లో పాల్గొనడానికి, సర్వర్ మీ ఖాతాను, మీ కోర్సు పనిని, అందులో మీరు పంపేదాన్ని ఉంచుతుంది.',
    items: [
      ['మీ పని', 'మీరు చేసి సమర్పించేది మీ కోర్సుల్లోనే ఉంటుంది; మీ ఉపాధ్యాయులు దాన్ని చూస్తారు.'],
      ['మీ ఖాతా', 'మీ పేరు, ఈమెయిల్ మిమ్మల్ని సైన్ ఇన్ చేయడానికి, ఎవరు ఏమి చేశారో చూపడానికి వాడతారు.'],
    ],
    never: 'మీ పని ఎప్పుడూ అమ్మబడదు; మీకు ప్రకటనల కోసం వాడబడదు.',
    check: 'నేను ఇది చదివాను; చేరడానికి అంగీకరిస్తున్నాను.',
    counts: 'చెల్లే పదాలు (మీరు అంగీకరించే పదాలు)',
    draft: 'చిత్తు అనువాదం, చదవడానికి మాత్రమే',
  },
};
