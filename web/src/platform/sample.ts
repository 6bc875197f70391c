// The made-up unit that View as shows. Answers have the shapes of the server's answers for the same paths.
import type { ViewAsRole } from './guard';

export const SAMPLE_DOMAIN = 'example.org';
const SCHOOL = 'sample-school';

interface Person {
  name: string;
  login: string;
}

export const SAMPLE_PEOPLE: Record<ViewAsRole, Person> = {
  student: { name: 'Lena Ortiz', login: 'lena.ortiz.sample' },
  faculty: { name: 'Omar Haddad', login: 'omar.haddad.sample' },
  hod: { name: 'Ines Varga', login: 'ines.varga.sample' },
  office: { name: 'Tomas Reyes', login: 'tomas.reyes.sample' },
};
const OTHERS = ['Kiri Walsh', 'Mona Keller', 'Paul Dubois'];
const shown = (name: string) => `${name} (sample)`;

export const UNIT_ROLE: Record<ViewAsRole, string> = { student: 'student', faculty: 'faculty', hod: 'head', office: 'office' };

export function sampleIdentity(role: ViewAsRole, core: unknown): Record<string, unknown> {
  const base = core !== null && typeof core === 'object' && !Array.isArray(core) ? { ...(core as object) } : {};
  const p = SAMPLE_PEOPLE[role];
  return {
    ...base,
    name: shown(p.name),
    email: `${p.login.replace(/\.sample$/, '')}@${SAMPLE_DOMAIN}`,
    shownLogin: p.login,
    courseGroups: [],
    staff: role !== 'student',
    admin: false,
    viewAs: role,
  };
}

// Calendar arithmetic on a local "YYYY-MM-DD" day.
function plusDays(today: string, n: number): string {
  const [y, m, d] = today.split('-').map(Number) as [number, number, number];
  const t = new Date(y, m - 1, d + n);
  const p2 = (v: number) => String(v).padStart(2, '0');
  return `${t.getFullYear()}-${p2(t.getMonth() + 1)}-${p2(t.getDate())}`;
}

interface SampleCourse {
  slug: string;
  id: number;
  title: string;
  next: string;
}
const FORM: SampleCourse = { slug: 'sample-form-studio', id: 9001, title: 'Form Studio (sample)', next: 'Week 3: Looking closely (sample)' };
const COLOUR: SampleCourse = { slug: 'sample-colour-lab', id: 9002, title: 'Colour Lab (sample)', next: 'Week 5: Mixing by eye (sample)' };

function roleCourses(role: ViewAsRole): { c: SampleCourse; progress: number; teaching: boolean }[] {
  switch (role) {
    case 'student':
      return [
        { c: FORM, progress: 25, teaching: false },
        { c: COLOUR, progress: 60, teaching: false },
      ];
    case 'faculty':
      return [
        { c: FORM, progress: 0, teaching: true },
        { c: COLOUR, progress: 0, teaching: true },
      ];
    case 'hod':
      return [{ c: COLOUR, progress: 0, teaching: true }];
    case 'office':
      return [];
  }
}

function courseRecord(c: SampleCourse, progress: number, teaching: boolean) {
  return {
    id: c.id,
    slug: c.slug,
    title: c.title,
    excerpt: 'A made-up course of the sample unit.',
    cover: 'design',
    teaching,
    progress,
    lessons: 8,
    done: Math.round((progress * 8) / 100),
    nextLesson: { id: c.id * 10 + 1, title: c.next, url: '' },
    status: 'publish',
    url: '',
    link: '',
  };
}

const school = (role: ViewAsRole, today: string) => ({
  slug: SCHOOL,
  name: 'School of Sample Design (sample)',
  short: 'SSD (sample)',
  headTitle: 'HoD',
  institution: { slug: 'sample-institute', name: 'Example Institute of Design (sample)', short: 'EID (sample)' },
  ...(role !== 'student' ? { domain: SAMPLE_DOMAIN, checkedAt: today, role: UNIT_ROLE[role] } : {}),
});

function pulse(slug: string, nowSec: number) {
  return { slug, charrette: null, activity: null, present: [], now: nowSec };
}

const PLACES = [
  { slug: 'studio-1', name: 'Studio 1 (sample)', kind: 'studio', capacity: 30 },
  { slug: 'crit-room', name: 'Crit room (sample)', kind: 'room', capacity: 16 },
  { slug: 'model-lab', name: 'Model lab (sample)', kind: 'lab', capacity: 12 },
].map((p) => ({ ...p, building: 'Sample block (sample)', opens: '09:00', closes: '18:00', features: ['projector', 'pin-up wall'] }));

/** The sample answer for a read in View as, or undefined when the sample unit has none. */
export function sampleAnswer(role: ViewAsRole, fullPath: string, today: string, nowMs: number): unknown {
  const q = fullPath.indexOf('?');
  const path = (q < 0 ? fullPath : fullPath.slice(0, q)).replace(/\/+$/, '');
  const query = new URLSearchParams(q < 0 ? '' : fullPath.slice(q + 1));
  const mine = roleCourses(role);
  const mineBySlug = (slug: string) => mine.find((m) => m.c.slug === slug);
  const nowSec = Math.floor(nowMs / 1000);

  if (path === '/v1/courses') return { known: true, courses: mine.map((m) => courseRecord(m.c, m.progress, m.teaching)) };
  let m = /^\/v1\/courses\/([a-z0-9-]+)$/.exec(path);
  if (m) {
    const own = mineBySlug(m[1]!);
    if (!own) return undefined;
    return {
      ...courseRecord(own.c, own.progress, own.teaching),
      sections: [
        {
          title: 'Week 1-3 (sample)',
          lessons: [
            { id: own.c.id * 10, title: 'Week 1: Seeing (sample)', done: true },
            { id: own.c.id * 10 + 1, title: 'Week 3: Looking closely (sample)', done: false },
          ],
        },
      ],
      repo: { owner: 'sample', exists: false },
      tools: [],
      role: own.teaching ? 'instructor' : 'student',
      team: null,
    };
  }
  m = /^\/v1\/wire\/([a-z0-9-]+)$/.exec(path);
  if (m) return mineBySlug(m[1]!) ? { things: [] } : undefined;
  m = /^\/v1\/courses\/([a-z0-9-]+)\/pulse$/.exec(path);
  if (m) return mineBySlug(m[1]!) ? pulse(m[1]!, nowSec) : undefined;
  if (path === '/v1/pulse') {
    const named = new Set(
      [query.get('courses') ?? '', query.get('waiting') ?? ''].flatMap((s) => s.split(',')).filter(Boolean),
    );
    return { now: nowSec, courses: mine.filter((x) => named.has(x.c.slug)).map((x) => ({ ...pulse(x.c.slug, nowSec), waiting: null })) };
  }
  if (path === '/v1/projects') return { projects: [] };
  if (path === '/v1/inbox') return { items: [], unseen: 0, digest: null, guestCourses: [] };
  if (path === '/v1/proof-pool') return { inPool: false, admin: false, hostStaff: false };
  if (path === '/v1/units/handovers/mine') return { handovers: [] };
  if (path === '/v1/library') return { off: true };
  if (path === '/v1/home')
    return {
      term: { name: 'Autumn 2026', week: 9, weeks: 16, endsInDays: 49 },
      today,
      needed: [],
      coming: mine.map((x, i) => ({ kind: 'pin-up', slug: x.c.slug, date: plusDays(today, 2 + i), time: '10:00', title: `${x.c.title}: pin-up` })),
    };
  if (path === '/v1/units/me') {
    const staff = role !== 'student';
    return {
      memberships: [
        {
          unit: SCHOOL,
          role: UNIT_ROLE[role],
          home: true,
          state: 'active',
          since: plusDays(today, -200),
          ...(staff ? { keptAddress: { email: `${SAMPLE_PEOPLE[role].login.replace(/\.sample$/, '')}@${SAMPLE_DOMAIN}`, recheckOn: plusDays(today, 165) } } : {}),
        },
      ],
      units: [school(role, today)],
    };
  }
  if (path === `/v1/units/${SCHOOL}`) return school(role, today);
  if (path === '/v1/rooms/mine') {
    return {
      today,
      now: '10:00',
      unit: { ...school(role, today), role: UNIT_ROLE[role] },
      bookings: [{ id: 701, title: 'Studio review (sample)', date: plusDays(today, 1), from: '14:00', to: '15:00', place: 'crit-room', state: 'confirmed' }],
      toAnswer:
        role === 'hod' || role === 'office'
          ? [{ id: 702, title: 'Thesis meeting (sample)', date: plusDays(today, 2), from: '11:00', to: '12:00', place: 'crit-room', state: 'asked' }]
          : [],
    };
  }
  if (role === 'student') return undefined;

  // Staff-only reads.
  const base = `/v1/units/${SCHOOL}`;
  const person = (name: string, unitRole: string) => ({ name: shown(name), role: unitRole, state: 'active' });
  if (path === `${base}/requests`)
    return {
      requests: [
        { id: 1, name: shown(OTHERS[0]!), role: 'student', note: 'Joining for the autumn term (sample).', askedOn: plusDays(today, -2), lapsesOn: plusDays(today, 12), answerBy: ['head', 'office'] },
        { id: 2, name: shown(OTHERS[2]!), role: 'faculty', note: 'Visiting faculty, sample request.', askedOn: plusDays(today, -2), lapsesOn: plusDays(today, 12), answerBy: ['head', 'office'] },
      ],
    };
  if (path === `${base}/members`)
    return {
      members: [
        person(SAMPLE_PEOPLE.hod.name, 'head'),
        person(SAMPLE_PEOPLE.faculty.name, 'faculty'),
        person(SAMPLE_PEOPLE.office.name, 'office'),
        person(SAMPLE_PEOPLE.student.name, 'student'),
        person(OTHERS[1]!, 'student'),
      ],
      mayManage: role === 'hod',
    };
  if (path === `${base}/invitations`) return { invitations: [] };
  if (path === `${base}/handovers`) return { handovers: [] };
  if (path === `${base}/projects`) return { projects: [] };
  if (path === `${base}/rules`)
    return { term: { id: 'autumn-2026', from: plusDays(today, -63), to: plusDays(today, 49) }, staleDays: 180, oldDays: 365, q: query.get('q') ?? '' };
  if (path === `${base}/audit`) return { entries: [], keptDays: 90 };
  if (path === '/v1/office/radar') {
    const from = query.get('from') || today;
    const to = query.get('to') || plusDays(today, 28);
    const items = [
      { kind: 'review', title: 'Review week (sample)', date: plusDays(today, 6) },
      { kind: 'holiday', title: 'Holiday (sample)', date: plusDays(today, 10) },
      { kind: 'crit', title: 'Form Studio crit (sample)', date: plusDays(today, 3) },
    ].filter((i) => i.date >= from && i.date <= to);
    return { from, to, source: 'Sample academic calendar (sample)', items };
  }
  if (path === '/v1/office/projects') return { projects: [] };
  m = /^\/v1\/agency\/sample-school\/(.+)$/.exec(path);
  if (m) return agencyAnswer(role, m[1]!);
  if (path === `/v1/rooms/${SCHOOL}`)
    return { places: PLACES, kinds: ['room', 'studio', 'lab', 'workshop', 'auditorium'], bookingKinds: ['adhoc', 'meeting', 'lab', 'defence'] };
  if (path === `/v1/rooms/${SCHOOL}/timetable`)
    return { term: 'autumn-2026', timetables: [{ classes: 6, places: 2, loadedOn: plusDays(today, -40), loadedBy: shown(SAMPLE_PEOPLE.office.name) }] };
  if (path === `/v1/rooms/${SCHOOL}/free`)
    return {
      date: query.get('date') || today,
      from: query.get('from') || '10:00',
      to: query.get('to') || '11:00',
      capacity: query.get('capacity') ?? '',
      feature: query.get('feature') ?? '',
      kind: query.get('kind') ?? '',
      free: PLACES.map((p) => p.slug),
    };
  m = /^\/v1\/rooms\/sample-school\/places\/([a-z0-9-]+)\/calendar$/.exec(path);
  if (m && PLACES.some((p) => p.slug === m![1])) {
    const from = query.get('from') || today;
    const to = query.get('to') || plusDays(today, 6);
    const fixed = today >= from && today <= to ? [{ kind: 'class', title: 'Form Studio (sample)', code: 'SD 101', date: today, from: '09:30', to: '12:30' }] : [];
    return { place: m[1], from, to, items: fixed };
  }
  return undefined;
}

function agencyAnswer(role: ViewAsRole, part: string): unknown {
  const desk = role === 'hod' ? 'head' : role === 'office' ? 'office' : null;
  if (!desk) return part === 'mine' && role === 'faculty' ? { drafts: [] } : undefined;
  const may = { read: true, write: false };
  const send = { off: true, reason: 'switch' };
  const drafts = [
    { id: 9101, kind: 'minutes', state: 'waiting', title: 'Minutes (sample)' },
    { id: 9102, kind: 'mail', state: 'waiting', title: 'Mail to all faculty (sample)' },
    { id: 9103, kind: 'agenda', state: 'waiting', title: 'Agenda (sample)' },
  ];
  const assistant = { id: 9001, desk: 'DFM', state: 'paused', name: 'Sample assistant (sample)' };
  switch (part) {
    case 'mine':
      return { drafts: role === 'hod' ? drafts : [] };
    case 'me':
      return { desk, may, viewAs: true, send };
    case 'chart':
      return { desks: [{ id: 'DFM', name: 'DFM desk (sample)' }], may, viewAs: true };
    case 'needs':
      return { needs: [], may, viewAs: true };
    case 'registry':
      return { entries: [], may, viewAs: true };
    case 'assistants':
      return { assistants: [assistant], may, viewAs: true };
    case 'assistants/9001':
      return { ...assistant, may, viewAs: true };
    case 'work':
      return { drafts, may, viewAs: true };
    case 'board':
      return { columns: [{ state: 'waiting', drafts }], may, viewAs: true };
    default: {
      const d = /^drafts\/(910[1-3])$/.exec(part);
      if (d) return { ...drafts.find((x) => String(x.id) === d[1]), lines: [], may, viewAs: true, send };
      return undefined;
    }
  }
}
