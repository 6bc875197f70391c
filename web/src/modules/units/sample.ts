// The sample Office server in the page (development builds): answers the Office's paths from the made-up sample
// and keeps what the person changes in local storage. Its refusals and limits copy the real server's.
import { ApiError } from '../../frame/apiCore';
import { boardData, changeLines, evaluate, removalsDue, teacherShare } from './board';
import { normBoard, type Op } from './model';
import { arr, clone, obj, str, texts, writeMoment, type Json } from './values';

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
  const sheetData = () => boardData(normBoard(S.answers['board-pub']).sheet);

  // Juries: a batch's stage presentations, their panels, days and notes.
  if (parts[0] === 'juries' || (parts[0] === 'terms' && parts[2] === 'batch' && (parts.length === 3 || parts[4] === 'juries'))) {
    const J = await import('../Juries');
    try {
      return J.sampleJuries((await import('./server')).JURY_SAMPLE, method, parts, q, b, S.meta.today, at);
    } catch (e) {
      const status = J.refusedStatus(e);
      if (status) return refuse(status, (e as Error).message);
      throw e;
    }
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
      if (!mayDraft && role !== 'office') refuse(403, 'Read-only: this role sees only what is published.');
      const d = q.get('draft') === 'B' ? 'B' : 'A';
      const data = sheetData();
      if (data.cx) data.cx.accepted = { ...data.cx.accepted, ...Object.fromEntries(st.accepted.map((x) => [str(x.key), str(x.choice, 'noted')])) };
      const m = evaluate(data, [...st.pubOps, ...((d === 'B' ? st.drafts.B : st.drafts.A) ?? [])]);
      const shown = m.offs.filter((o) => !o.hidden && o.block === 'studio_calendar');
      const noTeacher = shown.filter((o) => !o.fac.length).map((o) => o.code);
      const noRoom = shown.filter((o) => !o.venues.length).map((o) => o.code);
      const acceptedN = m.clashes.filter((c) => c.accepted !== undefined).length;
      const blockers: Json[] = [];
      const warnings: Json[] = [];
      const done: Json[] = [];
      (m.hard.length ? blockers : done).push(m.hard.length ? { k: 'clash', n: m.hard.length } : { k: 'clash' });
      (noTeacher.length ? warnings : done).push(noTeacher.length ? { k: 'teacher', codes: noTeacher } : { k: 'teacher' });
      (noRoom.length ? warnings : done).push(noRoom.length ? { k: 'room', codes: noRoom } : { k: 'room' });
      if (acceptedN) warnings.push({ k: 'accepted', n: acceptedN, list: [] });
      return { gated: true, blockers, warnings, done };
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
  if (key === 'POST terms/:t/ripple') return { changes: { loads: [], days: [], confirm: [], tenure: [] } };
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
