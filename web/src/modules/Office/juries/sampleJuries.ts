// The sample Office server's juries (development builds): a batch's stage presentations planned, sent and run in
// the page, kept in local storage, answered in the course server's shapes.
import { arr, obj, str, type Json } from '../model';
import { planChecks, planOf, runningOrder, splitPanels, type PlanStudent } from './plan';

const KEY = 'kelm-office.fixture.juries';

export interface JurySampleData {
  batch: { id: string; name: string };
  people: string[];
  rooms: { key: string; name: string }[];
  courses: { slug: string; title: string }[];
  students: { id: string; name: string; guide?: string; co?: string }[];
  rounds: Json[];
}

interface SamplePanel {
  n: number;
  roomKey: string | null;
  jurors: string[];
  chair: string | null;
  guests: Json[];
  shared: string | null;
  released: string | null;
  phase: string;
  cur: string | null;
  done: string[];
  absent: string[];
  later: string[];
}
interface SampleJury {
  id: number;
  stage: string;
  course: { slug: string; title: string };
  days: string[];
  slot: number;
  due: string;
  allowGuide: boolean;
  state: string;
  flow: string;
  sentAt: string | null;
  orderAt: string | null;
  panels: SamplePanel[];
  place: Record<string, number>;
  notes: Record<string, string>;
  next: number;
}
interface Store {
  juries: SampleJury[];
  next: number;
}

let memory: Store | null = null;
function load(): Store {
  try {
    const raw = localStorage.getItem(KEY);
    if (raw) return JSON.parse(raw) as Store;
  } catch {
    // fall back to the page's own copy
  }
  return (memory ??= { juries: [], next: 1 });
}
function keep(s: Store): void {
  memory = s;
  try {
    localStorage.setItem(KEY, JSON.stringify(s));
  } catch {
    // the page's copy serves
  }
}

const STAGES = ['P1', 'P2', 'P3', 'Final'];
const panel = (n: number): SamplePanel => ({ n, roomKey: null, jurors: [], chair: null, guests: [], shared: null, released: null, phase: 'ready', cur: null, done: [], absent: [], later: [] });

function students(d: JurySampleData, j: SampleJury): PlanStudent[] {
  return d.students.map((s) => ({ ...s, panel: j.place[s.id] ?? 1 }));
}

function resplit(d: JurySampleData, j: SampleJury): void {
  const placed = splitPanels(students(d, j), j.panels.map((p) => p.jurors), j.allowGuide);
  j.place = Object.fromEntries(placed);
}

function ordered(d: JurySampleData, j: SampleJury, p: SamplePanel) {
  const mine = students(d, j).filter((s) => s.panel === p.n);
  const late = mine.filter((s) => p.later.includes(s.id));
  return runningOrder([...mine.filter((s) => !p.later.includes(s.id)), ...late], j.days, j.slot);
}

function record(d: JurySampleData, j: SampleJury, today: string): Json {
  const roomName = (k: string | null) => d.rooms.find((r) => r.key === k)?.name ?? '';
  const panels = j.panels.map((p) => ({
    n: p.n,
    count: students(d, j).filter((s) => s.panel === p.n).length,
    room: roomName(p.roomKey),
    roomKey: p.roomKey,
    chair: p.chair,
    jurors: p.jurors.map((name) => ({ name, linked: true })),
    guests: p.guests,
    students: students(d, j)
      .filter((s) => s.panel === p.n)
      .map((s) => ({ id: s.id, name: s.name, guide: s.guide ?? null, co: s.co ?? null, handin: j.state === 'planning' ? null : { state: 'in', at: `${j.due.slice(0, 10)} 10:00`, receipt: `R-${s.id}`, files: 1 } })),
    order: ordered(d, j, p),
    shared: p.shared,
    released: p.released,
    notes: { in: Object.keys(j.notes).filter((id) => j.place[id] === p.n).length, of: students(d, j).filter((s) => s.panel === p.n).length },
    live: { phase: p.phase },
  }));
  const answer: Json = {
    jury: { id: j.id, stage: j.stage, course: j.course, state: j.state, flow: j.flow, days: j.days, today, due: j.due, ended: j.days.length > 0 && j.days.every((x) => x < today), slot: j.slot, from: '09:30', to: '17:30', allowGuide: j.allowGuide, accessUntil: j.days[j.days.length - 1] ?? null, appliedAt: j.sentAt, sentAt: j.sentAt, orderAt: j.orderAt, counts: { panels: panels.map((p) => ({ students: p.count })), written: 0 } },
    students: d.students.length,
    panels,
    people: d.people.map((name) => ({ name })),
    rooms: d.rooms,
    guestsReady: true,
    termsReady: true,
  };
  const { checks, hard } = planChecks(planOf(answer));
  const planning = j.state === 'planning';
  const ended = (answer.jury as Json).ended === true;
  return {
    ...answer,
    checks,
    hard,
    send: { jurors: new Set(j.panels.flatMap((p) => p.jurors)).size, students: d.students.length, rooms: panels.map((p) => p.room).filter(Boolean), days: j.days.length },
    handins: planning ? { in: 0, late: 0, missing: 0, open: d.students.length } : { in: d.students.length, late: 0, missing: 0, open: 0 },
    may: { edit: planning, plan: true, send: planning && hard === 0, unsend: !planning && !ended, order: !planning && !j.orderAt, remind: !planning, share: !planning, release: ended, close: ended && j.flow !== 'closed' },
  };
}

function dayOf(d: JurySampleData, j: SampleJury, p: SamplePanel, today: string): Json {
  const shown = j.days.includes(today) ? today : (j.days[0] ?? today);
  const order = ordered(d, j, p).find((x) => x.day === shown)?.rows ?? [];
  const ids = order.filter((r) => r.id && !r.spill).map((r) => r.id!);
  const left = ids.filter((id) => !p.done.includes(id) && !p.absent.includes(id) && id !== p.cur);
  const next = left[0] ?? null;
  const stateOf = (id: string) => (p.done.includes(id) ? 'done' : p.absent.includes(id) ? 'absent' : id === p.cur ? (p.phase === 'held' ? 'held' : 'now') : id === next ? 'next' : 'planned');
  const st = new Map(students(d, j).map((s) => [s.id, s]));
  return {
    jury: { stage: j.stage, grp: d.batch.name, days: j.days, ended: j.days.every((x) => x < today), released: !!p.released },
    panel: { n: p.n, room: d.rooms.find((r) => r.key === p.roomKey)?.name ?? '', jurors: p.jurors, guests: p.guests.filter((g) => g.state !== 'withdrawn').map((g) => ({ name: g.name, how: g.how })) },
    you: { chair: true },
    today: j.days.includes(today),
    phase: p.phase,
    day: shown,
    cur: p.cur,
    next,
    rows: order.map((r) => (r.brk ? { brk: r.brk, from: r.from } : { id: r.id, name: r.name, from: r.spill ? null : r.from, to: r.spill ? null : r.to, state: r.spill ? 'spill' : stateOf(r.id!), moved: p.later.includes(r.id!), note: !!j.notes[r.id!], guide: st.get(r.id!)?.guide ?? null, co: st.get(r.id!)?.co ?? null })),
    may: { run: true, work: !!p.shared, note: true },
    captions: 'off',
    otherDays: j.days.filter((x) => x !== shown).map((x) => ({ day: x, n: ordered(d, j, p).find((o) => o.day === x)?.rows.filter((r) => r.id).length ?? 0 })),
    notes: Object.entries(j.notes).filter(([id]) => j.place[id] === p.n).map(([student, words]) => ({ student, words })),
  };
}

function live(p: SamplePanel, action: string, next: string | null, student?: string): void {
  const finish = () => {
    if (p.cur) p.done.push(p.cur);
    p.cur = null;
  };
  switch (action) {
    case 'start':
      p.phase = 'running';
      p.cur = next;
      break;
    case 'next':
      finish();
      p.cur = next;
      break;
    case 'hold':
      p.phase = 'held';
      break;
    case 'go':
      p.phase = 'running';
      break;
    case 'later': {
      const who = student ?? p.cur;
      if (who && !p.later.includes(who)) p.later.push(who);
      if (who === p.cur) p.cur = null;
      break;
    }
    case 'absent':
      if (p.cur) p.absent.push(p.cur);
      p.cur = null;
      break;
    case 'end':
      p.phase = 'done';
      p.cur = null;
      break;
  }
}

class Refused extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

/** Answers the juries paths of the sample: `parts` is the path below the unit, split at "/". */
export function sampleJuries(d: JurySampleData, method: string, parts: string[], q: URLSearchParams, body: Json, today: string, at: string): unknown {
  const s = load();
  const done = (j: SampleJury, extra: Json = {}) => (keep(s), { ...record(d, j, today), ...extra });
  if (parts[0] === 'terms' && parts[2] === 'batch' && parts.length === 3) return { term: { name: parts[1] }, batches: [d.batch] };
  if (parts[0] === 'terms' && parts[2] === 'batch' && parts[4] === 'juries') {
    if (method === 'GET') {
      const text = (q.get('q') ?? '').toLowerCase();
      return {
        juries: s.juries.map((j) => ({ id: j.id, stage: j.stage, course: j.course })),
        free: STAGES.filter((x) => !s.juries.some((j) => j.stage === x)),
        courses: d.courses.filter((c) => !text || `${c.slug} ${c.title}`.toLowerCase().includes(text)),
        rounds: d.rounds,
        guestsReady: true,
        termsReady: true,
      };
    }
    const course = d.courses.find((c) => c.slug === str(body.course));
    if (!course) throw new Refused(400, 'Choose the project course.');
    const round = d.rounds.find((r) => str(r.key) === str(body.round));
    const n = Number(body.days) || 0;
    const start = str(round?.starts);
    const days = round && start ? Array.from({ length: n }, (_, i) => new Date(Date.parse(`${start}T00:00:00Z`) + i * 86_400_000).toISOString().slice(0, 10)) : [];
    const j: SampleJury = { id: s.next++, stage: str(body.stage), course, days, slot: 60, due: days[0] ? `${days[0]} 09:00` : '', allowGuide: false, state: 'planning', flow: 'planning', sentAt: null, orderAt: null, panels: [panel(1), panel(2)], place: {}, notes: {}, next: 1 };
    resplit(d, j);
    s.juries.push(j);
    return done(j);
  }
  if (parts[0] !== 'juries') return undefined;
  const j = s.juries.find((x) => String(x.id) === parts[1]);
  if (!j) throw new Refused(404, 'No such jury.');
  const rest = parts.slice(2).join('/');
  if (method === 'GET' && rest === '') return record(d, j, today);
  if (method === 'PUT' && rest === '') {
    if (body.days) j.days = arr<string>(body.days).filter(Boolean).sort();
    if (body.slot) j.slot = Number(body.slot);
    if (body.due) j.due = str(body.due);
    if (typeof body.allowGuide === 'boolean') j.allowGuide = body.allowGuide;
    if (Array.isArray(body.panels)) {
      const was = j.panels.length;
      j.panels = arr<Json>(body.panels).map((x, i) => ({ ...(j.panels[i] ?? panel(i + 1)), n: i + 1, jurors: arr<string>(x.jurors), chair: str(x.chair) || null, roomKey: str(x.roomKey) || null }));
      if (j.panels.length !== was) resplit(d, j);
    }
    for (const x of arr<Json>(body.students)) {
      const id = str(x.id);
      if (x.panel !== undefined) j.place[id] = Number(x.panel);
      const who = d.students.find((y) => y.id === id);
      if (who && 'guide' in x) who.guide = str(x.guide) || undefined;
      if (who && 'co' in x) who.co = str(x.co) || undefined;
    }
    return done(j);
  }
  if (method === 'POST' && rest === 'split') return (resplit(d, j), done(j));
  if (method === 'POST' && rest === 'fix') {
    const fix = arr<Json>(record(d, j, today).checks).map((c) => obj(c.fix)).find((f) => f && String(f.id) === str(body.id));
    if (fix?.kind === 'slot') j.slot = Number(fix.n) || 45;
    else if (fix?.kind === 'days') while (j.days.length < (Number(fix.n) || 2)) j.days.push(j.days.length > 0 ? new Date(Date.parse(`${j.days[j.days.length - 1]}T00:00:00Z`) + 86_400_000).toISOString().slice(0, 10) : today);
    else if (fix?.kind === 'room') j.panels.forEach((p, i) => (p.roomKey ??= d.rooms[i % d.rooms.length]?.key ?? null));
    else if (fix?.kind === 'unjuror') j.panels = j.panels.map((p) => (p.n === Number(fix.panel) ? { ...p, jurors: p.jurors.filter((x) => x !== fix.who), chair: p.chair === fix.who ? null : p.chair } : p));
    else resplit(d, j);
    return done(j);
  }
  if (method === 'POST' && rest === 'guests') {
    const p = j.panels.find((x) => x.n === Number(body.panel)) ?? j.panels[0]!;
    const mail = str(body.email);
    p.guests.push({ id: `g${j.next++}`, name: str(body.name), org: str(body.org), how: str(body.how) || 'room', mask: `${mail.slice(0, 1)}•••@${mail.split('@')[1] ?? ''}`, until: j.days[j.days.length - 1] ?? null, state: 'invited', paused: false, accepted: false, invited: j.state !== 'planning' });
    return done(j);
  }
  if (method === 'PUT' && parts[2] === 'guests') {
    for (const p of j.panels) for (const g of p.guests) if (String(g.id) === parts[3]) Object.assign(g, body.withdraw ? { state: 'withdrawn' } : { paused: false, invited: true });
    return done(j);
  }
  if (method === 'POST' && ['send', 'unsend', 'order', 'remind', 'close'].includes(rest)) {
    if (rest === 'send') {
      if (record(d, j, today).hard !== 0) throw new Refused(409, 'Fix the checks first.');
      Object.assign(j, { state: 'sent', flow: 'sent', sentAt: at });
      for (const p of j.panels) for (const g of p.guests) g.invited = true;
    }
    if (rest === 'unsend') Object.assign(j, { state: 'planning', flow: 'planning', sentAt: null });
    if (rest === 'order') j.orderAt = at;
    if (rest === 'close') j.flow = 'closed';
    if (rest === 'remind') return (keep(s), { names: [] });
    return done(j);
  }
  const p = j.panels.find((x) => String(x.n) === parts[3]);
  if (parts[2] === 'panels' && p) {
    if (parts[4] === 'share') p.shared = at;
    if (parts[4] === 'release') p.released = at;
    if (parts[4] === 'day') return dayOf(d, j, p, today);
    if (parts[4] === 'live') {
      live(p, str(body.action), str(dayOf(d, j, p, today).next) || null, body.student === undefined ? undefined : str(body.student));
      keep(s);
      return dayOf(d, j, p, today);
    }
    return done(j);
  }
  if (method === 'PUT' && parts[2] === 'notes') return ((j.notes[parts[3]!] = str(body.words)), keep(s), { ok: true });
  if (method === 'GET' && parts[2] === 'work') {
    if (parts[4]) return { name: 'report.txt', data: btoa(`Report of ${parts[3]}`) };
    return { handin: { files: [{ n: 1, name: 'report.txt' }], receipt: `R-${parts[3]}` } };
  }
  throw new Refused(404, 'No such route in the sample.');
}

export const refusedStatus = (e: unknown): number | null => (e instanceof Refused ? e.status : null);
