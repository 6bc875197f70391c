// The sample Office server in the page (development builds): answers the Office's paths from the made-up sample
// and keeps what the person changes in local storage. Its refusals and limits copy the real server's.
import { ApiError } from '../../../frame/apiCore';
import { boardData, changeLines, evaluate, removalsDue, teacherShare } from '../model/board';
import { normBoard, type Op } from '../model/model';
import { arr, clone, obj, str, texts, writeMoment, type Json } from '../model/values';
import type { ScreenCtx } from './screens';

export const STATE_KEY = 'kelm-office.fixture.v2';
export const ROLE_KEY = 'kelm-office.fixture.role';
export const SAMPLE_ROLES = ['head', 'office', 'coord', 'lead', 'viewer', 'faculty', 'none', 'leadNoHead', 'student', 'off'] as const;
export const PUBLISH_TOKEN_MS = 120_000;
export const PUBLISH_UNDO_MS = 7_000;
export const SAMPLE_MAIL_DOMAIN = 'sample.edu.in';

type Sample = typeof import('./server').SAMPLE;
let sample: Sample | null = null;
const loadSample = async (): Promise<Sample> => (sample ??= (await import('./server')).SAMPLE);

interface State {
  meet?: Json;
  seeded: boolean;
  pubOps: Op[];
  pubAt: string | null;
  drafts: { A: Op[]; B: Op[] | null };
  sent: { at: string; by: string; draft: string } | null;
  requests: Json[];
  reqState: Record<string, string>;
  reqGone: string[];
  notes: Json[];
  noteState: Record<string, string>;
  noteGone: string[];
  q: Record<string, string>;
  invites: Record<string, string>;
  pack: Json | null;
  deleg: Json[] | null;
  audit: Json[];
  inbox: Json[];
  next: number;
  holders: Json[];
  holderGone: unknown[];
  perms: Json[];
  claims: Json[];
  claimState: Record<string, string>;
  removals: Json[];
  accepted: Json[];
  // My batch, Project rounds and Committees
  batchSample?: Json;
}

const fresh = (): State => ({
  seeded: false,
  pubOps: [],
  pubAt: null,
  drafts: { A: [], B: null },
  sent: null,
  requests: [],
  reqState: {},
  reqGone: [],
  notes: [],
  noteState: {},
  noteGone: [],
  q: {},
  invites: {},
  pack: null,
  deleg: null,
  audit: [],
  inbox: [],
  next: 1000,
  holders: [],
  holderGone: [],
  perms: [],
  claims: [],
  claimState: {},
  removals: [],
  accepted: [],
});

// Stands in when local storage is unavailable, for the life of the page.
const memory = new Map<string, string>();
function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return memory.get(key) ?? null;
  }
}
function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    memory.set(key, value);
  }
}

function loadState(): State {
  try {
    return { ...fresh(), ...(JSON.parse(read(STATE_KEY) ?? '{}') as Partial<State>) };
  } catch {
    return fresh();
  }
}

const tokens = new Map<string, { draft: string; version: string; until: number }>();
/** Plain actions that can be taken back within the window: undo id -> the state before. */
const undos = new Map<string, { snap: string; until: number }>();
let lastPublish: { id: string; undoUntil: number; snap: string; undone: boolean; people: number; groups: number } | null = null;

export function lookAs(role: string): void {
  write(ROLE_KEY, role);
  if (typeof window !== 'undefined') window.dispatchEvent(new Event('kelm-office-me'));
}
export function lookingAs(): string {
  const r = (read(ROLE_KEY) ?? '').split(':')[0]!;
  return (SAMPLE_ROLES as readonly string[]).includes(r) ? r : 'office';
}
/** For tests: forget the sample's state and its open tokens. */
export function resetSample(): void {
  write(STATE_KEY, '{}');
  tokens.clear();
  undos.clear();
  lastPublish = null;
}

const refuse = (status: number, message: string): never => {
  throw new ApiError({ kind: 'http', status, message });
};

export function inviteSample(names: string[], cancel = false): void {
  const st = loadState();
  for (const n of names) {
    if (cancel) delete st.invites[n];
    else st.invites[n] = st.invites[n] === 'invited' ? 'joined' : 'invited';
  }
  write(STATE_KEY, JSON.stringify(st));
}

const versionOf = (st: State, draft: string): string =>
  `${st.pubOps.map((o) => o.id).join(',')}|${draft === 'pub' ? '' : ((draft === 'B' ? st.drafts.B : st.drafts.A) ?? []).map((o) => o.id).join(',')}`;

export async function sampleCall(method: string, path: string, body?: unknown, now: number = Date.now()): Promise<unknown> {
  const S = await loadSample();
  const role = lookingAs();
  const recRole = role === 'student' ? 'none' : role === 'off' ? 'head' : role;
  const who = S.people[recRole] ?? S.people.office!;
  const st = loadState();
  const at = writeMoment(now);
  const save = (what?: string) => {
    if (what) st.audit = [{ at, who: who.name, what }, ...st.audit].slice(0, 80);
    write(STATE_KEY, JSON.stringify(st));
  };
  const recorded = (key: string, r = recRole): unknown => {
    const route = S.routes[r]?.[key];
    if (!route) return refuse(404, 'No such route.');
    const answer = clone(S.answers[route.answer]);
    if (route.status >= 400) return refuse(route.status, str(obj(answer)?.error) || 'Refused.');
    return answer;
  };
  if (!st.seeded) {
    const b = obj(S.answers['board-A']) ?? {};
    st.drafts.A = arr<Op>(obj(b.draft)?.ops);
    st.pubOps = arr<Op>(obj(b.published)?.ops);
    st.seeded = true;
    save();
  }
  const term = S.meta.term;
  const [route, query = ''] = path.split('?');
  const parts = route!.split('/').map(decodeURIComponent);
  const q = new URLSearchParams(query);
  const b = obj(body) ?? {};
  const mayDraft = role === 'head' || role === 'coord';
  // Meetings
  if (parts[0] === 'meetings' || parts[0] === 'actions' || (parts[0] === 'committees' && parts[2] === 'ai')) {
    const snap = JSON.stringify(st);
    const undo = (): string => {
      const id = `u${st.next++}`;
      undos.set(id, { snap, until: now + PUBLISH_UNDO_MS });
      return id;
    };
    const a = await meetingCall(method, parts, q, b, st, role, S.meta.today, undo);
    save();
    return a;
  }
  const sheetData = () => boardData(normBoard(S.answers['board-pub']).sheet);
  // My batch, Project rounds and Committees
  const batchAnswer = await batchSampleCall(method, parts, q, b, { role, who: who.name, st, save, now });
  if (batchAnswer !== undefined) return batchAnswer;

  // Juries: a batch's stage presentations, their panels, days and notes.
  if (parts[0] === 'juries' || (parts[0] === 'terms' && parts[2] === 'batch' && (parts.length === 3 || parts[4] === 'juries'))) {
    const J = await import('../juries');
    try {
      return J.sampleJuries((await import('./server')).JURY_SAMPLE, method, parts, q, b, S.meta.today, at);
    } catch (e) {
      const status = J.refusedStatus(e);
      if (status) return refuse(status, (e as Error).message);
      throw e;
    }
  }

  // A teacher's own weeks, the asks and confirmations, the steps, visiting days, new courses and exams.
  const screens = await import('./screens');
  const screenCtx = (): ScreenCtx => ({
    role,
    me: who.person ?? who.name,
    teaches: !!who.person,
    st: st as unknown as Json,
    now,
    save,
    undoable: (snap: string) => {
      const id = `u${st.next++}`;
      undos.set(id, { snap, until: now + PUBLISH_UNDO_MS });
      return { undo: id, undoInMs: PUBLISH_UNDO_MS };
    },
    pubOps: st.pubOps,
    board: S.answers['board-pub'],
  });
  const screenAnswer = screens.screenCall(method, parts, q, b, screenCtx());
  if (screenAnswer !== undefined) {
    save();
    return screenAnswer;
  }

  // School setup's studio pool, acting-Head orders, tenure renewal and weeks not available.
  const setupAnswer = setupSampleCall(method, route!, parts, b, st as unknown as Json, { who: who.name, at, role });
  if (setupAnswer !== undefined) {
    save();
    return setupAnswer;
  }
  if (method === 'GET') {
    if (route === 'me') {
      if (role === 'off') return { off: true };
      const me = recorded('GET me') as Json;
      if (role === 'student') me.groups = [{ id: 'BDes 1st Sem', short: 'B1', prog: 'BDes' }, { id: 'BDes 3rd Sem', short: 'B3', prog: 'BDes' }];
      if (st.deleg) me.delegations = st.deleg;
      if (st.pack) me.dept = { ...(obj(me.dept) ?? {}), ...st.pack };
      const first = texts(me.roles).find((r) => r !== 'faculty');
      const can = (me.can = { ...(obj(me.can) ?? {}) });
      const off: Json = (me.turnedOff = { ...(obj(me.turnedOff) ?? {}) });
      const headWord = str(obj(obj(me.dept)?.words)?.head) || 'Head';
      for (const p of st.perms.filter((x) => x.role === first)) {
        can[str(p.cap)] = p.on ? true : `The ${headWord} has turned this off for this role.`;
        if (!p.on) off[str(p.cap)] = { role: p.role, by: p.by, at: p.at };
      }
      if (role === 'leadNoHead' && st.holders.some((h) => h.role === 'head' && !h.invited)) {
        me.headless = false;
        can.appoint = 'The department has a Head: the Head gives every role now.';
      }
      return me;
    }
    if (route === 'roles') {
      const r = recorded('GET roles') as Json;
      r.roles = [...arr<Json>(r.roles), ...st.holders].filter((h) => !st.holderGone.includes(h.id));
      const cells = obj(obj(r.matrix)?.cells) ?? {};
      for (const p of st.perms) {
        const cell = obj(obj(cells[str(p.role)])?.[str(p.cap)]);
        if (cell) Object.assign(cell, { v: p.on ? cell.base || 1 : 0, changed: { on: p.on, by: p.by, at: p.at } });
      }
      return r;
    }
    if (route === 'claims') {
      const r = recorded('GET claims') as Json;
      const answers = (c: Json) => (c.role === 'head' ? role === 'leadNoHead' : role === 'head');
      const mine = st.claims
        .filter((c) => c.name === who.name || answers(c))
        .reverse()
        .map((c): Json => ({
          ...c,
          mine: c.name === who.name,
          can: c.name === who.name ? 'Nobody confirms their own claim.' : answers(c) ? true : 'A claim to this role is confirmed by the Head.',
        }));
      r.claims = [...mine, ...arr<Json>(r.claims)].map((c: Json) => ({ ...c, state: st.claimState[String(c.id)] ?? c.state }));
      return r;
    }
    if (route === 'removals') return [...[...st.removals].reverse(), ...arr(recorded('GET removals'))];
    if (route === 'pack') return { ...(recorded('GET pack') as Json), ...(st.pack ?? {}) };
    if (route === 'audit') {
      const r = recorded('GET audit') as Json;
      return { ...r, items: [...st.audit, ...arr(r.items)] };
    }
    if (route === 'requests') {
      const r = recorded('GET requests') as Json;
      const from = (x: Json) => r.all === true || x.from === who.name;
      const fix = (xs: Json[], state: Record<string, string>, gone: string[]) =>
        xs.filter((x) => !gone.includes(String(x.id))).map((x) => ({ ...x, state: state[String(x.id)] ?? x.state }));
      return {
        ...r,
        requests: fix([...[...st.requests].reverse().filter(from), ...arr<Json>(r.requests)], st.reqState, st.reqGone),
        notes: fix([...[...st.notes].reverse().filter(from), ...arr<Json>(r.notes)], st.noteState, st.noteGone),
        inbox: st.inbox,
      };
    }
    if (route === 'questions') return arr<Json>(recorded('GET questions')).map((x) => ({ ...x, state: st.q[str(x.id)] ?? x.state }));
    if (route === 'people') {
      const r = recorded('GET people') as Json;
      return { ...r, people: arr<Json>(r.people).map((p) => (st.invites[str(p.name)] ? { ...p, invite: st.invites[str(p.name)] } : p)) };
    }
    if (parts[0] === 'terms' && parts[2] === 'board') {
      const d = q.get('draft') ?? 'pub';
      const r = recorded(`GET terms/${term}/board?draft=${d === 'B' ? 'A' : d}`) as Json;
      r.published = { ops: st.pubOps, at: st.pubAt };
      const sheet = obj(r.sheet);
      const ctx = obj(sheet?.ctx);
      if (sheet && ctx) sheet.ctx = { ...ctx, accepted: [...arr(ctx.accepted), ...st.accepted] };
      if (d !== 'pub') {
        r.draft = { key: d, ops: (d === 'B' ? st.drafts.B : st.drafts.A) ?? [], sent: st.sent && st.sent.draft === d ? st.sent : null };
        r.drafts = { A: st.drafts.A.length, B: st.drafts.B ? st.drafts.B.length : null };
      } else {
        delete r.draft;
        delete r.drafts;
      }
      r.version = versionOf(st, d);
      return r;
    }
    if (parts[0] === 'terms' && parts[2] === 'my') {
      if (role === 'none' || role === 'student') refuse(403, 'This is for the people who teach or run the timetable.');
      const r = clone(S.answers['board-pub']) as Json;
      return { ...r, published: { ops: st.pubOps, at: st.pubAt }, draft: null, drafts: null, version: versionOf(st, 'pub'), mine: { name: who.person ?? who.login } };
    }
    if (parts[0] === 'terms' && parts[2] === 'week') {
      if (role === 'off') refuse(404, 'No term data yet.');
      const data = sheetData();
      const date = q.get('date') ?? '';
      const group = q.get('group') ?? '';
      const week = data.sheet.weeks.find((x) => x.start <= date && date <= x.end) ?? null;
      const m = evaluate(data, st.pubOps);
      const blocks = m.offs
        .filter((o) => !o.hidden && o.groups.includes(group))
        .filter((o) => o.block === 'weekly_recurring' || (week && o.w !== null && o.we !== null && o.w <= week.n && week.n <= o.we))
        .map((o) => ({ id: o.id, code: o.code, title: o.title, type: o.type, block: o.block, slot: o.slot, sess: o.sess ?? null, venues: o.venues, fac: o.fac, w: o.w, we: o.we }));
      return { group, date, published: st.pubAt, week: week ? week.n : null, blocks, term };
    }
    if (parts[0] === 'terms' && parts[2] === 'publish' && parts[3]) {
      if (!lastPublish || lastPublish.id !== parts[3]) refuse(404, 'No such publish.');
      const p = lastPublish!;
      const state = p.undone ? 'undone' : now < p.undoUntil ? 'pending' : 'live';
      return { state, undoUntil: writeMoment(p.undoUntil), undoInMs: Math.max(0, p.undoUntil - now), now: at, people: p.people, groups: p.groups };
    }
    if (parts[0] === 'terms' && parts[2] === 'checks') {
      if (!mayDraft && !['office', 'lead', 'leadNoHead'].includes(role)) refuse(403, 'This role sees only what is published.');
      const d = q.get('draft') === 'B' ? 'B' : 'A';
      const agreed = obj(obj(st.batchSample)?.agreed) ?? {};
      return screens.sampleChecks(screenCtx(), (d === 'B' ? st.drafts.B : st.drafts.A) ?? [], st.accepted, agreed);
    }
    if (parts[0] === 'terms' && parts[2] === 'loads') {
      if (role !== 'head') refuse(403, 'Loads are for the Head and the timetable coordinator only.');
      const data = sheetData();
      const d = q.get('draft') ?? 'pub';
      const m = evaluate(data, [...st.pubOps, ...(d === 'pub' ? [] : ((d === 'B' ? st.drafts.B : st.drafts.A) ?? []))]);
      const people = [...data.names]
        .sort()
        .map((name) => ({ name, share: teacherShare(data, m, name, 6) }))
        .filter((p) => p.share.weeks > 0)
        .map(({ name, share }) => ({
          name,
          courses: share.courses.map((c) => (c.shared ? `${c.code} (shared)` : c.code)),
          credits: share.credits,
          autumn: share.credits,
          spring: null,
          year: share.credits,
          studioWeeks: share.weeks,
          studioDays: share.days,
          hours: share.hours,
          noCredit: share.noCredit,
        }));
      return {
        term,
        draft: d,
        sorted: 'name',
        reference: 'Dorvik reference: 20 credits a year',
        hoursPerDay: 6,
        year: term,
        scope: 'Tavrel courses only',
        columns: { autumn: { key: term, name: 'Autumn 2026', source: d === 'pub' ? 'published' : 'draft' }, spring: null },
        people,
      };
    }
    return recorded(`GET ${path}`);
  }

  // --- changes ---
  const key = `${method} ${parts.map((p, i) => (parts[0] === 'terms' && i === 1 ? ':t' : p)).join('/')}`;
  const draftOf = (k: string) => (k === 'B' ? (st.drafts.B ??= []) : st.drafts.A);
  if (key === 'POST terms/:t/draft/ops') {
    if (!mayDraft) refuse(403, 'Read-only: the timetable coordinator drafts the board.');
    const d = str(b.draft) === 'B' ? 'B' : 'A';
    const op: Op = { ...(obj(b.op) as Op), id: `d${st.next++}`, reason: str(b.reason), by: who.name, at };
    draftOf(d).push(op);
    save(`Kept in Draft ${d}${op.reason ? ` (${op.reason})` : ''}`);
    const { id, reason, by, at: when, ...own } = op;
    return { op: { id, op: own, label: '', reason, by, at: when, draft: d } };
  }
  if (method === 'DELETE' && key.startsWith('DELETE terms/:t/draft/ops/')) {
    const id = parts[4]!;
    for (const k of ['A', 'B'] as const) {
      const list = k === 'A' ? st.drafts.A : st.drafts.B;
      const i = list ? list.findIndex((o) => o.id === id) : -1;
      if (i < 0) continue;
      if (role === 'coord' && list![i]!.by !== who.name) refuse(403, 'A coordinator takes back only their own changes. Ask the office.');
      list!.splice(i, 1);
      save(`Took back from Draft ${k}`);
      return { removed: id };
    }
    refuse(404, 'That change is not in the draft.');
  }
  if (key === 'POST terms/:t/drafts') {
    if (!mayDraft) refuse(403, 'Read-only: this role cannot change the timetable.');
    if (b.action === 'copy') {
      if (st.drafts.B?.length) refuse(409, 'Draft B is there already.');
      if (!st.drafts.A.length) refuse(409, 'Draft A has no changes to copy yet.');
      st.drafts.B = st.drafts.A.map((o) => ({ ...o, id: `d${st.next++}` }));
    } else if (b.action === 'keep' && b.which === 'B') {
      if (role === 'coord') refuse(403, 'Keeping one whole draft is for the office and the Head.');
      st.drafts.A = st.drafts.B ?? [];
      st.drafts.B = null;
    } else st.drafts.B = null;
    save();
    return { drafts: { A: st.drafts.A.length, B: st.drafts.B ? st.drafts.B.length : null } };
  }
  const undoable = (): string => {
    const id = `u${st.next++}`;
    undos.set(id, { snap: JSON.stringify(st), until: now + PUBLISH_UNDO_MS });
    return id;
  };
  if (key === 'POST terms/:t/send/back') {
    if (role !== 'head') refuse(403, 'Only the Head sends a draft back.');
    if (!st.sent) refuse(409, 'The draft is not with the Head.');
    const undo = undoable();
    st.sent = null;
    save(`Sent the draft back: ${str(b.note).slice(0, 80)}`);
    return { undo, undoInMs: PUBLISH_UNDO_MS, now: at };
  }
  if (key === 'POST terms/:t/clashes/accept') {
    if (role !== 'head' && role !== 'coord') refuse(403, 'Accepting a clash is for the Head and the timetable coordinator.');
    if (!str(b.key)) refuse(400, 'Which clash?');
    const undo = undoable();
    st.accepted = [...st.accepted.filter((x) => x.key !== b.key), { key: str(b.key), choice: str(b.choice, 'noted'), by: who.name, at, id: `a${st.next++}` }];
    save(`Accepted a clash with a note (${str(b.choice)})`);
    return { undo, undoInMs: PUBLISH_UNDO_MS, now: at };
  }
  if (method === 'DELETE' && parts[0] === 'terms' && parts[2] === 'clashes' && parts[3] === 'accept' && parts[4]) {
    if (role !== 'head' && role !== 'coord') refuse(403, 'Accepting a clash is for the Head and the timetable coordinator.');
    const undo = undoable();
    st.accepted = st.accepted.filter((x) => x.key !== parts[4] && x.id !== parts[4]);
    save('Took back an accepted clash');
    return { undo, undoInMs: PUBLISH_UNDO_MS, now: at };
  }
  if (key === 'POST terms/:t/ripple') {
    // What else a change touches: the incoming teacher's credits and confirmation, and a tenure that ends first.
    const op = (obj(b.op) ?? {}) as Op;
    const data = sheetData();
    const m = evaluate(data, [...st.pubOps, ...((str(b.draft) === 'B' ? st.drafts.B : st.drafts.A) ?? [])]);
    const names = texts((op as Json).fac).length ? texts((op as Json).fac) : [str((op as Json).to)].filter(Boolean);
    const loads = names.map((name) => {
      const from = teacherShare(data, m, name, 6).credits;
      return { name, from, to: Math.round((from + 0.5) * 10) / 10 };
    });
    const more = obj((st as unknown as Json).more);
    const renewed = obj(more?.renewed) ?? {};
    const tenure = names.filter((n) => n === screens.TENURE.name && !renewed[n]).map((name) => ({ name, until: screens.TENURE.until }));
    return { changes: { loads, days: [], confirm: names, tenure } };
  }
  if (method === 'POST' && parts[0] === 'undo' && parts[1]) {
    const u = undos.get(parts[1]);
    if (!u) refuse(404, 'Nothing to undo with that id.');
    if (now >= u!.until) refuse(409, 'Too late: the seven seconds are over.');
    undos.delete(parts[1]);
    write(STATE_KEY, u!.snap);
    return {};
  }
  if (key === 'POST terms/:t/send') {
    if (role !== 'coord') refuse(403, 'This role cannot send drafts.');
    const undo = b.undo ? null : undoable();
    st.sent = b.undo ? null : { at, by: who.name, draft: str(b.draft, 'A') };
    save(b.undo ? 'Took the draft back from the HoD' : `Sent Draft ${str(b.draft, 'A')} to the HoD`);
    return undo ? { sent: st.sent, undo, undoInMs: PUBLISH_UNDO_MS, now: at } : { sent: st.sent };
  }
  if (key === 'POST terms/:t/publish/token' || key === 'POST terms/:t/publish') {
    if (role !== 'head') refuse(403, 'Only the Head publishes (an acting Head too, in the dates the office recorded).');
    const d = str(b.draft) === 'B' ? 'B' : 'A';
    if (key.endsWith('publish')) {
      const tk = tokens.get(str(b.token));
      tokens.delete(str(b.token));
      if (!tk || tk.until < now || tk.draft !== d || tk.version !== str(b.version)) refuse(409, 'Confirm the publish again: the confirmation ran out or the draft changed.');
    }
    if (!draftOf(d).length) refuse(409, 'Nothing to publish: the draft matches the published timetable.');
    if (typeof b.version === 'string' && b.version !== versionOf(st, d))
      refuse(409, 'The draft changed while you were reviewing it. Look at the review again, then publish.');
    if (key.endsWith('token')) {
      const token = `tok-${st.next++}`;
      tokens.set(token, { draft: d, version: versionOf(st, d), until: now + PUBLISH_TOKEN_MS });
      save();
      return { token, expiresInSec: PUBLISH_TOKEN_MS / 1000 };
    }
    const snap = JSON.stringify(st);
    const data = sheetData();
    const draft = draftOf(d);
    const lines = changeLines(data, st.pubOps, draft);
    for (const [name, ls] of Object.entries(lines.byP)) st.inbox.push({ to: name, at, lines: ls.map((l) => ({ kind: l.kind, off: l.off, code: l.code, title: l.title })) });
    for (const r of removalsDue(lines.pub, lines.m)) {
      if (st.removals.some((x) => x.state === 'open' && obj(x.course)?.id === r.course_id && x.name === r.name)) continue;
      st.removals.push({ id: st.next++, name: r.name, off: r.off, course: { id: r.course_id, title: r.title }, state: 'open', note: '', by: who.name, at, doneBy: null, doneAt: null });
    }
    const ids = new Set(draft.map((o) => o.id));
    st.pubOps = [...st.pubOps, ...draft];
    st.pubAt = at;
    if (d === 'A') {
      st.drafts.A = [];
      if (st.drafts.B) st.drafts.B = st.drafts.B.filter((o) => !ids.has(o.id));
    } else st.drafts.B = [];
    st.sent = null;
    const id = String(st.next++);
    lastPublish = { id, undoUntil: now + PUBLISH_UNDO_MS, snap, undone: false, people: Object.keys(lines.byP).length, groups: Object.keys(lines.byG).length };
    save(`Published Draft ${d}`);
    return { publishing: { id, undoUntil: writeMoment(now + PUBLISH_UNDO_MS), undoInMs: PUBLISH_UNDO_MS, held: false }, now: at, rooms: { meets: [] }, notices: Object.keys(lines.byP).length };
  }
  if (method === 'POST' && parts[0] === 'terms' && parts[2] === 'publish' && parts[4] === 'undo') {
    if (!lastPublish || lastPublish.id !== parts[3]) refuse(404, 'No such publish.');
    if (lastPublish!.undone) refuse(409, 'That publish was taken back already.');
    if (now >= lastPublish!.undoUntil) refuse(409, 'Too late: the seven seconds are over and the timetable is live.');
    write(STATE_KEY, lastPublish!.snap);
    lastPublish!.undone = true;
    return {};
  }
  if (key === 'PUT perms') {
    if (role !== 'head') refuse(403, 'Only the Head turns permissions on or off.');
    const cells = obj(obj(obj(S.answers.roles)?.matrix)?.cells) ?? {};
    const cell = obj(obj(cells[str(b.role)])?.[str(b.cap)]);
    if (!cell) refuse(400, 'Unknown permission.');
    if (typeof cell!.flip === 'string') refuse(403, cell!.flip);
    st.perms = st.perms.filter((p) => !(p.role === b.role && p.cap === b.cap));
    if ((b.on ? 1 : 0) !== cell!.base) st.perms.push({ role: b.role, cap: b.cap, on: b.on === true, by: who.name, at });
    save(`Turned “${str(b.cap)}” ${b.on ? 'on' : 'off'} for ${str(b.role)}`);
    return { perms: st.perms, matrix: obj((await sampleCall('GET', 'roles', undefined, now)) as Json)?.matrix };
  }
  if (key === 'PUT roles' || key === 'POST roles/invite') {
    const headHeld = st.holders.some((h) => h.role === 'head' && !h.invited) ||
      arr<Json>(obj(S.answers.roles)?.roles).some((h) => h.role === 'head' && !h.invited && !st.holderGone.includes(h.id));
    const asLead = role === 'leadNoHead' && !headHeld;
    const rows = async () => obj((await sampleCall('GET', 'roles', undefined, now)) as Json)?.roles;
    if (key === 'POST roles/invite') {
      if (!asLead) refuse(403, 'The department has a Head: the Head gives every role now.');
      st.holders = st.holders.filter((h) => !(h.role === 'head' && h.invited));
      if (!b.cancel) {
        const name = str(b.name).trim();
        if (!name || name.includes('@')) refuse(400, 'Their name, as the Office should show it.');
        const mail = str(b.email).trim().toLowerCase();
        if (!mail.endsWith(`@${SAMPLE_MAIL_DOMAIN}`)) refuse(400, `Give their institute address (…@${SAMPLE_MAIL_DOMAIN}).`);
        st.holders.push({ id: `h${st.next++}`, name, role: 'head', programme: null, from: at.slice(0, 10), until: null, now: false, invited: true, by: who.name, at });
      }
      save(b.cancel ? 'Cancelled the Head invitation' : `Invited ${str(b.name)} as Head`);
      return { roles: await rows(), mail: 'not sent: sample data' };
    }
    if (role !== 'head' && !(asLead && b.row === undefined && b.role === 'head'))
      refuse(403, 'Only the Head gives Office roles (the platform lead appoints a Head only while there is none).');
    if (b.row !== undefined) {
      const all = arr<Json>(await rows());
      const row = all.find((h) => String(h.id) === String(b.row));
      if (!row) refuse(404, 'No such role here.');
      const heads = all.filter((h) => h.role === 'head' && !h.invited);
      if (b.remove && row!.role === 'head' && row!.name === who.name && heads.length === 1)
        refuse(409, "You are the department's only Head: give the Head's role to someone else first.");
      if (b.remove) st.holderGone.push(row!.id);
      else {
        const own = st.holders.find((h) => h.id === row!.id);
        const target = own ?? (st.holders.push({ ...row! }), st.holderGone.push(row!.id), st.holders[st.holders.length - 1]!);
        if (own === undefined) target.id = `h${st.next++}`;
        if (b.from !== undefined) target.from = b.from;
        if (b.until !== undefined) target.until = b.until;
      }
      save('Changed a role');
      return { roles: await rows() };
    }
    const people = arr<Json>(obj(S.answers.people)?.people);
    const person = people.find((p) => p.id === b.person || p.name === b.person);
    const joined = person && ((st.invites[str(person.name)] ?? person.invite) === 'joined');
    if (!joined) refuse(409, 'They have not joined yet: invite them first (People, Invitations).');
    st.holders.push({
      id: `h${st.next++}`,
      name: person!.name,
      role: b.role,
      programme: b.role === 'coord' ? (b.programme ?? null) : null,
      from: b.from ?? at.slice(0, 10),
      until: b.until ?? null,
      now: true,
      invited: false,
      by: who.name,
      at,
    });
    save(`Gave ${str(person!.name)} the ${str(b.role)} role`);
    return { roles: await rows() };
  }
  if (key === 'POST claims') {
    const me = obj(S.answers[S.routes[recRole]!['GET me']!.answer]) ?? {};
    const can = obj(me.claim)?.[str(b.role)];
    if (can !== true) refuse(409, typeof can === 'string' ? can : 'Ask the platform lead.');
    if (!str(b.reason).trim()) refuse(400, 'Say why: what you do in the department.');
    const programme = b.role === 'coord' ? str(b.programme) : null;
    const open = st.claims.find((c) => c.name === who.name && c.role === b.role && c.programme === programme && (st.claimState[String(c.id)] ?? c.state) === 'open');
    if (open) refuse(409, 'You have claimed this already: it waits for an answer.');
    const until = new Date(Date.parse(`${at.slice(0, 10)}T00:00:00Z`) + 14 * 86_400_000).toISOString().slice(0, 10);
    const claim = { id: st.next++, name: who.name, role: b.role, programme, reason: b.reason, state: 'open', note: '', at, until, doneBy: null, doneAt: null };
    st.claims.push(claim);
    save(`Claimed the ${str(b.role)} role`);
    return { ...claim, mine: true, can: 'Nobody confirms their own claim.' };
  }
  if (parts[0] === 'claims' && parts[1]) {
    const c = st.claims.find((x) => String(x.id) === parts[1]);
    if (method === 'DELETE') {
      if (!c) refuse(404, 'No such claim.');
      if (c!.name !== who.name) refuse(403, 'Only the person who claimed takes a claim back, while it waits.');
      st.claimState[String(c!.id)] = 'withdrawn';
      save();
      return { removed: c!.id };
    }
    if (!c) refuse(404, 'No such claim.');
    const answers = c!.role === 'head' ? role === 'leadNoHead' : role === 'head';
    if (c!.name === who.name) refuse(403, 'Nobody confirms their own claim.');
    if (!answers) refuse(403, 'A claim to this role is confirmed by the Head.');
    if ((st.claimState[String(c!.id)] ?? c!.state) !== 'open') refuse(409, 'This claim has its answer already.');
    st.claimState[String(c!.id)] = str(b.state);
    if (b.state === 'confirmed') st.holders.push({ id: `h${st.next++}`, name: c!.name, role: c!.role, programme: c!.programme, from: at.slice(0, 10), until: null, now: true, invited: false, by: who.name, at });
    save();
    return { ...c, state: b.state };
  }
  if (parts[0] === 'removals' && parts[1]) {
    if (role !== 'head') refuse(403, 'Only the Head approves taking a teacher off a course page.');
    const r = st.removals.find((x) => String(x.id) === parts[1]);
    if (!r) refuse(404, 'No such request.');
    if (r!.state !== 'open') refuse(409, 'This request has its answer already.');
    Object.assign(r!, { state: b.state, doneBy: who.name, doneAt: at });
    save();
    return r;
  }
  if (key === 'POST requests') {
    if (role !== 'faculty' && role !== 'coord') refuse(403, 'Requests come from faculty.');
    const r = { id: st.next++, from: who.person ?? who.name, off: b.off ?? null, text: str(b.text), state: 'open', note: '', at };
    st.requests.push(r);
    save();
    return r;
  }
  if (parts[0] === 'requests' && parts[1]) {
    if (method === 'DELETE') {
      st.reqGone.push(parts[1]);
      save();
      return { removed: parts[1] };
    }
    if (role !== 'head' && role !== 'office') refuse(403, 'Only the Head approves requests. The office can turn one into a proposal.');
    st.reqState[parts[1]] = str(b.state);
    save();
    return { id: parts[1], state: b.state };
  }
  if (key === 'POST notes') {
    if (role === 'none' || role === 'student') refuse(403, "You have no part in this department's Office.");
    if (b.to === 'teacher' && !mayDraft) refuse(403, 'This role sees only what is published.');
    const n = { id: st.next++, to: str(b.to), name: b.name ?? null, from: who.name, text: str(b.text), about: b.about ?? null, off: b.off ?? null, state: 'open', at };
    st.notes.push(n);
    save(b.to === 'teacher' ? `Kept a note for ${str(b.name)} (goes with the next publish)` : `Wrote a note to the ${str(b.to)}`);
    return n;
  }
  if (parts[0] === 'notes' && parts[1]) {
    if (method === 'DELETE') st.noteGone.push(parts[1]);
    else st.noteState[parts[1]] = str(b.state);
    save();
    return method === 'DELETE' ? { removed: parts[1] } : { id: parts[1], state: b.state };
  }
  if (parts[0] === 'questions' && parts[1]) {
    st.q[parts[1]] = b.state === 'answered' ? 'answered' : 'open';
    save();
    return { id: parts[1], state: st.q[parts[1]] };
  }
  if (key === 'PUT pack') {
    if (role !== 'lead') refuse(403, 'Only the platform lead edits the school setup.');
    const laid: Json = {};
    for (const k of ['name', 'short', 'credit_rule', 'words', 'days']) if (b[k] !== undefined) laid[k] = b[k];
    st.pack = { ...(st.pack ?? {}), ...laid };
    save('Changed the school setup');
    return st.pack;
  }
  if (key === 'PUT delegation') {
    if (role !== 'head') refuse(403, 'Only the Head can delegate publishing.');
    st.deleg = b.clear ? [] : [{ to_role: b.to_role, from: b.from, until: b.until }];
    save();
    return { delegations: st.deleg };
  }
  if (key === 'POST import') {
    if (b.dry) {
      const file = obj(b.file) ?? {};
      const len = (k: string) => arr(file[k] ?? obj(file.sheet)?.[k]).length;
      return {
        dry: true,
        unit: S.meta.dept,
        term,
        termName: 'Autumn 2026',
        baseHash: 'sample',
        termExists: true,
        same: true,
        counts: { offerings: len('offerings'), groups: len('groups'), people: len('people'), programmes: 0, courses: 0, events: len('events'), questions: 0, coordinators: len('coordinators') },
        clashes: { hard: 0, checks: 0 },
        unclearNames: [],
      };
    }
    return { added: 0, same: true, clashes: { hard: 0, checks: 0 } };
  }
  return refuse(404, 'No such route in the sample.');
}

// --- My batch, Project rounds and Committees ---
interface BatchCtx {
  role: string;
  who: string;
  st: State;
  save: (what?: string) => void;
  now: number;
}

/** The batch, rounds and committees calls of the sample; undefined for any other path. */
async function batchSampleCall(method: string, parts: string[], q: URLSearchParams, b: Json, c: BatchCtx): Promise<unknown> {
  const B = (await import('./server')).BATCH_SAMPLE;
  const bs = (c.st.batchSample ??= {});
  const rounds = (bs.rounds ??= clone(B.rounds)) as Record<string, unknown[]>;
  const groupsOf = (bs.groups ??= {}) as Record<string, { panels: Json[]; coguides: Json[] }>;
  const agreed = (bs.agreed ??= {}) as Record<string, Json | null>;
  const checked = (bs.checked ??= {}) as Record<string, Json>;
  const coord = c.role === 'coord';
  const undoable = (): Json => {
    const id = `u${c.st.next++}`;
    undos.set(id, { snap: JSON.stringify(c.st), until: c.now + PUBLISH_UNDO_MS });
    return { undo: id, undoInMs: PUBLISH_UNDO_MS };
  };
  const termPart = parts[0] === 'terms' && parts.length >= 3;
  const mine = coord ? B.batches.filter((x) => x.id === 'BDes 3rd Sem') : c.role === 'head' ? B.batches : [];
  const batchOf = (id: string) => B.batches.find((x) => x.id === id) ?? refuse(404, 'No such batch.');

  if (method === 'GET' && termPart && parts[2] === 'batch' && parts.length === 3) return { term: { name: 'Autumn 2026' }, batches: mine.map((x) => ({ id: x.id, name: x.id })) };
  if (method === 'GET' && termPart && parts[2] === 'batch' && parts.length === 4) {
    const batch = batchOf(parts[3]!);
    if (!mine.some((x) => x.id === batch.id)) refuse(403, 'You do not coordinate this batch.');
    const month = q.get('month') || '2026-08';
    const g = (groupsOf[batch.id] ??= { panels: [], coguides: [] });
    const list = agreed[batch.id];
    const check = checked[`${batch.id}|${month}`];
    return {
      batch,
      term: { key: 'autumn-2026', name: 'Autumn 2026', start: '2026-08-03', end: '2026-11-13', published: c.st.pubOps.length > 0, laidOut: true, history: false },
      may: { agree: coord, rounds: coord, wrenna: coord },
      needs: [...(list ? [] : ['list']), ...(check ? [] : ['visit'])],
      list: { state: list ? 'agreed' : 'waiting', rows: B.list(batch.id), hash: 'l1', agreed: list ?? null, deadline: '2026-08-28' },
      visiting: { month, months: B.visiting.months, lines: month === '2026-08' ? B.visiting.lines : [], check: check ?? { state: 'waiting', hash: 'v1' }, sent: false, checkable: coord },
      source: 'draft',
      lane: B.lane(batch.id),
      weeks: B.weeks,
      clashes: B.clashes,
      replies: B.replies,
      rounds: rounds[batch.id] ?? [],
      panels: g.panels,
      coguides: g.coguides,
      people: B.people,
      who: { coordinators: [c.who], you: c.who, ttc: ['Teacher Two'], head: ['Teacher One'] },
    };
  }
  if (method === 'GET' && termPart && parts[2] === 'rounds')
    return {
      term: { name: 'Autumn 2026' },
      set: B.batches.filter((x) => (rounds[x.id] ?? []).length).length,
      of: B.batches.length,
      batches: B.batches.map((x) => ({ id: x.id, name: x.id, rounds: rounds[x.id] ?? [] })),
    };
  if (termPart && parts[2] === 'batch' && parts.length >= 5) {
    if (!coord) refuse(403, 'Only the batch coordinator changes the batch.');
    const batch = batchOf(parts[3]!);
    const what = parts[4]!;
    const u = undoable();
    if (method === 'PUT' && what === 'rounds') {
      rounds[batch.id] = arr(b.rounds);
      c.save(`Set the project rounds of ${batch.id}`);
      return u;
    }
    if (what === 'panels' || what === 'coguides') {
      const g = (groupsOf[batch.id] ??= { panels: [], coguides: [] });
      const list = g[what];
      if (method === 'POST') {
        const n = list.reduce((m, x) => Math.max(m, Number(x.n) || 0), 0) + 1;
        list.push({ n, teachers: b.teachers, students: b.students });
        c.save();
        return { ...u, n };
      }
      const row = list.find((x) => String(x.n) === parts[5]) ?? refuse(404, 'No such group.');
      if (method === 'PUT') Object.assign(row, { teachers: b.teachers, students: b.students });
      else g[what] = list.filter((x) => x !== row);
      c.save();
      return { ...u, n: row.n };
    }
  }
  // Course lists and running courses: every batch's list read from the sample's offerings, agreed as above.
  // A batch's list: the sample's rows, with those added, changed and taken away kept in the state.
  const planAdded = (bs.planAdded ??= []) as Json[];
  const planGone = (bs.planGone ??= []) as string[];
  const planEdits = (bs.planEdits ??= {}) as Record<string, Json>;
  const reminded = (bs.reminded ??= {}) as Record<string, string[]>;
  const rowsOf = (id: string): Json[] =>
    [...B.list(id).map((r, i): Json => ({ id: `${id}|${i}`, ...r })), ...planAdded.filter((r) => r.batch === id)]
      .filter((r) => !planGone.includes(str(r.id)))
      .map((r) => ({ ...r, ...(planEdits[str(r.id)] ?? {}) }));
  const listsOffice = c.role === 'head' || c.role === 'office';
  const deadline = (): string | null => (bs.deadline === undefined ? '2026-08-28' : (bs.deadline as string | null));
  const today = writeMoment(c.now).slice(0, 10);
  const mayAgreeFor = (id: string): true | string =>
    !listsOffice ? 'Only the office or the Head agrees a list for its coordinator.'
    : !deadline() || today <= deadline()! || !(reminded[id] ?? []).length ? 'Only after the deadline and a reminder.' : true;
  if (method === 'GET' && termPart && parts[2] === 'plan' && parts.length === 3) {
    const batches = B.batches.map((x) => {
      const a = agreed[x.id] ?? null;
      const prog = x.id.startsWith('MDes') ? 'MDes' : 'BDes';
      return { ...x, key: x.id, prog, state: a ? 'agreed' : 'waiting', agreed: a, reminded: reminded[x.id] ?? [], coordinators: x.id === 'BDes 3rd Sem' ? [c.who] : [], rows: rowsOf(x.id), may: { plan: listsOffice || (coord && mine.some((m) => m.id === x.id)), agree: coord && mine.some((m) => m.id === x.id), agreeFor: mayAgreeFor(x.id), remind: listsOffice && !a }, hash: `l${rowsOf(x.id).length}`, onBoard: true };
    });
    return { term: { key: 'autumn-2026', name: 'Autumn 2026' }, deadline: deadline(), batches: listsOffice ? batches : batches.filter((x) => mine.some((m) => m.id === x.id)), canLayout: listsOffice, layout: { at: '2026-08-01 10:00:00' }, agreed: batches.filter((x) => x.agreed).length, all: batches.length, catalogue: B.catalogue };
  }
  if (termPart && parts[2] === 'plan' && (method === 'POST' || method === 'PUT' || method === 'DELETE') && parts[3] !== 'agree' && parts[3] !== 'deadline' && parts[3] !== 'remind') {
    const id = method === 'POST' ? str(b.batch) : str(parts[3]).split('|')[0]!;
    const batch = batchOf(id);
    if (!listsOffice && !(coord && mine.some((m) => m.id === batch.id))) refuse(403, 'Only the batch coordinator, the office or the Head changes a course list.');
    const u = undoable();
    if (agreed[batch.id]) agreed[batch.id] = null;
    if (method === 'POST') {
      if (!str(b.code) && !str(b.title).trim()) refuse(400, 'Pick a course, or give the new course its title.');
      const row: Json = { id: `${batch.id}|n${c.st.next++}`, batch: batch.id, code: str(b.code), title: str(b.title) || B.catalogue.find((x) => x.code === b.code)?.title || str(b.code), kind: str(b.kind, 'core'), basket: str(b.basket), teachers: [], credits: Number(b.credits ?? 3), source: str(b.source, 'catalogue'), ...(b.source === 'new' ? { newCourse: { state: 'waiting', committee: batch.id.startsWith('MDes') ? 'DPGC' : 'DUGC' } } : {}) };
      planAdded.push(row);
      c.save(`Added ${str(row.title)} to ${batch.id}'s list`);
      return { ...u, row, batch: { state: 'changed' } };
    }
    if (!rowsOf(batch.id).some((r) => r.id === parts[3])) refuse(404, 'That course is not on the list.');
    if (method === 'PUT') planEdits[parts[3]!] = { ...(planEdits[parts[3]!] ?? {}), ...b };
    else planGone.push(parts[3]!);
    c.save(method === 'PUT' ? `Changed a course on ${batch.id}'s list` : `Took a course off ${batch.id}'s list`);
    return { ...u, batch: { state: 'changed' } };
  }
  if (method === 'POST' && termPart && parts[2] === 'plan' && parts[3] === 'remind' && parts[4]) {
    if (!listsOffice) refuse(403, 'Only the office or the Head reminds the coordinators.');
    const batch = batchOf(parts[4]);
    const u = undoable();
    reminded[batch.id] = [...(reminded[batch.id] ?? []), writeMoment(c.now)];
    c.save(`Reminded ${batch.id}'s coordinators`);
    return { ...u, n: 1 };
  }
  if (method === 'POST' && termPart && parts[2] === 'plan' && parts[3] === 'agree' && parts[4] && parts[5] === 'for') {
    const batch = batchOf(parts[4]);
    const may = mayAgreeFor(batch.id);
    if (may !== true) refuse(403, may);
    const u = undoable();
    agreed[batch.id] = { by: c.who, at: writeMoment(c.now), forNote: `for its coordinator by ${c.who}` };
    c.save(`Agreed ${batch.id}'s list for its coordinator`);
    return u;
  }
  if (method === 'GET' && parts[0] === 'history') {
    return { courses: [{ code: 'DE 630', title: 'Spring Studio', ran: [{ name: 'Spring 2026', weeks: [[2, 5]], who: ['Teacher Two'] }, { name: 'Spring 2025', weeks: [[3, 6]], who: ['Teacher Two'] }] }] };
  }
  if (method === 'POST' && termPart && parts[2] === 'layout') {
    if (!listsOffice) refuse(403, 'Only the office or the Head lays out the term.');
    const counts = { courses: B.batches.reduce((n, x) => n + rowsOf(x.id).length, 0), placed: 8, toPlace: 2, lists: B.batches.filter((x) => agreed[x.id]).length };
    if (b.undo === true) return {};
    if (b.dry === false) {
      c.save('Laid the term out from the course lists');
      return { counts, ops: [] };
    }
    return { dry: true, first: false, version: `v${counts.courses}`, counts, batches: B.batches.map((x) => ({ id: x.id, name: x.id, state: agreed[x.id] ? 'agreed' : 'waiting' })) };
  }
  if (method === 'PUT' && termPart && parts[2] === 'running') {
    if (!listsOffice) refuse(403, 'Only the office or the Head sets the running courses deadline.');
    bs.runningDeadline = str(b.deadline) || null;
    c.save('Set the running courses deadline');
    return { deadline: bs.runningDeadline };
  }
  if (method === 'GET' && termPart && parts[2] === 'running') {
    const rows = B.batches.flatMap((x) => B.list(x.id).map((r) => ({ ...r, batches: [x.id], state: !agreed[x.id] ? 'list' : !r.code ? 'code' : r.teachers.length ? 'ready' : 'teacher', isNew: r.source === 'new', committee: r.source === 'new' ? 'DUGC' : '' })));
    const n = (k: string) => rows.filter((r) => r.state === k).length;
    return { term: { key: 'autumn-2026', name: 'Autumn 2026' }, deadline: bs.runningDeadline ?? null, counts: { ready: n('ready'), code: n('code'), teacher: n('teacher'), list: n('list') }, lists: { waiting: B.batches.filter((x) => !agreed[x.id]).map((x) => x.id) }, rows };
  }
  // The course lists' deadline, moved or taken away (undo puts the one before back).
  if (method === 'PUT' && termPart && parts[2] === 'plan' && parts[3] === 'deadline') {
    const u = undoable();
    bs.deadline = typeof b.due === 'string' && b.due ? b.due : null;
    c.save();
    return u;
  }
  if (termPart && parts[2] === 'plan' && parts[3] === 'agree' && parts[4]) {
    if (!coord) refuse(403, 'Only the batch coordinator agrees the list.');
    agreed[parts[4]] = method === 'DELETE' ? null : { by: c.who, at: writeMoment(c.now), forNote: '' };
    c.save();
    return {};
  }
  if (termPart && parts[2] === 'visiting' && parts[4] === 'check' && parts[5]) {
    if (!coord) refuse(403, 'Only the batch coordinator checks the lines.');
    checked[`${parts[5]}|${parts[3]}`] = { state: 'checked', hash: 'v1', by: c.who, at: writeMoment(c.now) };
    c.save();
    return undoable();
  }
  if (termPart && parts[2] === 'visiting' && parts[4] === 'wrong') return undoable();

  if (parts[0] === 'committees') {
    const cm = (bs.committees ??= clone(B.committees)) as Json;
    const series = arr<Json>(cm.series);
    if (method === 'GET') return { ...cm, edit: c.role === 'office' };
    if (c.role !== 'office') refuse(403, 'The office keeps the meeting series.');
    if (method === 'PUT' && parts[1] === 'number') {
      const next = Number(b.next);
      if (!Number.isInteger(next) || next < 1) refuse(400, 'Give the next number as a whole number.');
      cm.nextNo = next;
      c.save();
      return { nextNo: next };
    }
    const people = arr<Json>(cm.people);
    const seated = (seats: Json[], seat: string) => seats.filter((s) => s.seat === seat).map((s) => ({ name: str(people.find((p) => p.pid === s.pid)?.name) }));
    const fields = (x: Json) => {
      const seats = arr<Json>(b.seats);
      const kind = str(x.kind);
      const own = b.numbering === 'own';
      return {
        ...x,
        name: str(b.name),
        short: str(b.short),
        programme: str(b.programme),
        notice: b.notice,
        cutoff: b.cutoff,
        fix: b.fix,
        seats,
        members: kind === 'dfm' ? 'all-faculty' : 'named',
        count: kind === 'dfm' ? people.length : seats.length,
        chairRule: kind === 'dfm' ? 'head' : '',
        chairs: seated(seats, 'chair'),
        secretaryRule: kind === 'discipline' ? 'chair' : 'office',
        secretaries: [],
        ...(own ? { numbering: 'own', nextOwn: b.nextOwn ?? null } : {}),
      };
    };
    if (!str(b.name).trim() || !str(b.short).trim()) refuse(400, 'A series needs a name and a short name.');
    if (series.some((s) => s.short === b.short && s.id !== parts[1])) refuse(409, 'Another series has that short name.');
    if (method === 'POST') {
      series.push(fields({ id: `s${c.st.next++}`, kind: b.kind, numbering: 'shared', nextOwn: null, ai: false, state: '' }));
      cm.series = series;
      c.save();
      return { id: series[series.length - 1]!.id };
    }
    if (method === 'PUT' && parts[1]) {
      const i = series.findIndex((s) => s.id === parts[1]);
      if (i < 0) refuse(404, 'No such series.');
      series[i] = fields(series[i]!);
      cm.series = series;
      c.save();
      return { id: parts[1] };
    }
  }
  return undefined;
}

// --- meetings ---
// The head chairs the sample's faculty meeting and the office keeps its minutes; everyone else is a member.
type MeetSample = typeof import('./server').SAMPLE_MEETINGS;
const DAY_MS = 86_400_000;
const plusDays = (day: string, n: number): string => new Date(Date.parse(`${day}T00:00:00Z`) + n * DAY_MS).toISOString().slice(0, 10);
/** The day `n` working days (Monday to Friday) before `day`. */
function workdaysBefore(day: string, n: number): string {
  let d = day;
  while (n > 0) {
    d = plusDays(d, -1);
    const w = new Date(`${d}T00:00:00Z`).getUTCDay();
    if (w !== 0 && w !== 6) n--;
  }
  return d;
}

function meetingStage(m: Json, today: string, clock: { cutoff: string; send: string }): string {
  if (m.state === 'cancelled') return 'cancelled';
  if (m.minutes === 'confirmed') return 'confirmed';
  if (m.minutes === 'out') return today <= str(m.fixUntil) ? 'out-for-corrections' : 'corrections-closed';
  if (m.state === 'held' || m.minutes === 'draft') return 'minutes-drafting';
  if (m.day === today) return 'today';
  if (m.agendaAt) return 'agenda-sent';
  if (today <= clock.cutoff) return 'items-open';
  return today > clock.send ? 'agenda-late' : 'agenda-being-set';
}

async function meetingCall(method: string, parts: string[], q: URLSearchParams, b: Json, st: State, role: string, today: string, undo: () => string): Promise<unknown> {
  const M: MeetSample = (await import('./server')).SAMPLE_MEETINGS;
  const db = (st.meet ??= { meetings: clone(M.meetings), actions: clone(M.actions), ai: M.series.ai, next: 500 }) as Json & { meetings: Json[]; actions: Json[]; next: number };
  const chair = role === 'head';
  const secretary = role === 'office';
  const staff = chair || secretary;
  const me = chair ? 'Teacher One' : secretary ? 'Office Sample' : role === 'coord' ? 'Teacher Three' : 'Teacher Four';
  const series = { ...M.series, ai: db.ai === true, count: M.members.length, chairs: [{ name: 'Teacher One' }], secretaries: [{ name: 'Office Sample' }] };
  const clockOf = (m: Json) => ({ cutoff: workdaysBefore(str(m.day), 5), send: workdaysBefore(str(m.day), 3), skipped: [] as Json[] });
  const find = (id: unknown): Json => db.meetings.find((m) => String(m.id) === String(id)) ?? refuse(404, 'No such meeting.');
  const nextOf = (m: Json) => db.meetings.filter((x) => str(x.day) > str(m.day) && x.state !== 'cancelled').sort((x, y) => str(x.day).localeCompare(str(y.day)))[0];
  const needStaff = () => staff || refuse(403, 'Only the chair and the keeper of the minutes do this.');
  const needChair = () => chair || refuse(403, 'Only the chair does this.');
  const id = () => db.next++;
  const summary = (m: Json) => ({ id: m.id, label: m.label, day: m.day, from: m.from, room: m.room, call: m.call, stage: meetingStage(m, today, clockOf(m)) });
  const ownActions = (): Json[] => db.actions.map((x) => ({ ...x, pastDue: x.state === 'open' && str(x.due) < today }));

  if (method === 'GET' && parts[0] === 'meetings' && !parts[1]) {
    const lines: Json[] = [];
    for (const m of db.meetings) {
      const st2 = meetingStage(m, today, clockOf(m));
      if (st2 === 'items-open') lines.push({ kind: 'items', label: m.label, date: clockOf(m).cutoff, meeting: m.id });
      if (chair && (st2 === 'agenda-being-set' || st2 === 'agenda-late')) lines.push({ kind: 'agenda-due', label: m.label, date: clockOf(m).send, late: st2 === 'agenda-late', meeting: m.id });
      if (st2 === 'today') lines.push({ kind: 'today', label: m.label, date: m.day, time: m.from, meeting: m.id });
      if (st2 === 'out-for-corrections') lines.push({ kind: 'minutes-check', label: m.label, date: m.fixUntil, n: 0, meeting: m.id });
    }
    for (const a of ownActions().filter((x) => x.owner === me && x.state === 'open')) lines.push({ kind: 'action', what: a.what, date: a.due, pastDue: a.pastDue, meeting: a.meeting });
    return {
      today,
      rooms: M.rooms,
      series: [{ id: M.series.id, short: M.series.short, plan: staff }],
      lines,
      meetings: db.meetings.map(summary),
      actions: ownActions().filter((x) => x.owner === me),
    };
  }
  if (method === 'GET' && parts[1] === 'find') {
    const text = (q.get('q') ?? '').toLowerCase();
    const found: Json[] = [];
    for (const m of db.meetings)
      for (const l of arr<Json>(m.lines))
        if (str(l.words).toLowerCase().includes(text) && (m.minutes === 'out' || m.minutes === 'confirmed'))
          found.push({ line: l.id, words: l.words, meeting: m.label, day: m.day, state: m.minutes, newCourse: null });
    return { found };
  }
  if (method === 'POST' && parts[0] === 'meetings' && !parts[1]) {
    needStaff();
    if (!str(b.day)) refuse(400, 'Choose a day.');
    const no = Math.max(...db.meetings.map((m) => Number(str(m.label).replace(/\D/g, '')) || 0)) + 1;
    const room = M.rooms.find((r) => r.key === b.roomKey);
    const first = id();
    const m: Json = {
      id: id(), label: `DFM ${no}`, series: 1, day: b.day, from: b.from, to: b.to, room: room?.name ?? '', roomKey: room?.key ?? '', call: str(b.call),
      state: 'planned', agendaAt: null, minutes: 'none', fixUntil: null, confirmedIn: null, version: 1, attendance: [], lines: [], corrections: [], versions: [],
      captions: { state: 'off', answers: {} },
      items: [
        { id: first, title: 'Minutes of the last meeting', kind: 'confirm', state: 'agenda', ord: 1, kelm: true, papers: [], notes: '', decision: '' },
        { id: first + 1000, title: 'Actions still open', kind: 'actions', state: 'agenda', ord: 2, kelm: true, papers: [], notes: '', decision: '' },
      ],
    };
    db.meetings.push(m);
    return { meeting: summary(m) };
  }
  if (parts[0] === 'actions' && parts[1] && method === 'PUT') {
    const a = db.actions.find((x) => String(x.id) === parts[1]) ?? refuse(404, 'No such action.');
    if (!staff && a.owner !== me) refuse(403, 'Only its owner or the chair and secretary change an action.');
    a.state = str(b.state);
    return { undo: undo() };
  }
  if (parts[0] === 'committees') {
    needChair();
    db.ai = b.on === true;
    return { ai: db.ai };
  }
  const m = find(parts[1]);
  const items = m.items as Json[];
  const rest = parts.slice(2);
  const begun = today >= str(m.day);
  if (method === 'GET' && rest.length === 0) {
    const next = nextOf(m);
    const cap = obj(m.captions) ?? {};
    const answers = obj(cap.answers) ?? {};
    const present = arr<Json>(m.attendance).filter((x) => x.state === 'present').length;
    const lines = arr<Json>(m.lines);
    return {
      meeting: { ...m, items: undefined, attendance: undefined, lines: undefined, corrections: undefined, versions: undefined, captions: undefined },
      stage: meetingStage(m, today, clockOf(m)),
      series,
      role: { chair, secretary },
      next: next ? { label: next.label } : null,
      clock: clockOf(m),
      itemsOpen: today <= clockOf(m).cutoff && !m.agendaAt,
      items: items.filter((i) => staff || i.state !== 'proposed' || i.by === me).map((i) => ({ ...i, mine: i.by === me })),
      proposed: items.filter((i) => i.state === 'proposed').length,
      newCourses: M.newCourses,
      attendance: m.attendance,
      people: M.members,
      unitPeople: M.members,
      captions: { state: cap.state, yes: Object.values(answers).filter((x) => x === 'yes').length, present, asked: cap.state !== 'off', myAnswer: answers[me] ?? null },
      minutes: m.minutes === 'none' ? null : {
        state: m.minutes,
        aiToCheck: lines.filter((l) => l.state === 'ai').length,
        attendance: {
          present: M.members.filter((p) => arr<Json>(m.attendance).some((x) => x.pid === p.pid && x.state === 'present')).map((p) => p.name),
          call: M.members.filter((p) => arr<Json>(m.attendance).some((x) => x.pid === p.pid && x.state === 'call')).map((p) => p.name),
          apologies: M.members.filter((p) => arr<Json>(m.attendance).some((x) => x.pid === p.pid && x.state === 'apologies')).map((p) => p.name),
        },
        lines,
      },
      corrections: arr<Json>(m.corrections).filter((c) => chair || c.by === me).map((c) => ({ ...c, mine: c.by === me })),
      versions: m.versions,
      actions: ownActions().filter((x) => x.meeting === m.id),
    };
  }
  if (method === 'GET' && rest[0] === 'papers') {
    for (const i of items) for (const p of arr<Json>(i.papers)) if (String(p.id) === rest[1]) return { name: p.name, data: p.data };
    return refuse(404, 'No such paper.');
  }
  if (method === 'PUT' && rest.length === 0) {
    needStaff();
    if (b.cancel === true) m.state = 'cancelled';
    else Object.assign(m, { day: b.day, from: b.from, to: b.to, roomKey: b.roomKey, room: M.rooms.find((r) => r.key === b.roomKey)?.name ?? '', call: str(b.call) });
    return { undo: undo() };
  }
  const itemOf = (x: unknown) => items.find((i) => String(i.id) === String(x)) ?? refuse(404, 'No such item.');
  switch (`${method} ${rest[0]}`) {
    case 'POST send':
      needChair();
      m.agendaAt = new Date(`${today}T09:00:00Z`).toISOString();
      return { undo: undo() };
    case 'POST items': {
      if (rest[1]) break;
      if (str(b.title).trim().length < 3) refuse(400, 'Say what the item is about.');
      const nc = M.newCourses.find((c) => c.id === b.newCourse);
      items.push({ id: id(), title: str(b.title), kind: str(b.kind), about: str(b.about), state: staff ? 'agenda' : 'proposed', ord: items.length + 1, kelm: false, by: me, carried: 0, papers: [], notes: '', decision: '', newCourse: nc ? { title: nc.title } : null });
      return {};
    }
    case 'PUT items': {
      const it = itemOf(rest[1]);
      if (b.place) {
        needChair();
        it.state = b.place === 'on' ? 'agenda' : 'kept';
      } else if (b.move) {
        needStaff();
        const agenda = items.filter((i) => !['proposed', 'kept', 'withdrawn'].includes(str(i.state))).sort((x, y) => Number(x.ord) - Number(y.ord));
        const k = agenda.indexOf(it);
        const other = agenda[b.move === 'up' ? k - 1 : k + 1];
        if (!other || other.kelm) refuse(409, 'It cannot move there.');
        [it.ord, other!.ord] = [other!.ord, it.ord];
      } else {
        needStaff();
        Object.assign(it, { notes: str(b.notes), decision: str(b.decision) }, b.state ? { state: b.state } : {});
      }
      return { undo: undo() };
    }
    case 'DELETE items':
      itemOf(rest[1]).state = 'withdrawn';
      return {};
    case 'DELETE papers':
      for (const i of items) i.papers = arr<Json>(i.papers).filter((p) => String(p.id) !== rest[1]);
      return {};
    case 'PUT attendance': {
      needStaff();
      const marks = obj(b.marks) ?? {};
      for (const [pid, state] of Object.entries(marks)) {
        m.attendance = [...arr<Json>(m.attendance).filter((x) => String(x.pid) !== pid), { pid: Number(pid), state }];
      }
      return {};
    }
    case 'POST actions': {
      needStaff();
      const owner = M.members.find((p) => String(p.pid) === String(b.owner));
      let due = str(b.due);
      const from = due;
      while ([0, 6].includes(new Date(`${due}T00:00:00Z`).getUTCDay())) due = plusDays(due, 1);
      const action = { id: id(), what: str(b.what), owner: owner?.name ?? '', pid: owner?.pid, from: m.label, due, carried: 0, state: 'open', meeting: m.id };
      db.actions.push(action);
      return { action: { due, moved: due !== from ? { from, why: 'a weekend' } : null } };
    }
    case 'POST held':
      needStaff();
      if (!begun) refuse(409, 'The meeting has not begun.');
      m.state = 'held';
      return { undo: undo() };
    case 'POST minutes': {
      if (rest[1]) break;
      needStaff();
      const typed = items.filter((i) => str(i.decision) || str(i.notes));
      if (b.ai === true) {
        if (!db.ai) return { ai: { ai: false, lines: 0, dropped: 0, why: 'off' } };
        const onlyNotes = typed.filter((i) => !str(i.decision));
        if (!onlyNotes.length) return { ai: { ai: true, lines: 0, dropped: 0, why: 'nothing' } };
        m.lines = typed.map((i, k) => ({ id: k + 1, item: i.id, words: str(i.decision) || `The meeting noted: ${str(i.notes)}`, src: str(i.decision) ? 'typed' : 'ai', state: str(i.decision) ? 'typed' : 'ai', checkedBy: '' }));
        m.minutes = 'draft';
        return { ai: { ai: true, lines: onlyNotes.length, dropped: 0 } };
      }
      m.lines = typed.map((i, k) => ({ id: k + 1, item: i.id, words: str(i.decision) || str(i.notes), src: 'typed', state: 'typed', checkedBy: '' }));
      m.minutes = 'draft';
      return {};
    }
    case 'PUT minutes': {
      needStaff();
      const l = arr<Json>(m.lines).find((x) => String(x.id) === rest[1]) ?? refuse(404, 'No such line.');
      if (b.checked === true) Object.assign(l, { state: 'checked', checkedBy: me });
      else Object.assign(l, { words: str(b.words), state: l.src === 'ai' ? 'checked' : 'typed', checkedBy: l.src === 'ai' ? me : '' });
      return {};
    }
    case 'POST corrections': {
      if (m.minutes !== 'out' || today > str(m.fixUntil)) refuse(409, 'Corrections are closed.');
      m.corrections = [...arr<Json>(m.corrections), { id: id(), line: b.line, words: str(b.words), by: me, state: 'sent', why: null }];
      return { undo: undo() };
    }
    case 'PUT corrections': {
      needChair();
      const c = arr<Json>(m.corrections).find((x) => String(x.id) === rest[1]) ?? refuse(404, 'No such correction.');
      if (b.take === true) {
        c.state = 'in';
        const l = arr<Json>(m.lines).find((x) => String(x.id) === String(c.line));
        if (l) Object.assign(l, { words: str(b.words), state: 'corrected' });
      } else Object.assign(c, { state: 'left', why: str(b.why) });
      return { undo: undo() };
    }
    case 'POST version': {
      needChair();
      const l = arr<Json>(m.lines).find((x) => String(x.id) === String(b.line)) ?? refuse(404, 'No such line.');
      m.versions = [...arr<Json>(m.versions), { version: Number(m.version), reason: str(b.reason) }];
      m.version = Number(m.version) + 1;
      l.words = str(b.words);
      return {};
    }
    case 'PUT captions': {
      const cap = (m.captions = obj(m.captions) ?? { state: 'off', answers: {} });
      if (b.ask === true) {
        needStaff();
        Object.assign(cap, { state: 'asking', answers: {} });
      } else if (b.off === true) {
        needStaff();
        cap.state = 'off';
      } else {
        cap.answers = { ...(obj(cap.answers) ?? {}), [me]: str(b.answer) };
        const present = arr<Json>(m.attendance).filter((x) => x.state === 'present').length;
        const yes = Object.values(obj(cap.answers) ?? {}).filter((x) => x === 'yes').length;
        cap.state = present > 0 && yes >= present ? 'on' : 'asking';
      }
      return {};
    }
  }
  if (method === 'POST' && rest[0] === 'items' && rest[2] === 'papers') {
    const it = itemOf(rest[1]);
    if (str(b.data).length > Math.ceil(8_388_608 / 3) * 4) refuse(413, 'A paper can be at most 8 MB.');
    it.papers = [...arr<Json>(it.papers), { id: id(), name: str(b.name), size: Math.floor((str(b.data).length * 3) / 4), data: str(b.data) }];
    return {};
  }
  if (method === 'POST' && rest[0] === 'minutes' && rest[1] === 'send') {
    needChair();
    if (arr<Json>(m.lines).some((l) => l.state === 'ai')) refuse(409, 'Check every AI line first.');
    m.minutes = 'out';
    m.fixUntil = plusDays(today, M.series.fix);
    return { undo: undo() };
  }
  return refuse(404, 'No such route.');
}

// --- School setup's studio pool, acting-Head orders, renewal and weeks not available ---
const SAMPLE_SETUP = { ctx: { pool: 4, bookable: 'Studio 5' } };

/** The sample's answers for these screens; undefined for any other path. */
function setupSampleCall(method: string, route: string, parts: string[], b: Json, st: Json, c: { who: string; at: string; role: string }): unknown {
  const sheet = SAMPLE_SETUP.ctx;
  if (route === 'setup/rooms') {
    const now = (st.roomsSetup ??= { pool: sheet.pool ?? null, bookable: sheet.bookable ?? null }) as Json;
    if (method === 'GET') return { ...now, places: ['Studio 1', 'Studio 2', 'Studio 3', 'Studio 4', 'Studio 5'] };
    if (method === 'PUT') {
      if (c.role !== 'head' && c.role !== 'office') refuse(403, 'Only the Head or the office sets the studio pool.');
      st.roomsSetup = { pool: b.pool ?? null, bookable: b.bookable ?? null };
      return { undo: null };
    }
  }
  if (method === 'PUT' && route === 'roles' && b.acting === true) {
    if (c.role !== 'office') refuse(403, 'Only the office records an acting-Head order.');
    const holders = st.holders as Json[];
    holders.push({ id: `h${Number(st.next)}`, name: str(b.person), role: 'head', acting: true, pending: true, from: b.from, until: b.until, order: b.order, by: c.who, byMe: true, at: c.at, now: false });
    st.next = Number(st.next) + 1;
    return { told: 1 };
  }
  if (method === 'POST' && parts[0] === 'people' && parts[1] && (parts[2] === 'renew' || parts[2] === 'unavailable')) return { told: 1 };
  return undefined;
}
