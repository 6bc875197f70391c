// The sample's answers for the screens around the board: a teacher's own courses, weeks and days, the asks and the
// confirmation round, the term's steps, visiting days by month, new courses and exams. Their refusals copy the
// server's per-role rules; what the person changes is kept in the sample's stored state.
import { ApiError } from '../../../frame/apiCore';
import { boardData, evaluate, type Model } from '../model/board';
import { normBoard } from '../model/model';
import { arr, obj, str, writeMoment, type Json } from '../model/values';

export interface ScreenCtx {
  role: string;
  /** The caller's name as the sheet spells it (a teacher), else their login name. */
  me: string;
  /** Whether the caller is one of the sheet's teachers. */
  teaches: boolean;
  st: Json;
  now: number;
  save: (what?: string) => void;
  /** A fresh undo id for an action taken now, putting back the state `snap`, with its window. */
  undoable: (snap: string) => { undo: string; undoInMs: number };
  pubOps: unknown[];
  board: unknown;
}

const refuse = (status: number, message: string): never => {
  throw new ApiError({ kind: 'http', status, message });
};

const TERM = { key: 'autumn-2026', name: 'Autumn 2026', start: '2026-08-03', end: '2026-11-13' };
const RUNS = ['head', 'office', 'coord', 'lead', 'leadNoHead'];
const OFFICE = ['head', 'office'];
const notOffice = (role: string) => {
  if (role === 'none' || role === 'student') refuse(403, "You have no part in this department's Office.");
  if (!RUNS.includes(role)) refuse(403, 'No Office for this role.');
};
const BATCHES = ['BDes 1st Sem', 'BDes 3rd Sem', 'MDes 1st Year ID', 'MDes 1st Year AN'];

/** The sample's new courses: one waiting, one returned with a note, one not approved, one approved without its code. */
const NEW_COURSES: Json[] = [
  { id: 31, title: 'Design for Repair', batches: ['BDes 3rd Sem'], committee: 'DUGC', committees: ['DUGC'], proposer: 'Teacher Three', state: 'waiting', credits: 2 },
  { id: 32, title: 'Material Futures', batches: ['MDes 1st Year ID'], committee: 'DPGC', committees: ['DPGC'], proposer: 'Teacher Five', state: 'returned', note: 'Say how the studio weeks are assessed.', credits: 3 },
  { id: 33, title: 'Craft Futures', batches: ['BDes 1st Sem', 'MDes 1st Year AN'], committee: 'confirm', committees: ['DUGC', 'DPGC'], proposer: 'Teacher Two', state: 'not_approved', credits: 3 },
  { id: 34, title: 'Sound for Motion', batches: ['MDes 1st Year AN'], committee: 'DPGC', committees: ['DPGC'], proposer: 'Teacher Six', state: 'approved', credits: 2 },
];
const MEETINGS: Json[] = [
  { id: 1, committee: 'DUGC', no: 11, day: '2026-08-12', onAgenda: false, held: true },
  { id: 2, committee: 'DUGC', no: 12, day: '2026-09-02', onAgenda: true, held: false },
  { id: 3, committee: 'DPGC', no: 7, day: '2026-08-14', onAgenda: false, held: true },
];
/** A teacher whose tenure ends before their weeks, and a room booking the draft's rooms meet. */
export const TENURE = { name: 'Teacher Two', person: 2, until: '2026-09-25' };
const BOOKING = { place: 'Studio 5', at: '2026-10-05', week: 10 };

const model = (c: ScreenCtx, ops: unknown[]): { data: ReturnType<typeof boardData>; m: Model } => {
  const data = boardData(normBoard(c.board).sheet);
  return { data, m: evaluate(data, ops as never) };
};
const weeksOf = (w: number | null, we: number | null): number[] => (w && we ? Array.from({ length: we - w + 1 }, (_, i) => w + i) : []);

interface More {
  conf: Record<string, Json>;
  confirmed: Record<string, Json>;
  away: Record<string, number[]>;
  asks: Json[];
  nc: Record<string, Json>;
  exams: Record<string, Json>;
  renewed: Record<string, string>;
  queries: Json[];
  sent: Record<string, Json>;
  reminded: Record<string, string>;
  fromSheet: boolean;
}
function moreOf(st: Json): More {
  const m = (st.more ??= {}) as Json;
  m.conf ??= { 'BDes 3rd Sem': { at: '2026-08-18 09:00:00', due: '2026-08-28', reminded: null } };
  m.confirmed ??= { 'Teacher Three|o3': { at: '2026-08-18 15:00:00', forYou: false } };
  m.away ??= {};
  m.asks ??= [
    { id: 'k1', who: 'Teacher Four', off: 'o4', code: 'DE 612', title: 'Type and Image', weeksNow: [[3, 5]], wanted: [[4, 6]], text: 'Could it start a week later? I am at a conference in week 3.', at: '2026-08-18 16:00:00', reply: '', state: 'asked' },
  ];
  m.nc ??= {};
  // Two juries of one batch in the same week: the exam check shows until one moves.
  m.exams ??= { o3: { kind: 'jury', week: 15, by: 'Teacher Three' }, o4: { kind: 'jury', week: 15, by: 'Teacher Three' }, o1: { kind: 'endsem', week: null, by: 'Office Sample' } };
  m.renewed ??= {};
  m.queries ??= [{ id: 'q1', batch: 'BDes 3rd Sem', from: 'Teacher Three', text: 'Guest Teacher came for two days, not three, in the panel week.', at: '2026-08-19 11:00:00', done: false }];
  m.sent ??= {};
  m.reminded ??= {};
  m.fromSheet ??= false;
  return m as unknown as More;
}

/** The check list the sample server answers for a draft (every kind it knows, from the sample's state). */
export function sampleChecks(c: ScreenCtx, draftOps: unknown[], accepted: Json[], agreed: Record<string, unknown>): Json {
  const mo = moreOf(c.st);
  const data = boardData(normBoard(c.board).sheet);
  if (data.cx) data.cx.accepted = { ...data.cx.accepted, ...Object.fromEntries(accepted.map((x) => [str(x.key), str(x.choice, 'noted')])) };
  const m = evaluate(data, [...c.pubOps, ...draftOps] as never);
  const shown = m.offs.filter((o) => !o.hidden && o.block === 'studio_calendar');
  const blockers: Json[] = [];
  const warnings: Json[] = [];
  const done: Json[] = [];
  const put = (where: Json[] | null, item: Json) => (where ?? done).push(where ? item : { k: item.k });
  const waiting = BATCHES.filter((b) => !agreed[b]);
  put(waiting.length ? warnings : null, { k: 'lists', agreed: BATCHES.length - waiting.length, of: BATCHES.length, waiting });
  put(m.hard.length ? blockers : null, { k: 'clash', n: m.hard.length });
  const acc = m.clashes.filter((x) => x.accepted !== undefined);
  if (acc.length) warnings.push({ k: 'accepted', n: acc.length, list: acc.map((x) => ({ a: x.a.code, b: x.b?.code ?? x.a.code, accepted: x.accepted })) });
  const noTeacher = shown.filter((o) => !o.fac.length).map((o) => o.code);
  put(noTeacher.length ? warnings : null, { k: 'teacher', codes: noTeacher });
  const noRoom = shown.filter((o) => !o.venues.length).map((o) => o.code);
  put(noRoom.length ? warnings : null, { k: 'room', codes: noRoom });
  const unset = shown.filter((o) => !mo.exams[o.id]);
  put(unset.length ? warnings : null, { k: 'jury', n: unset.length, of: shown.length });
  const exam = examChecks(mo, m);
  if (exam.length) warnings.push({ k: 'exam', list: exam });
  const nc = newCourses(mo);
  const notApproved = nc.filter((x) => x.state === 'not_approved');
  if (notApproved.length) warnings.push({ k: 'notApproved', list: notApproved.map((x) => ({ title: x.title, committee: x.committee })) });
  const tenure = tenureDue(mo, m);
  put(tenure.length ? blockers : null, { k: 'tenure', people: tenure });
  const noCode = nc.filter((x) => x.state === 'approved' && !str(x.code)).map((x) => x.title);
  put(noCode.length ? warnings : null, { k: 'code', titles: noCode });
  const waitingNc = nc.filter((x) => x.state === 'waiting' || x.state === 'returned');
  if (waitingNc.length) warnings.push({ k: 'approval', list: waitingNc.map((x) => ({ title: x.title, committee: x.committee, state: x.state, note: str(x.note) })) });
  const asks = mo.asks.filter((a) => a.state === 'asked').length;
  put(asks ? warnings : null, { k: 'asks', n: asks });
  const silent = confirmRows(c, m).filter((r) => r.sent && !r.confirmed).length;
  put(silent ? warnings : null, { k: 'replied', n: silent });
  const bookings = shown
    .filter((o) => o.venues.includes(BOOKING.place) && o.w !== null && o.we !== null && o.w <= BOOKING.week && BOOKING.week <= o.we)
    .map((o) => ({ place: BOOKING.place, at: BOOKING.at, code: o.code }));
  if (bookings.length) warnings.push({ k: 'booking', n: bookings.length, list: bookings });
  return { gated: !mo.fromSheet, blockers, warnings, done };
}

function examChecks(mo: More, m: Model): Json[] {
  const byWeek = new Map<string, string[]>();
  for (const [off, e] of Object.entries(mo.exams)) {
    if (e.kind !== 'jury') continue;
    const o = m.byId.get(off);
    if (!o) continue;
    for (const g of o.groups) byWeek.set(`${g}|${str(e.week)}`, [...(byWeek.get(`${g}|${str(e.week)}`) ?? []), o.code]);
  }
  return [...byWeek.entries()].filter(([, codes]) => codes.length > 1).map(([k, codes]) => ({ kind: 'batch', week: Number(k.split('|')[1]), group: k.split('|')[0], codes }));
}

function newCourses(mo: More): Json[] {
  return NEW_COURSES.map((x) => ({ ...x, ...(mo.nc[String(x.id)] ?? {}) }));
}

function tenureDue(mo: More, m: Model): Json[] {
  if (mo.renewed[TENURE.name]) return [];
  const weeks = m.offs.filter((o) => !o.hidden && o.fac.includes(TENURE.name) && o.w !== null).map((o) => o.w!);
  const first = weeks.filter((w) => w >= 9).sort((a, b) => a - b)[0];
  return first ? [{ name: TENURE.name, until: TENURE.until, week: first }] : [];
}

/** The teachers each batch asked to confirm, and whether they have. */
function confirmRows(c: ScreenCtx, m: Model) {
  const mo = moreOf(c.st);
  const rows: { name: string; off: string; code: string; group: string; sent: boolean; confirmed: boolean }[] = [];
  for (const o of m.offs.filter((x) => !x.hidden && x.block === 'studio_calendar' && x.w !== null)) {
    for (const name of o.fac) {
      const group = o.groups.find((g) => mo.conf[g]) ?? o.groups[0] ?? '';
      rows.push({ name, off: o.id, code: o.code, group, sent: !!mo.conf[group], confirmed: !!mo.confirmed[`${name}|${o.id}`] });
    }
  }
  return rows;
}

const pad = (n: number) => String(n).padStart(2, '0');
const monthName = (m: string) => new Date(`${m}-01T00:00:00Z`).toLocaleString('en', { month: 'long', year: 'numeric', timeZone: 'UTC' });

/** The screens' routes; undefined for a path this part does not answer. */
export function screenCall(method: string, parts: string[], q: URLSearchParams, b: Json, c: ScreenCtx): unknown {
  const mo = moreOf(c.st);
  const before = JSON.stringify(c.st);
  const at = writeMoment(c.now);
  const termPart = parts[0] === 'terms' && parts.length >= 3;
  const sub = termPart ? parts.slice(2) : [];
  const route = `${method} ${termPart ? `T/${sub.join('/')}` : parts.join('/')}`;
  const pub = () => model(c, c.pubOps);
  const done = (what: string) => {
    const u = c.undoable(before);
    c.save(what);
    return u;
  };

  // A teacher's own courses, weeks, asks and days.
  if (termPart && sub[0] === 'mine') {
    if (c.role === 'none' || c.role === 'student') refuse(403, 'This is for the people who teach or run the timetable.');
    const { data, m } = pub();
    const mineOffs = m.offs.filter((o) => !o.hidden && o.block === 'studio_calendar' && o.w !== null && o.fac.includes(c.me));
    const find = (off: unknown) => mineOffs.find((o) => o.id === str(off)) ?? refuse(404, 'That course is not one of yours this term.');
    const away = mo.away[c.me] ?? [];
    if (route === 'GET T/mine/courses') {
      const courses = mineOffs.map((o) => {
        const ws = weeksOf(o.w, o.we);
        const first = data.weekByN.get(o.w!);
        const last = data.weekByN.get(o.we!);
        const group = o.groups.find((g) => mo.conf[g]);
        const ask = mo.asks.find((a) => a.off === o.id && a.who === c.me && (a.state === 'asked' || a.state === 'answered'));
        const conf = mo.confirmed[`${c.me}|${o.id}`];
        const awayWeeks = ws.filter((w) => away.includes(w));
        const state = ask?.state === 'asked' ? 'asked' : conf ? 'confirmed' : ask?.state === 'answered' ? 'answered' : awayWeeks.length ? 'away' : group ? 'confirm' : 'notyet';
        return {
          id: o.id,
          code: o.code,
          title: o.title,
          batches: o.groups,
          with: o.fac.filter((f) => f !== c.me),
          room: o.venues.join(' + '),
          weeks: ws,
          start: first?.start ?? '',
          end: last?.end ?? '',
          days: ws.reduce((n, w) => n + (data.weekByN.get(w)?.days ?? 0), 0),
          state,
          due: group ? str(mo.conf[group]!.due) : '',
          awayWeeks,
          weekNotes: ws.map((w) => {
            const wk = data.weekByN.get(w);
            return { n: w, days: wk?.days ?? null, hol: (wk?.hol ?? []).map((h) => h.t).join(', ') };
          }),
          answer: ask?.state === 'answered' ? { at: ask.answeredAt, reply: ask.reply } : null,
          ask: ask?.state === 'asked' ? { id: ask.id } : null,
          confirmed: conf ? { at: conf.at, forYou: conf.forYou === true } : null,
        };
      });
      return { linked: c.teaches, courses, weeks: data.sheet.weeks.map((w) => ({ n: w.n, start: w.start, days: w.days })), away };
    }
    if (route === 'POST T/mine/confirm') {
      const o = find(b.off);
      mo.confirmed[`${c.me}|${o.id}`] = { at, forYou: false };
      return done(`Confirmed the weeks of ${o.code}`);
    }
    if (route === 'PUT T/mine/away') {
      mo.away[c.me] = arr<number>(b.weeks).filter((w) => typeof w === 'number');
      return done('Marked the weeks away');
    }
    if (route === 'POST T/mine/ask') {
      const o = find(b.off);
      if (!str(b.text).trim()) refuse(400, 'Say what you would like changed.');
      mo.asks.push({ id: `k${Number(c.st.next ?? 1000)}`, who: c.me, off: o.id, code: o.code, title: o.title, weeksNow: [[o.w, o.we]], wanted: arr(b.weeks), text: str(b.text).slice(0, 600), at, reply: '', state: 'asked' });
      c.st.next = Number(c.st.next ?? 1000) + 1;
      return done(`Asked about ${o.code}`);
    }
    if (method === 'DELETE' && sub[1] === 'ask' && sub[2]) {
      const a = mo.asks.find((x) => x.id === sub[2]) ?? refuse(404, 'No such ask.');
      if (a.who !== c.me) refuse(403, 'Only the teacher who asked withdraws an ask.');
      a.state = 'withdrawn';
      return done('Withdrew an ask');
    }
    if (route === 'GET T/mine/days') return myDays(c);
  }

  // The asks and the confirmation round, for the Head and the office.
  if (parts[0] === 'asks') {
    notOffice(c.role);
    if (method === 'GET') return { asks: mo.asks.map((a) => ({ ...a, weeks: a.wanted })) };
    if (!OFFICE.includes(c.role)) refuse(403, 'The office or the Head answers the teachers’ asks.');
    const a = mo.asks.find((x) => x.id === parts[1]) ?? refuse(404, 'No such ask.');
    if (a.state !== 'asked') refuse(409, 'This ask has its answer already.');
    Object.assign(a, { state: 'answered', reply: str(b.reply).slice(0, 600), answeredAt: at });
    return done(`Answered ${str(a.who)}'s ask`);
  }
  if (termPart && sub[0] === 'confirmations') {
    if (!OFFICE.includes(c.role)) refuse(403, 'Only the office asks teachers to confirm their weeks.');
    if (sub[1] === 'send') {
      if (!BATCHES.includes(str(b.group))) refuse(404, 'No such batch.');
      mo.conf[str(b.group)] = { at, due: str(b.due) || '2026-08-28', reminded: null };
      return done(`Asked ${str(b.group)}'s teachers to confirm their weeks`);
    }
    if (sub[1] === 'remind') {
      const conf = mo.conf[str(b.group)] ?? refuse(409, 'That batch was not asked yet.');
      conf.reminded = at;
      return done(`Reminded ${str(b.group)}'s teachers`);
    }
    if (sub[1] === 'for') {
      const rows = confirmRows(c, pub().m).filter((r) => r.name === str(b.name) && r.sent && !r.confirmed);
      if (!rows.length) refuse(409, 'They have nothing waiting to confirm.');
      for (const r of rows) mo.confirmed[`${r.name}|${r.off}`] = { at, forYou: true };
      return done(`Confirmed for ${str(b.name)}`);
    }
  }

  // The term's steps.
  if (route === 'GET T/steps') {
    notOffice(c.role);
    const { m } = pub();
    const agreed = obj(obj(c.st.batchSample)?.agreed) ?? {};
    const rows = confirmRows(c, m);
    const checks = sampleChecks(c, arr(obj(c.st.drafts)?.A), arr(c.st.accepted), agreed);
    const placed = m.offs.filter((o) => !o.hidden && o.block === 'studio_calendar');
    const nAgreed = BATCHES.filter((x) => agreed[x]).length;
    const openAsks = mo.asks.filter((a) => a.state === 'asked').length;
    const pubAt = str(c.st.pubAt);
    const month = '2026-08';
    const steps = [
      { key: 'lists', state: nAgreed === BATCHES.length ? 'done' : 'now', agreed: nAgreed, of: BATCHES.length },
      { key: 'confirm', state: 'now', due: '2026-08-28', asked: Object.keys(mo.conf).length, of: BATCHES.length, confirmed: rows.filter((r) => r.confirmed).length, teachers: rows.length, changes: 0, silent: rows.filter((r) => r.sent && !r.confirmed).length },
      { key: 'asks', state: openAsks ? 'now' : 'done', asks: openAsks, clashes: m.hard.length },
      { key: 'running', state: 'notyet' },
      { key: 'board', state: 'now', on: placed.filter((o) => o.w !== null).length, of: placed.length },
      { key: 'checks', state: arr(checks.blockers).length ? 'now' : 'done', blocks: arr(checks.blockers).length, warnings: arr(checks.warnings).length },
      { key: 'publish', state: pubAt ? 'done' : 'coming', ...(pubAt ? { at: pubAt } : {}) },
      { key: 'exams', state: 'now', of: placed.length, unset: placed.filter((o) => !mo.exams[o.id]).length },
      { key: 'visiting', state: 'coming', month, sent: !!mo.sent[month], checked: 1, of: 2 },
    ];
    const batches = BATCHES.map((g) => {
      const mine = rows.filter((r) => r.group === g);
      const silentNames = [...new Set(mine.filter((r) => r.sent && !r.confirmed).map((r) => r.name))];
      return {
        group: g,
        label: g,
        agreed: agreed[g] ?? null,
        sent: mo.conf[g] ? { at: mo.conf[g]!.at, due: mo.conf[g]!.due } : null,
        reminded: mo.conf[g]?.reminded ? { at: mo.conf[g]!.reminded } : null,
        courses: placed.filter((o) => o.groups.includes(g)).length,
        teachers: new Set(mine.map((r) => r.name)).size,
        confirmed: new Set(mine.filter((r) => r.confirmed).map((r) => r.name)).size,
        silent: silentNames.map((name) => ({ name, courses: mine.filter((r) => r.name === name).map((r) => r.code) })),
        mayActFor: OFFICE.includes(c.role),
        late: false,
      };
    });
    return { term: { name: TERM.name, start: TERM.start }, steps, batches };
  }

  // Visiting days by month, for the office.
  if (termPart && sub[0] === 'visiting' && (sub.length === 1 || sub[1] === 'queries' || ['sent', 'remind', 'sheet'].includes(sub[2] ?? ''))) {
    if (!OFFICE.includes(c.role) && c.role !== 'lead') refuse(403, 'Visiting days are kept by the office.');
    const months = ['2026-08', '2026-09', '2026-10'];
    if (route === 'GET T/visiting') {
      const month = q.get('month') || '2026-08';
      const checked = obj(obj(c.st.batchSample)?.checked) ?? {};
      const batches = ['BDes 3rd Sem', 'MDes 1st Year ID'].map((id) => ({ id, name: id, state: mo.sent[month] ? 'sent' : obj(checked[`${id}|${month}`]) ? 'checked' : 'waiting', remindedAt: mo.reminded[`${month}|${id}`] ?? null }));
      const rows = month === '2026-08'
        ? [
            { name: 'Guest Teacher', contract: { perMonth: 8, text: 'Visiting, 8 days a month' }, lines: [{ code: 'DE 612', title: 'Type and Image', days: 6 }, { code: '', title: 'Jury panel', days: 1 }], paid: 7, batches },
            { name: 'Visiting Maker', contract: null, lines: [{ code: '', title: 'Co-guide', days: 0.5 }], paid: null, batches: batches.slice(1) },
          ]
        : [];
      return {
        month,
        monthName: monthName(month),
        months: months.map((x) => ({ month: x, state: mo.sent[x] ? 'sent' : '' })),
        rows,
        batches,
        sent: mo.sent[month] ?? null,
        mayWithout: true,
        waitDays: 3,
        queries: mo.queries.filter((x) => !x.done),
      };
    }
    if (method === 'POST' && sub[2] === 'sent') {
      mo.sent[sub[1]!] = { at, by: c.me, without: b.without === true ? ['MDes 1st Year ID'] : [] };
      return done(`Sent ${sub[1]!}'s visiting days to accounts`);
    }
    if (method === 'POST' && sub[2] === 'remind') {
      mo.reminded[`${sub[1]!}|${sub[3] ?? ''}`] = at;
      return done(`Reminded ${sub[3] ?? ''} to check ${sub[1]!}`);
    }
    if (method === 'GET' && sub[2] === 'sheet') {
      const m = sub[1]!;
      const rows = [['Name', 'Month', 'Days'], ['Guest Teacher', m, '7'], ['Visiting Maker', m, '0.5']];
      return { filename: `visiting-days-${m}.csv`, csv: rows.map((r) => r.join(',')).join('\n') + '\n', rows: rows.length - 1 };
    }
    if (method === 'PUT' && sub[1] === 'queries' && sub[2]) {
      const x = mo.queries.find((y) => y.id === sub[2]) ?? refuse(404, 'No such query.');
      x.done = b.done === true;
      return done('Marked a query');
    }
  }

  // New courses and their committee decisions.
  if (parts[0] === 'newcourses') {
    notOffice(c.role);
    const may = c.role === 'office' ? true : 'The office records the committees’ decisions.';
    if (method === 'GET') return { may: { record: may }, courses: newCourses(mo).map((x) => ({ ...x, term: { name: TERM.name }, meetings: MEETINGS.filter((m) => arr(x.committees).includes(m.committee)), decisions: arr(x.decisions) })) };
    if (may !== true) refuse(403, may);
    const x = newCourses(mo).find((y) => String(y.id) === parts[1]) ?? refuse(404, 'No such new course.');
    const own = (mo.nc[String(x.id)] ??= {});
    if (parts[2] === 'decision') {
      const out = str(b.outcome);
      if (!['approved', 'returned', 'not_approved'].includes(out)) refuse(400, 'Choose what the committee decided.');
      const held = MEETINGS.find((m) => String(m.id) === str(b.meeting));
      const meeting = held ? { committee: held.committee, no: held.no, day: held.day } : { committee: str(b.committee), no: Number(b.no ?? 0), day: str(b.day) || at.slice(0, 10) };
      Object.assign(own, { state: out, note: str(b.note), meeting, decisions: [...arr(x.decisions), { id: Number(c.st.next ?? 1), ...meeting, outcome: out, by: c.me, at, note: str(b.note) }] });
      return { ...done(`Recorded the ${str(meeting.committee)}'s decision on ${str(x.title)}`), told: 2 };
    }
    if (parts[2] === 'code') {
      if (x.state !== 'approved') refuse(409, 'A code is given once the committee approves the course.');
      own.code = str(b.code).trim().slice(0, 20);
      return done(`Gave ${str(x.title)} its code`);
    }
  }

  // Exams: each studio course's end-sem, jury week or none.
  if (termPart && sub[0] === 'exams') {
    notOffice(c.role);
    const may = c.role === 'head' || c.role === 'coord' ? true : 'The timetable coordinator sets the exams.';
    const draft = q.get('draft') === 'B' ? arr(obj(c.st.drafts)?.B) : q.get('draft') === 'pub' ? [] : arr(obj(c.st.drafts)?.A);
    const { data, m } = model(c, [...c.pubOps, ...draft]);
    if (method === 'GET') {
      const shown = m.offs.filter((o) => !o.hidden && o.block === 'studio_calendar');
      return {
        may,
        endsem: { start: '2026-11-16', end: '2026-11-27' },
        weeks: [...data.sheet.weeks.map((w) => ({ n: w.n, start: w.start, inTerm: true })), { n: 16, start: '2026-11-16', inTerm: false }],
        checks: { unset: shown.filter((o) => !mo.exams[o.id]).length, items: examChecks(mo, m) },
        exams: shown.map((o) => ({ off: o.id, code: o.code, title: o.title, groups: o.groups, w: o.w, we: o.we, kind: str(mo.exams[o.id]?.kind) || null, week: mo.exams[o.id]?.week ?? null, by: str(mo.exams[o.id]?.by), may: true })),
      };
    }
    if (may !== true) refuse(403, may);
    const o = m.byId.get(str(b.off)) ?? refuse(404, 'No such course on the board.');
    if (b.kind === null) delete mo.exams[o.id];
    else if (['endsem', 'jury', 'none'].includes(str(b.kind))) mo.exams[o.id] = { kind: b.kind, week: b.kind === 'jury' ? (b.week ?? o.we ?? 1) : null, by: c.me };
    else refuse(400, 'End-sem, a jury week, or none.');
    return done(`Set the exam of ${o.code}`);
  }

  // A person's record, their renewal and the weeks they are away, answered by the office.
  if (method === 'PUT' && parts[0] === 'people' && parts[2] === 'record') {
    if (!OFFICE.includes(c.role)) refuse(403, 'The office keeps the people records.');
    return done('Changed a person’s record');
  }
  if (method === 'POST' && parts[0] === 'people' && parts[2] === 'renew') {
    if (c.role !== 'office') refuse(403, 'The office renews a tenure.');
    if (Number(parts[1]) === TENURE.person) mo.renewed[TENURE.name] = str(b.until) || '2027-05-31';
    return { ...done('Renewed a tenure'), told: 1 };
  }
  if (parts[0] === 'unavailable' && parts[1]) {
    if (!OFFICE.includes(c.role)) refuse(403, 'The office answers the weeks not available.');
    return done(method === 'DELETE' ? 'Took back weeks not available' : 'Answered weeks not available');
  }

  // The term's data brought in from a sheet: its check list no longer holds sending back.
  if (method === 'POST' && parts[0] === 'import' && b.dry !== true) {
    mo.fromSheet = true;
    c.save('Brought in the term data from a sheet');
  }
  if (method === 'POST' && termPart && sub[0] === 'layout' && b.dry === false) {
    mo.fromSheet = false;
    c.save();
  }
  return undefined;
}

/** My days: the sample's visiting teacher is the caller, when they teach. */
function myDays(c: ScreenCtx): Json {
  if (!c.teaches) return { visiting: false };
  const months = ['2026-08', '2026-09'].map((month, i) => ({
    month,
    paid: i === 0 ? 7 : 0,
    paidFrom: i === 0 ? [{ code: 'DE 612', from: month, days: 6 }, { code: '', from: month, days: 1 }] : [],
    carriedOut: 0,
    batches: [{ name: 'BDes 3rd Sem', state: i === 0 ? 'checked' : 'waiting', at: i === 0 ? '2026-08-19 10:00:00' : null }],
  }));
  return {
    visiting: true,
    history: false,
    total: 7,
    contract: { perMonth: 8, text: 'Visiting, 8 days a month' },
    rules: { perCredit: 2 },
    lines: [
      { key: 'c1', kind: 'course', code: 'DE 612', title: 'Type and Image', weeks: [3, 4, 5], days: 6, payable: 6 },
      { key: 'p1', kind: 'panel', n: 1, students: 6, days: 1, payable: 1 },
    ],
    months,
    over: 0,
    afterTenure: 0,
    term: TERM.key,
    today: `2026-08-${pad(20)}`,
  };
}
