// The Office's made-up sample: one small unit, its term sheet and what its server answers each sample role.
// No real unit, sheet or person appears here.
const weeks = Array.from({ length: 15 }, (_, i) => {
  const start = new Date(Date.UTC(2026, 7, 3 + i * 7));
  const end = new Date(start.getTime() + 5 * 86_400_000);
  const d = (t: Date) => t.toISOString().slice(0, 10);
  return {
    n: i + 1,
    start: d(start),
    end: d(end),
    days: i === 7 ? null : i === 9 ? 3.5 : 4,
    note: i === 7 ? 'Mid-semester week' : '',
    hol: i === 3 ? [{ d: '2026-08-26', t: 'Harvest Day' }] : [],
  };
});

const groups = [
  { id: 'BDes 1st Sem', short: 'B1', prog: 'BDes', col: 1 },
  { id: 'BDes 3rd Sem', short: 'B3', prog: 'BDes', col: 2 },
  { id: 'MDes 1st Year ID', short: 'M1 ID', prog: 'MDes', col: 3 },
  { id: 'MDes 1st Year AN', short: 'M1 AN', prog: 'MDes', col: 4 },
  { id: 'ALL', short: 'All', prog: 'All', col: 0 },
];

const T = ['Teacher One', 'Teacher Two', 'Teacher Three', 'Teacher Four', 'Teacher Five', 'Teacher Six'];

const offering = (id: string, code: string, title: string, gs: string[], fac: string[], w: number | null, we: number | null, extra: Record<string, unknown> = {}) => ({
  id,
  code,
  title,
  type: 'Course',
  block: 'studio_calendar',
  groups: gs,
  fac,
  venues: ['Studio 1'],
  w,
  we,
  slot: 'studio',
  hours: 42,
  hpw: 14,
  src: `${code} ${title}`,
  credit: { C: 3 },
  weeks: w && we ? we - w + 1 : 2,
  ...extra,
});

const offerings = [
  offering('o1', 'DE 601', 'Form and Space', ['BDes 1st Sem'], [T[0]!], 1, 3),
  offering('o2', 'DE 602', 'Drawing Studio', ['BDes 1st Sem'], [T[1]!], 4, 6, { venues: ['Studio 2'] }),
  offering('o3', 'DE 611', 'Material Studies', ['BDes 3rd Sem'], [T[2]!], 1, 2, { venues: ['Workshop'] }),
  offering('o4', 'DE 612', 'Type and Image', ['BDes 3rd Sem'], [T[3]!], 3, 5, { venues: ['Studio 2'], course_id: 'c612' }),
  offering('o5', 'DE 701', 'Product Research', ['MDes 1st Year ID'], [T[4]!], 1, 4, { venues: ['Studio 3'] }),
  offering('o6', 'DE 702', 'Motion Basics', ['MDes 1st Year AN'], [T[5]!], 1, 4, { venues: ['Studio 4'] }),
  offering('o7', 'DE 703', 'Story Studio', ['MDes 1st Year AN'], [T[5]!, T[0]!], 9, 11, { venues: ['Studio 4'] }),
  offering('o8', 'DE 801', 'Open Elective', ['BDes 3rd Sem', 'MDes 1st Year ID'], [T[1]!], 9, 10, { type: 'Elective', venues: ['Studio 5'] }),
  offering('o9', 'DE 620', 'Design History', ['BDes 1st Sem', 'BDes 3rd Sem'], [T[3]!], null, null, {
    block: 'weekly_recurring',
    slot: 'Wed 14:00-15:30',
    venues: ['Lecture Hall'],
    hours: 21,
    hpw: 1.5,
  }),
  offering('o10', 'DE 704', 'Thesis Groundwork', ['MDes 1st Year ID'], [], null, null, { len: 2, venues: [] }),
];

const sheet = {
  term: { id: 'autumn-2026', name: 'Autumn 2026', start: '2026-08-03', end: '2026-11-13' },
  source: 'Sample sheet (made up)',
  weeks,
  groups,
  offerings,
  people: T,
  coordinators: [
    { group: 'BDes 2nd year', name: T[2]! },
    { group: 'MDes Industrial Design', name: T[4]! },
  ],
  ctx: { away: [{ name: T[3]!, weeks: [12] }], accepted: [], pool: 4, poolRooms: ['Studio 1', 'Studio 2', 'Studio 3'], bookable: 'Studio 5', midsemAllow: [] },
  rooms: ['Studio 1', 'Studio 2', 'Studio 3', 'Studio 4', 'Studio 5', 'Workshop', 'Lecture Hall'],
  venues: { 'Studio 1': 1, 'Studio 2': 2, 'Studio 3': 1, 'Studio 4': 2, 'Studio 5': 1, Workshop: 1, 'Lecture Hall': 1 },
  marks: { approvals: [], exams: [] },
};

const dept = {
  key: 'tavrel',
  institute: 'Sample Institute of Design',
  name: 'Tavrel School of Design',
  short: 'Tavrel',
  words: { term: 'Semester', head: 'Head', week: 'Week', prog: { BDes: 'BDes', MDes: 'MDes' }, disc: { ID: 'Industrial Design', AN: 'Animation Design' }, rooms: {} },
  days: { Mon: 'Studio', Tue: 'Studio', Wed: 'Lectures', Thu: 'Studio', Fri: 'Studio' },
  credit_rule: '1 credit = 14 hours',
};

const ALL_CAPS_TRUE = ['office', 'pubView', 'export'];

const meOf = (roles: string[], name: string, person: string | null, extra: Record<string, unknown> = {}) => ({
  off: false,
  dept,
  roles,
  modes: [],
  can: Object.fromEntries(ALL_CAPS_TRUE.map((c) => [c, true])),
  person: person ? { name: person } : null,
  name,
  programmes: [],
  lanes: [],
  delegations: [],
  today: '2026-08-20',
  term: { key: 'autumn-2026', name: 'Autumn 2026' },
  claim: { coord: true, head: 'A claim to this role is confirmed by the Head.' },
  turnedOff: {},
  headless: false,
  hasLead: true,
  coordProgrammes: ['BDes 2nd year', 'MDes Industrial Design'],
  ...extra,
});

const draftOps = [{ t: 'move', off: 'o2', w: 5, we: 7, id: 'd1', reason: 'Teacher asked', by: 'Office Sample', at: '2026-08-18 10:00:00', fw: 4, fwe: 6 }];

const board = (draft: 'A' | 'pub') => ({
  sheet,
  published: { ops: [], at: null },
  ...(draft === 'A' ? { draft: { key: 'A', ops: draftOps, sent: null, back: null }, drafts: { A: draftOps.length, B: null } } : {}),
  version: '',
  unpublished: false,
});

const answers: Record<string, unknown> = {
  'me-head': meOf(['head'], 'head.sample', 'Teacher One', { can: { office: true, pubView: true, drafts: true, publish: true, approve: true, audit: true, export: true, accept: true, plan: true, running: true, asks: true, newcourses: true, roundsRead: true } }),
  'me-office': meOf(['office'], 'office.sample', 'Office Sample', { can: { office: true, pubView: true, drafts: true, audit: true, export: true, plan: true, running: true, visit: true, asks: true, confirmSend: true, newcourses: true, roundsRead: true, agreeFor: true } }),
  'me-coord': meOf(['coord', 'faculty'], 'coord.sample', 'Teacher Three', {
    programmes: ['BDes 2nd year'],
    lanes: ['BDes 3rd Sem'],
    can: { office: true, pubView: true, drafts: true, send: true, request: true, export: true, accept: true, batch: true, juries: true, plan: true, roundsRead: true },
  }),
  'me-lead': meOf(['lead'], 'lead.sample', 'Lead Sample', { can: { office: true, pubView: true, drafts: true, audit: true, setupEdit: true, export: true } }),
  'me-viewer': meOf(['viewer'], 'viewer.sample', 'Viewer Sample'),
  'me-faculty': meOf(['faculty'], 'teacher.sample', 'Teacher Four', { can: { mine: true, request: true } }),
  'me-none': meOf([], 'student.sample', null, { can: {} }),
  'me-leadNoHead': meOf(['lead'], 'lead.sample', 'Lead Sample', { headless: true, can: { office: true, drafts: true, appoint: true } }),
  'board-A': board('A'),
  'board-pub': board('pub'),
  pack: { ...dept, slots: { studio_module: 'Mon, Tue, Thu, Fri', lunch: '12:30-14:00', institute_slots_used: { S1: 'Institute electives' } } },
  calendar: {
    terms: [{ name: 'Autumn 2026', start: '2026-08-03', end: '2026-11-13', midsem: { start: '2026-09-21', end: '2026-09-26' } }],
    events: [{ s: '2026-08-26', e: '2026-08-26', title: 'Harvest Day', kind: 'holiday', to: null }],
    dept: [{ title: 'Studio week', kind: 'Break', s: '2026-09-21', e: '2026-09-26', w: 8, we: 8, slot: null, groups: [] }],
    source: { authoritative: 'Sample calendar', holidays_gap: '' },
  },
  terms: { terms: [{ key: 'autumn-2026', name: 'Autumn 2026', start: '2026-08-03', end: '2026-11-13', source: 'sample', started: true, history: false }] },
  people: { people: T.map((name, i) => ({ id: i + 1, name, unclear: false, spellings: [name], invite: i < 3 ? 'joined' : 'none' })) },
  questions: [
    { id: 'n_Teacher Six', kind: 'Name', text: 'Is "T. Six" the same person as Teacher Six?', choices: ['yes', 'no'], state: 'open' },
    { id: 'q2', kind: 'Data', text: 'DE 704 has no weeks in the sheet.', choices: [], state: 'open' },
  ],
  roles: {
    roles: [
      { id: 1, name: 'Teacher One', role: 'head', programme: null, from: '2026-01-01', until: null, now: true, invited: false, by: 'lead.sample', at: '2026-01-01 09:00:00' },
      { id: 2, name: 'Teacher Three', role: 'coord', programme: 'BDes 2nd year', from: '2026-01-01', until: null, now: true, invited: false, by: 'Teacher One', at: '2026-01-02 09:00:00' },
    ],
    programmes: ['BDes 2nd year', 'MDes Industrial Design'],
    people: T.map((name, i) => ({ id: i + 1, name })),
    headless: false,
    hasLead: true,
    matrix: {
      roles: ['head', 'ttc', 'office', 'coord', 'lead', 'viewer'],
      caps: ['export', 'drafts'],
      cells: Object.fromEntries(
        ['head', 'ttc', 'office', 'coord', 'lead', 'viewer'].map((r) => [
          r,
          {
            export: { v: 1, base: 1, changed: null, lock: null, flip: r === 'head' ? 'The Head always exports.' : null },
            drafts: { v: r === 'viewer' ? 0 : 1, base: r === 'viewer' ? 0 : 1, changed: null, lock: null, flip: null },
          },
        ]),
      ),
    },
  },
  claims: { claims: [], claimable: { coord: true }, programmes: ['BDes 2nd year'], days: 14 },
  removals: [],
  requests: { all: true, requests: [{ id: 1, from: 'Teacher Four', off: 'o4', text: 'Could DE 612 move a week later?', state: 'open', note: '', at: '2026-08-17 09:30:00' }], notes: [], inbox: [], asks: [] },
  audit: { days: 30, items: [{ id: 1, at: '2026-08-17 09:30:00', who: 'Office Sample', what: 'Brought in the term sheet' }] },
  catalogue: { courses: offerings.map((o) => ({ prog: 'bdes-2024', sem: 1, disc: 'common', code: o.code, title: o.title, C: 3, type: o.type, batch: o.groups[0], basket: '' })), credit_rule: dept.credit_rule },
  'requests-own': { all: false, requests: [], notes: [], inbox: [], asks: [] },
  'refuse-viewer-draft': { error: 'This role sees only what is published.' },
  'refuse-no-office': { error: 'No Office for this role.' },
  'refuse-audit': { error: 'The audit list is for the Head, the office and the platform lead.' },
  'refuse-removals': { error: 'Only the Head approves requests. The office can turn one into a proposal.' },
  'refuse-none': { error: "You have no part in this department's Office." },
};

// Who reads what, as the server answers each role: a teacher has no Office lists, the audit is for the Head, the office
// and the platform lead, removals for the Head, and someone without a role reads none of it.
const AUDIT_ROLES = ['head', 'office', 'lead', 'leadNoHead'];
const OWN_REQUESTS = ['coord', 'faculty', 'viewer'];
const common = (role: string, me: string, draftBoard: string) => {
  const ok = (answer: string) => ({ status: 200, answer });
  const no = (answer: string) => ({ status: 403, answer });
  const none = role === 'none';
  const teacher = role === 'faculty';
  const lists = (answer: string) => (none ? no('refuse-none') : teacher ? no('refuse-no-office') : ok(answer));
  return {
    'GET me': ok(me),
    'GET terms': ok('terms'),
    'GET pack': lists('pack'),
    'GET calendar/autumn-2026': ok('calendar'),
    'GET people': lists('people'),
    'GET questions': lists('questions'),
    'GET roles': lists('roles'),
    'GET catalogue': lists('catalogue'),
    'GET claims': ok('claims'),
    'GET removals': role === 'head' ? ok('removals') : none ? no('refuse-none') : no('refuse-removals'),
    'GET requests': none ? no('refuse-none') : OWN_REQUESTS.includes(role) ? ok('requests-own') : ok('requests'),
    'GET audit': AUDIT_ROLES.includes(role) ? ok('audit') : none ? no('refuse-none') : no('refuse-audit'),
    'GET terms/autumn-2026/board?draft=pub': ok('board-pub'),
    'GET terms/autumn-2026/board?draft=A': draftBoard === 'refuse' ? no('refuse-viewer-draft') : ok('board-A'),
    'GET terms/autumn-2026/board?draft=B': draftBoard === 'refuse' ? no('refuse-viewer-draft') : ok('board-A'),
  };
};

export const SAMPLE = {
  meta: {
    what: 'A made-up design unit for trying the Office without a server',
    dept: 'tavrel',
    term: 'autumn-2026',
    today: '2026-08-20',
    made: '2026-08-20',
    routes: ['GET me', 'GET terms/:t/board', 'POST terms/:t/draft/ops', 'POST terms/:t/publish', 'PUT perms', 'PUT roles'],
    note: 'Made-up names and courses only.',
  },
  people: {
    head: { login: 'head.sample', name: 'Teacher One', roles: ['head'], person: 'Teacher One' },
    office: { login: 'office.sample', name: 'Office Sample', roles: ['office'], person: null },
    coord: { login: 'coord.sample', name: 'Teacher Three', roles: ['coord', 'faculty'], person: 'Teacher Three' },
    lead: { login: 'lead.sample', name: 'Lead Sample', roles: ['lead'], person: null },
    viewer: { login: 'viewer.sample', name: 'Viewer Sample', roles: ['viewer'], person: null },
    faculty: { login: 'teacher.sample', name: 'Teacher Four', roles: ['faculty'], person: 'Teacher Four' },
    none: { login: 'student.sample', name: 'Student Sample', roles: [], person: null },
    leadNoHead: { login: 'lead.sample', name: 'Lead Sample', roles: ['lead'], person: null },
  } as Record<string, { login: string; name: string; roles: string[]; person: string | null }>,
  answers,
  routes: {
    head: common('head', 'me-head', 'ok'),
    office: common('office', 'me-office', 'ok'),
    coord: common('coord', 'me-coord', 'ok'),
    lead: common('lead', 'me-lead', 'ok'),
    viewer: common('viewer', 'me-viewer', 'refuse'),
    faculty: common('faculty', 'me-faculty', 'refuse'),
    none: common('none', 'me-none', 'refuse'),
    leadNoHead: common('leadNoHead', 'me-leadNoHead', 'ok'),
  } as Record<string, Record<string, { status: number; answer: string }>>,
};

// --- My batch, Project rounds and Committees: what the sample answers for them ---
const lane = (group: string) =>
  offerings
    .filter((o) => o.groups.includes(group))
    .map((o) => ({ off: o.id, code: o.code, title: o.title, fac: o.fac, clash: o.id === 'o4' || o.id === 'o8', type: o.type, pieces: o.w && o.we ? [[o.w, o.we]] : [] }));

export const BATCH_SAMPLE = {
  batches: groups.filter((g) => g.id !== 'ALL').map((g) => ({ id: g.id, name: g.id, year: g.prog === 'BDes' ? (g.id.includes('3rd') ? 2 : 1) : 1, disc: g.id.endsWith('AN') ? 'animation' : g.id.endsWith('ID') ? 'industrial' : '', kind: '', finalYear: false })),
  weeks: weeks.map((w) => ({ n: w.n, start: w.start, end: w.end, days: w.days })),
  lane,
  list: (group: string) =>
    offerings
      .filter((o) => o.groups.includes(group))
      .map((o) => ({ code: o.code, title: o.title, kind: o.type === 'Elective' ? 'elective' : 'core', basket: o.type === 'Elective' ? 'E1' : '', teachers: o.fac, credits: 3, source: 'catalogue' }))
      .concat([{ code: '', title: 'Design for Repair', kind: 'elective', basket: 'E1', teachers: [T[1]!], credits: 2, source: 'new', newCourse: { state: 'waiting', committee: 'DUGC' } } as never]),
  catalogue: offerings.map((o) => ({ code: o.code, title: o.title, credits: 3 })).concat([{ code: 'DE 630', title: 'Spring Studio', credits: 4 }]),
  visiting: {
    months: ['2026-08', '2026-09'],
    lines: [
      { who: 'Guest Teacher', kind: 'course', code: 'DE 612', title: 'Type and Image', weeks: [3, 4, 5], afterTenure: false, caseByCase: false, counted: true, days: 6 },
      { who: 'Guest Teacher', kind: 'panel', n: 2, students: 6, counted: true, days: 1 },
      { who: 'Visiting Maker', kind: 'coguide', students: 2, days: 0.5 },
    ],
  },
  clashes: [
    { key: 'o4|o8', ws: [9], a: { off: 'o4', code: 'DE 612', title: 'Type and Image' }, b: { off: 'o8', code: 'DE 801', title: 'Open Elective' }, accepted: false, hard: true, mine: true },
    { key: 'o3|o9', text: 'DE 611 and DE 620 share Wednesday afternoon in week 2', ws: [2], a: { off: 'o3', code: 'DE 611' }, b: { off: 'o9', code: 'DE 620' }, accepted: true, hard: true, mine: true },
  ],
  replies: {
    asked: '2026-08-18 09:00:00',
    due: '2026-08-28',
    reminded: null,
    counts: { confirmed: 1, of: 3, asked: 1, notReplied: 1 },
    rows: [
      { name: T[2]!, code: 'DE 611', off: 'o3', state: 'confirmed', weeks: [] },
      { name: T[3]!, code: 'DE 612', off: 'o4', state: 'asked', weeks: [] },
      { name: T[1]!, code: 'DE 801', off: 'o8', state: 'notReplied', weeks: [] },
    ],
  },
  rounds: { 'BDes 1st Sem': [{ kind: 'review', n: 1, starts: '2026-09-07', ends: null }, { kind: 'jury', n: 1, starts: '2026-11-16', ends: '2026-11-17' }] } as Record<string, unknown[]>,
  people: T,
  committees: {
    series: [
      { id: 's1', kind: 'dfm', name: 'Tavrel faculty meeting', short: 'TFM', programme: '', members: 'all-faculty', count: T.length, chairRule: 'head', chairs: [], secretaryRule: 'office', secretaries: [], numbering: 'shared', nextOwn: null, notice: 3, cutoff: 2, fix: 7, ai: true, state: '', seats: [] },
      { id: 's2', kind: 'dugc', name: 'Undergraduate committee', short: 'DUGC', programme: '', members: 'named', count: 3, chairRule: '', chairs: [{ name: T[0]! }], secretaryRule: 'office', secretaries: [], numbering: 'own', nextOwn: 12, notice: 3, cutoff: 2, fix: 7, ai: false, state: '', seats: [{ pid: '1', seat: 'chair' }, { pid: '2', seat: 'member' }, { pid: '3', seat: 'member' }] },
    ],
    nextNo: 41,
    kinds: ['dfm', 'discipline', 'dugc', 'dpgc', 'other'],
    programmes: ['BDes', 'MDes Industrial Design', 'MDes Animation Design'],
    people: T.map((name, i) => ({ pid: String(i + 1), name })),
  },
};

// Meetings: one faculty meeting series with a confirmed meeting, one held with its minutes out for corrections,
// one today and one still taking items; the sample today is 2026-08-20.
const item = (id: number, title: string, kind: string, state: string, ord: number, extra: Record<string, unknown> = {}) => ({
  id, title, kind, state, ord, kelm: false, by: 'Teacher Two', about: '', carried: 0, papers: [], notes: '', decision: '', ...extra,
});
const systemItems = (first: number, confirms: string | null) => [
  item(first, confirms ? `Minutes of ${confirms}` : 'Minutes of the last meeting', 'confirm', 'agenda', 1, { kelm: true, by: '', confirms: confirms ? { label: confirms } : null }),
  item(first + 1, 'Actions still open', 'actions', 'agenda', 2, { kelm: true, by: '' }),
];
const meeting = (id: number, no: number, day: string, extra: Record<string, unknown>) => ({
  id, label: `DFM ${no}`, series: 1, day, from: '14:30', to: '16:30', room: 'Seminar Room', roomKey: 'sem', call: '', state: 'planned',
  agendaAt: null, minutes: 'none', fixUntil: null, confirmedIn: null, version: 1, items: [], attendance: [], lines: [], corrections: [],
  versions: [], captions: { state: 'off', answers: {} }, ...extra,
});

export const SAMPLE_MEETINGS = {
  rooms: [{ key: 'sem', name: 'Seminar Room' }, { key: 'board', name: 'Board Room' }],
  series: { id: 1, name: 'Departmental Faculty Meeting', short: 'DFM', kind: 'dfm', notice: 3, cutoff: 2, fix: 7, ai: false },
  members: T.map((name, i) => ({ pid: i + 1, name })),
  newCourses: [{ id: 31, title: 'Material Futures' }],
  meetings: [
    meeting(10, 10, '2026-07-16', { state: 'held', agendaAt: '2026-07-10T09:00:00Z', minutes: 'confirmed', confirmedIn: 'DFM 11', items: systemItems(100, 'DFM 9'),
      lines: [{ id: 1, item: 100, words: 'The minutes of DFM 9 were confirmed.', src: 'typed', state: 'typed', checkedBy: '' }] }),
    meeting(11, 11, '2026-08-06', { state: 'held', agendaAt: '2026-07-31T09:00:00Z', minutes: 'out', fixUntil: '2026-08-21',
      items: [...systemItems(110, 'DFM 10'), item(112, 'Studio hours in the mid-semester week', 'decision', 'decided', 3, { decision: 'Studios stay open until 8 pm.' })],
      lines: [
        { id: 1, item: 110, words: 'The minutes of DFM 10 were confirmed.', src: 'typed', state: 'typed', checkedBy: '' },
        { id: 2, item: 112, words: 'Studios stay open until 8 pm in the mid-semester week.', src: 'ai', state: 'checked', checkedBy: 'Office Sample' },
      ] }),
    meeting(12, 12, '2026-08-20', { agendaAt: '2026-08-14T09:00:00Z', items: [...systemItems(120, 'DFM 11'), item(122, 'Guest critics for the jury week', 'discussion', 'agenda', 3)] }),
    meeting(13, 13, '2026-09-10', { items: [...systemItems(130, 'DFM 12'), item(132, 'Field trip to the craft village', 'discussion', 'proposed', 3)] }),
  ],
  actions: [{ id: 1, what: 'Share the studio rota', owner: 'Teacher Four', pid: 4, from: 'DFM 11', due: '2026-08-18', carried: 0, state: 'open', meeting: 11 }],
};

// Juries: one batch's students with their guides, the unit's jurors, bookable rooms and the project rounds.
export const JURY_SAMPLE: import('../juries').JurySampleData = {
  batch: { id: 'BDes 7th Sem', name: 'BDes 7th Sem' },
  people: ['Asha Menon', 'Ravi Kulkarni', 'Meera Iyer', 'Joseph Thomas', 'Farah Siddiqui', 'Karthik Rao', 'Lakshmi Nair'],
  rooms: [
    { key: 'st1', name: 'Studio 1' },
    { key: 'st2', name: 'Studio 2' },
    { key: 'jr', name: 'Jury room' },
  ],
  courses: [
    { slug: 'de-701', title: 'DE 701 Degree Project' },
    { slug: 'de-702', title: 'DE 702 Project Seminar' },
  ],
  students: Array.from({ length: 14 }, (_, i) => ({
    id: `s${i + 1}`,
    name: ['Aarav', 'Diya', 'Ishaan', 'Kavya', 'Rohan', 'Sana', 'Tara', 'Vihaan', 'Zoya', 'Neel', 'Anika', 'Dev', 'Mira', 'Yash'][i]!,
    guide: ['Asha Menon', 'Ravi Kulkarni', 'Meera Iyer', 'Joseph Thomas'][i % 4],
    ...(i < 2 ? { co: 'Farah Siddiqui' } : {}),
  })),
  rounds: [
    { key: 'review-1', kind: 'review', n: 1, starts: '2026-09-21', ends: '2026-09-22' },
    { key: 'jury', kind: 'jury', n: 2, starts: '2026-11-16', ends: '2026-11-18' },
  ],
};
