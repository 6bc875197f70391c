// How each kind of outbox item reaches the course server, and what the page is told once it has.
import { sliceCodePoints } from '../../platform/text';

type Rec = Record<string, unknown>;

export interface OutboxItem {
  id: string;
  to: string;
  toLabel?: string;
  text?: string;
  about?: string | null;
  at?: number;
  due: number;
  body?: unknown;
  tries?: number;
  step?: Rec;
  error?: string;
  next?: number;
  stopped?: true;
  state?: string;
  [member: string]: unknown;
}

/** One POST through the core's gateway; `key` becomes the request's idempotency key. */
export type Post = (path: string, body: unknown, key?: string) => Promise<unknown>;

export interface RouteCall {
  item: OutboxItem;
  step: Rec;
  addStep: (done: Rec) => void;
  post: Post;
}

export interface PageEvent {
  name: string;
  detail?: unknown;
}

interface Route {
  send(call: RouteCall): Promise<unknown>;
  after(item: OutboxItem, answer: unknown): PageEvent[];
}

export const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const asText = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const SLUG = /^[a-z0-9-]+$/;
const CRIT_DATE = /^[a-z0-9]{4,16}$/;
const PIN_OWNER = /^[A-Za-z0-9][A-Za-z0-9._-]{0,62}$/;
const PIN_ID = /^\d{8}-\d{6}-[0-9a-f]{4}$/;
const isCount = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v > 0;

/** A route's own refusal; " (400)" makes it stop the item, a bare text is retried. */
class Refused extends Error {
  constructor(text: string, final: boolean) {
    super(final ? `${text} (400)` : text);
  }
}

/** Joins path segments, each URI-component encoded: ids from items and answers are never trusted as path syntax. */
export function apiPath(...segments: (string | number)[]): string {
  return '/v1/' + segments.map((s) => encodeURIComponent(String(s))).join('/');
}

function courseOf(body: Rec, final: boolean): string {
  const course = asText(body.course);
  if (!SLUG.test(course)) throw new Refused('no course', final);
  return course;
}

function common(body: Rec): { course: string; text: string } {
  const course = courseOf(body, true);
  const text = asText(body.text).trim();
  if (!text) throw new Refused('nothing written', true);
  return { course, text };
}

const ABOUT_KINDS: Record<string, string> = { watch: 'lesson', lesson: 'lesson', brief: 'brief', make: 'brief', inbox: 'notice' };
const ABOUT_LABEL = 120;

/** The about record a request carries, or undefined when the screen's about has no label. */
export function requestAbout(about: unknown): { kind: string; label: string; link: string } | undefined {
  const a = rec(about);
  const label = typeof a.label === 'string' ? a.label.trim() : '';
  if (!label) return undefined;
  const kind = typeof a.kind === 'string' && Object.hasOwn(ABOUT_KINDS, a.kind) ? ABOUT_KINDS[a.kind]! : 'other';
  return { kind, label: sliceCodePoints(label, ABOUT_LABEL), link: '' };
}

const TITLE_MAX = 80;

/** A forum topic's title and text from what was written (already trimmed). */
export function forumSplit(text: string): { title: string; text: string } {
  const cut = text.indexOf('\n');
  const line = (cut < 0 ? text : text.slice(0, cut)).trim();
  if (line.length <= TITLE_MAX) {
    const rest = cut < 0 ? '' : text.slice(cut + 1).trim();
    return { title: line, text: rest || line };
  }
  const head = line.slice(0, TITLE_MAX - 1);
  const blank = head.lastIndexOf(' ');
  const title = blank >= 31 ? line.slice(0, blank) : sliceCodePoints(line, TITLE_MAX - 2);
  return { title: title.trimEnd() + '…', text };
}

function critDate(body: Rec): string {
  const date = asText(rec(body.crit).date);
  if (!CRIT_DATE.test(date)) throw new Refused('no crit', true);
  return date;
}

const barSent = (item: OutboxItem, answer: unknown): PageEvent[] => {
  const body = rec(item.body);
  return [
    { name: 'kelm-inbox' },
    { name: 'kelm-bar-sent', detail: { to: item.to, course: body.course, thing: body.thing ?? null, pin: body.pin ?? null, crit: body.crit ?? null, answer } },
  ];
};
const inboxOnly = (): PageEvent[] => [{ name: 'kelm-inbox' }];

const withAbout = (fields: Rec, about: unknown): Rec => {
  const made = requestAbout(about);
  return made ? { ...fields, about: made } : fields;
};

export const ROUTES: Record<string, Route> = {
  teachme: {
    async send({ item, post }) {
      const note = rec(rec(item.body).note);
      if (typeof note.id !== 'string' || typeof note.words !== 'string') throw new Refused('not a note', true);
      const { id, words, at, course, courseTitle, about, lesson } = note;
      return post(apiPath('teaching-notes'), { id, words, at, course, courseTitle, about, lesson });
    },
    after: () => [{ name: 'kelm-teachnotes' }],
  },
  teacher: {
    async send({ item, post }) {
      const body = rec(item.body);
      const { course, text } = common(body);
      const fields: Rec = { kind: 'message', audience: 'teachers', text };
      if (Array.isArray(body.teachers) && body.teachers.length > 0) fields.to = body.teachers;
      return post(apiPath('wire', course, 'things'), withAbout(fields, body.about), item.id);
    },
    after: barSent,
  },
  class: {
    async send({ item, post }) {
      const { course, text } = common(rec(item.body));
      return post(apiPath('courses', course, 'wall', 'notes'), { text }, item.id);
    },
    after: barSent,
  },
  forum: {
    async send({ item, post }) {
      const { course, text } = common(rec(item.body));
      return post(apiPath('courses', course, 'forum', 'topics'), forumSplit(text), item.id);
    },
    after: barSent,
  },
  reply: {
    async send({ item, post }) {
      const body = rec(item.body);
      const { course, text } = common(body);
      if (!isCount(body.thing)) throw new Refused('no thread', true);
      return post(apiPath('wire', course, 'thing', body.thing, 'reply'), withAbout({ text }, body.about), item.id);
    },
    after: barSent,
  },
  comment: {
    async send({ item, post }) {
      const body = rec(item.body);
      const { course, text } = common(body);
      const pin = rec(body.pin);
      const owner = asText(pin.owner);
      const pinCourse = asText(pin.course);
      const id = asText(pin.id);
      if (pinCourse !== course || !PIN_OWNER.test(owner) || !SLUG.test(pinCourse) || !PIN_ID.test(id)) throw new Refused('no pin-up', true);
      if (body.audience !== 'maker' && body.audience !== 'wall') throw new Refused('no audience', true);
      return post(apiPath('pins', owner, pinCourse, id, 'comments'), { text, to: body.audience }, item.id);
    },
    after: barSent,
  },
  crit: {
    async send({ item, post }) {
      const body = rec(item.body);
      const { course, text } = common(body);
      const date = critDate(body);
      const who = rec(body.crit).for;
      const fields: Rec = { action: 'ask', text };
      if (isCount(who)) fields.who = who;
      return post(apiPath('crit', course, date), fields, item.id);
    },
    after: barSent,
  },
  room: {
    async send({ item, post }) {
      const body = rec(item.body);
      const { course, text } = common(body);
      return post(apiPath('crit', course, critDate(body)), { action: 'say', text }, item.id);
    },
    after: barSent,
  },
  critnotes: {
    async send({ item, post }) {
      const body = rec(item.body);
      const course = courseOf(body, false);
      const date = asText(body.date);
      if (!CRIT_DATE.test(date)) throw new Refused('no crit', true);
      return post(apiPath('crit', course, date), { action: 'send-notes' }, item.id);
    },
    after: (item) => {
      const body = rec(item.body);
      return [{ name: 'kelm-inbox' }, { name: 'kelm-bar-sent', detail: { to: item.to, course: body.course, crit: body.date } }];
    },
  },
  announce: {
    // Two calls: making the notice, then sending it. The notice's number is kept as progress, so a retry after a
    // failed send does not make a second notice.
    async send({ item, step, addStep, post }) {
      const body = rec(item.body);
      const course = courseOf(body, false);
      let notice = Number(step.thing);
      if (!notice) {
        const made = await post(apiPath('wire', course, 'things'), { kind: 'notice', title: body.title, body: body.body ?? '', ai: false }, item.id);
        notice = Number(rec(made).id);
        if (!notice) throw new Error('the notice was not made');
        addStep({ thing: notice });
      }
      return post(apiPath('wire', course, 'thing', notice, 'send'), {}, `${item.id}:send`);
    },
    after: inboxOnly,
  },
  coteach: {
    async send({ item, post }) {
      const body = rec(item.body);
      const course = courseOf(body, false);
      const fields: Rec = { kind: 'message', audience: 'coteachers', text: asText(body.text) };
      const about = typeof item.about === 'string' ? item.about : '';
      if (about) fields.about = { kind: 'other', label: sliceCodePoints(about, ABOUT_LABEL), link: '' };
      return post(apiPath('wire', course, 'things'), fields, item.id);
    },
    after: inboxOnly,
  },
  returnall: {
    async send({ item, post }) {
      const body = rec(item.body);
      const course = courseOf(body, false);
      // Only a positive whole number names a brief; anything else would put its text into the path.
      const brief = typeof body.brief === 'string' && /^\d+$/.test(body.brief) ? Number(body.brief) : body.brief;
      if (!isCount(brief)) throw new Refused('no brief', true);
      const fields = { kind: body.kind === 'jurynote' ? 'jurynote' : 'feedback', handins: Array.isArray(body.handins) ? body.handins : [] };
      return post(apiPath('wire', course, 'thing', brief, 'return-all'), fields, item.id);
    },
    after: (item) => {
      const body = rec(item.body);
      return [{ name: 'kelm-inbox' }, { name: 'kelm-held', detail: { slug: body.course, brief: Number(body.brief) } }];
    },
  },
};

export function hasOutboxRoute(to: string): boolean {
  return Object.hasOwn(ROUTES, to);
}
