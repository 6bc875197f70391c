// "Growing as a teacher": the record the course server keeps for one teacher (reflection notes, shared course designs,
// mentor reviews), read defensively, with the page's rules: which designs are listed, when a note is sent again,
// when a review may be asked for, and the built-in illustration design.
import { translate } from '../../i18n/lang';

export const PROMPTS = ['week', 'hardest', 'crit', 'next'] as const;
export type Prompt = (typeof PROMPTS)[number];

export interface Design {
  outcomes: { id: string; text: string; process: string }[];
  evidence: { id: string; title: string; kind: string; weight: number; outcomes: string[] }[];
  activities: { id: string; title: string; outcomes: string[]; methods?: string[] }[];
}

export interface Exemplar {
  slug: string;
  title: string;
  by: string;
  on: string;
  lang: string;
  mine: boolean;
  notes: Record<string, string>;
  design: Design;
  illustration?: boolean;
}

export type ReviewState = 'asked' | 'accepted' | 'declined' | 'given' | 'closed' | 'withdrawn';

export interface Review {
  id: string;
  you: 'teacher' | 'mentor';
  teacher: string;
  mentor: string;
  course: { slug: string; title: string };
  state: ReviewState;
  asked: string;
  ask: { focus: string; context: string };
  feedback: { works: string; questions: string; try: string; on: string } | null;
  meeting: string;
  reflection: string;
}

export interface GrowingRecord {
  notes: Record<string, Partial<Record<Prompt, { text: string; on: string }>>>;
  exemplars: Exemplar[];
  offer: boolean;
  mentors: { user: string; name: string }[];
  reviews: Review[];
}

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const list = (v: unknown): Rec[] => (Array.isArray(v) ? v.map(rec) : []);
const texts = (v: unknown) => (Array.isArray(v) ? v.map(str).filter(Boolean) : []);
const STATES: ReviewState[] = ['asked', 'accepted', 'declined', 'given', 'closed', 'withdrawn'];

function readDesign(v: unknown): Design {
  const d = rec(v);
  return {
    outcomes: list(d.outcomes).map((o) => ({ id: str(o.id), text: str(o.text), process: str(o.process) })),
    evidence: list(d.evidence).map((e) => ({ id: str(e.id), title: str(e.title), kind: str(e.kind), weight: Number(e.weight) || 0, outcomes: texts(e.outcomes) })),
    activities: list(d.activities).map((a) => ({ id: str(a.id), title: str(a.title), outcomes: texts(a.outcomes), methods: texts(a.methods) })),
  };
}

export function readGrowing(v: unknown): GrowingRecord {
  const r = rec(v);
  const notes: GrowingRecord['notes'] = {};
  for (const [course, byPrompt] of Object.entries(rec(r.notes))) {
    notes[course] = {};
    for (const p of PROMPTS) {
      const n = rec(rec(byPrompt)[p]);
      if (typeof n.text === 'string') notes[course]![p] = { text: n.text, on: str(n.on) };
    }
  }
  return {
    notes,
    exemplars: list(r.exemplars).map((e) => ({
      slug: str(e.slug),
      title: str(e.title),
      by: str(e.by),
      on: str(e.on),
      lang: str(e.lang),
      mine: e.mine === true,
      notes: Object.fromEntries(Object.entries(rec(e.notes)).map(([k, t]) => [k, str(t)])),
      design: readDesign(e.design),
    })),
    offer: r.offer === true,
    mentors: list(r.mentors).map((m) => ({ user: str(m.user), name: str(m.name) || str(m.user) })).filter((m) => m.user),
    reviews: list(r.reviews).map((x) => {
      const f = rec(x.feedback);
      return {
        id: str(x.id),
        you: x.you === 'mentor' ? ('mentor' as const) : ('teacher' as const),
        teacher: str(x.teacher),
        mentor: str(rec(x.mentor).name),
        course: { slug: str(rec(x.course).slug), title: str(rec(x.course).title) },
        state: STATES.includes(x.state as ReviewState) ? (x.state as ReviewState) : 'closed',
        asked: str(x.asked),
        ask: { focus: str(rec(x.ask).focus), context: str(rec(x.ask).context) },
        feedback: x.feedback && typeof x.feedback === 'object' ? { works: str(f.works), questions: str(f.questions), try: str(f.try), on: str(f.on) } : null,
        meeting: str(x.meeting),
        reflection: str(x.reflection),
      };
    }),
  };
}

/** Whether a note left in a box is sent: only when its trimmed text differs from the stored one. */
export const noteChanged = (typed: string, stored: string | undefined) => typed.trim() !== (stored ?? '').trim();

/** A "why" for sharing a design needs 20 characters after trimming. */
export const whyReady = (why: string) => why.trim().length >= 20;

/** A mentor's feedback can be sent when its three parts together hold 20 characters after trimming. */
export const feedbackReady = (f: { works: string; questions: string; try: string }) => (f.works.trim() + f.questions.trim() + f.try.trim()).length >= 20;

/** A new review may be asked for this course only while none of this teacher's is asked, accepted or given. */
export const mayAskReview = (reviews: Review[], slug: string) =>
  !reviews.some((r) => r.you === 'teacher' && r.course.slug === slug && (r.state === 'asked' || r.state === 'accepted' || r.state === 'given'));

/** The focus of a review request needs 10 characters after trimming. */
export const focusReady = (focus: string) => focus.trim().length >= 10;

/** The reviews the heading counts: asked, accepted or given. */
export const openReviews = (reviews: Review[]) => reviews.filter((r) => r.state === 'asked' || r.state === 'accepted' || r.state === 'given').length;

/** The built-in illustration of a course design, in the page's language; always listed last. */
export function illustration(lang: string): Exemplar {
  const t = (id: string) => translate(`gro.ill.${id}`);
  return {
    slug: '-illustration',
    title: t('title'),
    by: 'Kelm Studio',
    on: '2026-10-03',
    lang: lang === 'hi' ? 'hi' : 'en',
    mine: false,
    illustration: true,
    notes: { course: t('note.course'), CO2: t('note.CO2'), A2: t('note.A2'), T2: t('note.T2') },
    design: {
      outcomes: [
        { id: 'CO1', text: t('CO1'), process: 'analyse' },
        { id: 'CO2', text: t('CO2'), process: 'create' },
        { id: 'CO3', text: t('CO3'), process: 'evaluate' },
      ],
      evidence: [
        { id: 'A1', title: t('A1'), kind: 'studio project', weight: 50, outcomes: ['CO1', 'CO2'] },
        { id: 'A2', title: t('A2'), kind: 'crit', weight: 30, outcomes: ['CO3'] },
        { id: 'A3', title: t('A3'), kind: 'reflection', weight: 20, outcomes: ['CO3'] },
      ],
      activities: [
        { id: 'T1', title: t('T1'), outcomes: ['CO1'], methods: ['brief', 'prepare'] },
        { id: 'T2', title: t('T2'), outcomes: ['CO2'], methods: ['draft-early', 'crit'] },
        { id: 'T3', title: t('T3'), outcomes: ['CO3'], methods: ['reflect', 'self-assess'] },
      ],
    },
  };
}

/** The designs listed beside a course: every shared one except the teacher's own for it, then the illustration. */
export const listedExemplars = (r: GrowingRecord, slug: string, lang: string) => [...r.exemplars.filter((e) => !(e.mine && e.slug === slug)), illustration(lang)];
