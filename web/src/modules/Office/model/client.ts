// The Office's server calls: one send step through the frame's gateway call, and the calls below the unit.
import { api } from '../../../frame/apiCore';
import {
  claimInfo,
  currentUnit,
  deskId,
  normAudit,
  normBoard,
  normCalendar,
  normCatalogue,
  normClaims,
  normImportDry,
  normPack,
  normPeople,
  normQuestions,
  normRequests,
  normRoles,
  normTerms,
  officeState,
  packWritten,
  reasonLabel,
  setTermInUse,
  settleTerm,
  termOf,
  type DeskItem,
  type Op,
  type OfficeMe,
  type OfficeState,
  type Pack,
  type TermEntry,
} from './model';
import { HELD_CEILING_MS, undoDeadline } from './publish';
import { officeSource } from './source';
import { arr, num, obj, str, type Json } from './values';

type Method = 'GET' | 'POST' | 'PUT' | 'DELETE';

/** A value from the sheet or the server placed in a path: "BDes 3rd Sem" and clash keys carry blanks and bars. */
export const seg = (v: unknown): string => encodeURIComponent(String(v));

export const idempotencyKey = (): string => crypto.randomUUID().toLowerCase();

export async function officeCall<T = unknown>(method: Method, path: string, body?: unknown, unit = currentUnit()): Promise<T> {
  // The DEV test lets a packaged build drop the sample server altogether.
  if (import.meta.env.DEV && officeSource() === 'fixture') {
    const { sampleCall } = await import('../sample/sample');
    return (await sampleCall(method, path.replace(/^\//, ''), body)) as T;
  }
  const full = `/v1/office/${seg(unit)}${path}`;
  if (method === 'GET') return api<T>(full);
  return api<T>(full, { method, body: body ?? null, key: idempotencyKey() });
}

/** Adds `until`, the local moment after which the server refuses POST /undo/<id> for this action. */
export async function withUndo<T>(call: () => Promise<T>): Promise<T & { until: number }> {
  const sent = Date.now();
  const answer = await call();
  const received = Date.now();
  return { ...(obj(answer) ?? {}), until: undoDeadline(answer, sent, received) } as T & { until: number };
}

const t = (term?: string) => seg(term || termOf());
const stripOp = (op: Op): Json => {
  const { id: _i, reason: _r, by: _b, at: _a, fw: _f, fwe: _e, ...rest } = op;
  return rest;
};

async function keep(draft: string, op: Op, reason: string, term?: string) {
  const a = obj(await officeCall('POST', `/terms/${t(term)}/draft/ops`, { draft, op: stripOp(op), reason: reasonLabel(reason) })) ?? {};
  const o = obj(a.op) ?? {};
  return { op: { ...(obj(o.op) ?? {}), id: o.id, reason: o.reason, by: o.by, at: o.at } as Op, changes: a.changes ?? null };
}

async function meRaw(unit = currentUnit(), withTerms = true): Promise<{ me: unknown; terms: TermEntry[] | null } | null> {
  const termsCall = withTerms ? officeCall('GET', '/terms', undefined, unit).then(normTerms, () => null) : Promise.resolve(null);
  try {
    const [me, terms] = await Promise.all([officeCall('GET', '/me', undefined, unit), termsCall]);
    const named = str(obj(obj(me)?.term)?.key);
    settleTerm(unit, terms ? terms.map((x) => x.key) : null, named);
    return { me, terms };
  } catch {
    return null;
  }
}

const loadsSorted = (a: unknown) => {
  const o = obj(a) ?? {};
  const collator = new Intl.Collator('en');
  return { ...o, people: [...arr<Json>(o.people)].sort((x, y) => collator.compare(str(x.name), str(y.name))) };
};

export const $ = {
  meRaw,
  async me(unit = currentUnit()): Promise<OfficeState> {
    const raw = await meRaw(unit);
    if (!raw) return { kind: 'none', claim: null };
    const st = officeState(raw.me, raw.terms);
    if (st.kind === 'ok' && st.me.term.id) setTermInUse(st.me.term.id, unit);
    return st;
  },
  claimInfo: () => officeCall('GET', '/me').then(claimInfo, () => null),
  packRaw: () => officeCall('GET', '/pack'),
  pack: () => officeCall('GET', '/pack').then(normPack),
  putPack: async (pack: Pack) => (await officeCall('PUT', '/pack', packWritten(pack)), pack),
  catalogueRaw: () => officeCall('GET', '/catalogue'),
  peopleRaw: () => officeCall('GET', '/people'),
  questionsRaw: () => officeCall('GET', '/questions'),
  question: (id: string, answered: boolean) => officeCall('POST', `/questions/${seg(id)}`, { state: answered ? 'answered' : 'open' }),
  calendar: (term?: string) => officeCall('GET', `/calendar/${t(term)}`).then(normCalendar),
  terms: () => officeCall('GET', '/terms').then((a) => arr(obj(a)?.terms)),
  termsList: () => officeCall('GET', '/terms'),
  startTerm: (key: string, dry: boolean) => officeCall('POST', '/terms', { key, dry }),
  async importDry(file: unknown) {
    const dry = normImportDry(await officeCall('POST', '/import', { file, dry: true }));
    if (!dry) throw new Error('The course site did not say what the file holds.');
    return dry;
  },
  importTermData: (file: unknown) => officeCall('POST', '/import', { file }),
  audit: () => officeCall('GET', '/audit').then(normAudit),
  steps: (term?: string) => officeCall('GET', `/terms/${t(term)}/steps`),
  undo: (id: string) => officeCall('POST', `/undo/${seg(id)}`, {}),

  boardRaw: (draft: string, term?: string) => officeCall('GET', `/terms/${t(term)}/board?draft=${seg(draft)}`),
  weekRaw: (group: string, date: string, term?: string, unit?: string) =>
    officeCall('GET', `/terms/${t(term)}/week?group=${seg(group)}&date=${seg(date)}`, undefined, unit),
  mineRaw: (term?: string) => officeCall('GET', `/terms/${t(term)}/my`),
  keep,
  takeBack: async (op: Op, term?: string) => (await officeCall('DELETE', `/terms/${t(term)}/draft/ops/${seg(op.id)}`), { op }),
  putBack: (draft: string, op: Op, term?: string) => keep(draft, op, str(op.reason), term),
  changesOf: (draft: string, op: Op, term?: string) =>
    officeCall('POST', `/terms/${t(term)}/ripple`, { draft, op: stripOp(op) }).then((a) => obj(a)?.changes ?? null),
  drafts: (action: string, which: string | null, term?: string) =>
    officeCall('POST', `/terms/${t(term)}/drafts`, { action, which }).then((a) => ({ drafts: obj(a)?.drafts ?? null })),
  send: (draft: string, undo: boolean, term?: string) =>
    officeCall('POST', `/terms/${t(term)}/send`, { draft, undo }).then((a) => ({ sent: obj(obj(a)?.sent)?.at ?? null })),
  sendHead: (draft: string, term?: string) => withUndo(() => officeCall('POST', `/terms/${t(term)}/send`, { draft })),
  sendBack: (note: string, term?: string) => withUndo(() => officeCall('POST', `/terms/${t(term)}/send/back`, { note })),
  checks: (draft = 'A', term?: string) => officeCall('GET', `/terms/${t(term)}/checks?draft=${seg(draft)}`),
  acceptClash: (key: string, choice: string, draft = 'A', term?: string) =>
    withUndo(() => officeCall('POST', `/terms/${t(term)}/clashes/accept`, { key, choice, draft })),
  unacceptClash: (key: string, term?: string) => withUndo(() => officeCall('DELETE', `/terms/${t(term)}/clashes/accept/${seg(key)}`)),
  loads: (draft: string, term?: string) => officeCall('GET', `/terms/${t(term)}/loads?draft=${seg(draft)}`).then(loadsSorted),

  async publishToken(draft: string, version: string, term?: string) {
    const a = obj(await officeCall('POST', `/terms/${t(term)}/publish/token`, { draft, version })) ?? {};
    return { token: str(a.token), expiresInSec: num(a.expiresInSec) };
  },
  async publish(draft: string, version: string, token: string, term?: string) {
    const sent = Date.now();
    const a = obj(await officeCall('POST', `/terms/${t(term)}/publish`, { draft, version, token })) ?? {};
    const received = Date.now();
    const p = obj(a.publishing) ?? {};
    const held = p.held === true;
    return {
      id: String(p.id ?? ''),
      undoUntil: undoDeadline({ ...p, now: a.now }, sent, received, held ? HELD_CEILING_MS : undefined),
      held,
      meets: arr(obj(a.rooms)?.meets),
      notices: num(a.notices) ?? 0,
    };
  },
  undoPublish: async (id: string, term?: string) => {
    await officeCall('POST', `/terms/${t(term)}/publish/${seg(id)}/undo`, {});
  },
  async publishState(id: string, term?: string) {
    const sent = Date.now();
    const a = obj(await officeCall('GET', `/terms/${t(term)}/publish/${seg(id)}`)) ?? {};
    const received = Date.now();
    const out: Json = { ...a, state: a.state === 'held' ? 'pending' : a.state };
    const timed = num(a.undoInMs) !== null || (num(a.now) !== null && num(a.undoUntil) !== null);
    if (timed) out.undoUntil = undoDeadline(a, sent, received, a.state === 'held' ? HELD_CEILING_MS : undefined);
    return out as Json & { state: string; undoUntil?: number };
  },

  requests: () => officeCall('GET', '/requests').then((a) => normRequests(a)),
  async request(item: Pick<DeskItem, 'kind' | 'text' | 'off'> & { to?: string; about?: string | null }, term?: string) {
    const body =
      item.kind === 'request'
        ? { text: item.text, off: item.off, term: term || termOf() }
        : { to: item.to, text: item.text, about: item.about ?? null, off: item.off, term: term || termOf() };
    const a = obj(await officeCall('POST', item.kind === 'request' ? '/requests' : '/notes', body)) ?? {};
    return { id: `${item.kind === 'request' ? 'r' : 'n'}${String(a.id)}` };
  },
  withdraw(id: string) {
    const d = deskId(id, id.startsWith('n') ? 'note' : 'request');
    return officeCall('DELETE', `/${d.kind === 'note' ? 'notes' : 'requests'}/${d.n}`);
  },
  requestDone(id: string, done: boolean) {
    const d = deskId(id, id.startsWith('n') ? 'note' : 'request');
    return officeCall('POST', `/${d.kind === 'note' ? 'notes' : 'requests'}/${d.n}`, { state: done ? 'done' : 'open' });
  },
  async teacherNote(name: string, text: string, about: string | null, term?: string) {
    const a = obj(await officeCall('POST', '/notes', { to: 'teacher', name, text, about, term: term || termOf() })) ?? {};
    return { id: `n${String(a.id)}` };
  },
  dropNote: (id: string) => officeCall('DELETE', `/notes/${deskId(id, 'note').n}`),
  invite(person: { id?: unknown; name: string }, email: string) {
    if (person.id === undefined || person.id === null) return Promise.reject(new Error(`No such person: ${person.name}`));
    return officeCall('POST', `/people/${seg(person.id)}/invite`, { email });
  },
  unlinkPerson: (id: unknown) => officeCall('PUT', `/people/${seg(id)}/link`, { unlink: true }),
  roles: () => officeCall('GET', '/roles').then(normRoles),
  giveRole: (body: { person: unknown; role: string; programme?: string; from?: string; until?: string }) =>
    officeCall('PUT', '/roles', body).then((a) => obj(a)?.roles),
  roleRow: (row: unknown, changes: Json) => officeCall('PUT', '/roles', { row, ...changes }).then((a) => obj(a)?.roles),
  inviteHead: (email: string, name: string) => officeCall('POST', '/roles/invite', { email, name }).then((a) => obj(a)?.roles),
  cancelHeadInvite: () => officeCall('POST', '/roles/invite', { cancel: true }).then((a) => obj(a)?.roles),
  perm: (role: string, cap: string, on: boolean) => officeCall('PUT', '/perms', { role, cap, on }).then((a) => obj(a)?.matrix),
  delegation: async (d: { to_role: string; from: string; until: string } | null) => {
    await officeCall('PUT', '/delegation', d ? d : { clear: true });
    return d;
  },
  claims: () => officeCall('GET', '/claims').then(normClaims),
  claim: (role: string, programme: string | null, reason: string) => officeCall('POST', '/claims', { role, programme, reason }),
  answerClaim: (id: unknown, state: string) => officeCall('POST', `/claims/${seg(id)}`, { state }),
  withdrawClaim: (id: unknown) => officeCall('DELETE', `/claims/${seg(id)}`),
  removals: () => officeCall('GET', '/removals').then((a) => [...arr(a)]),
  answerRemoval: (id: unknown, state: string) => officeCall('POST', `/removals/${seg(id)}`, { state }),

  mineCourses: (term?: string) => officeCall('GET', `/terms/${t(term)}/mine/courses`),
  confirmWeeks: (off: string, term?: string) => withUndo(() => officeCall('POST', `/terms/${t(term)}/mine/confirm`, { off })),
  setAway: (weeks: number[], term?: string) => withUndo(() => officeCall('PUT', `/terms/${t(term)}/mine/away`, { weeks })),
  ask: (off: string, weeks: number[], text: string, term?: string) => withUndo(() => officeCall('POST', `/terms/${t(term)}/mine/ask`, { off, weeks, text })),
  withdrawAsk: (id: unknown, term?: string) => withUndo(() => officeCall('DELETE', `/terms/${t(term)}/mine/ask/${seg(id)}`)),
  myDays: (term?: string) => officeCall('GET', `/terms/${t(term)}/mine/days`),
  asks: (term?: string) => officeCall('GET', term ? `/asks?term=${seg(term)}` : '/asks'),
  answerAsk: (id: unknown, reply: string) => withUndo(() => officeCall('POST', `/asks/${seg(id)}`, { reply })),
  sendConfirmations: (group: string, due: string | null, term?: string) =>
    withUndo(() => officeCall('POST', `/terms/${t(term)}/confirmations/send`, due ? { group, due } : { group })),
  remind: (group: string, term?: string) => withUndo(() => officeCall('POST', `/terms/${t(term)}/confirmations/remind`, { group })),
  confirmFor: (name: string, term?: string) => withUndo(() => officeCall('POST', `/terms/${t(term)}/confirmations/for`, { name })),

  plan: (term?: string) => officeCall('GET', `/terms/${t(term)}/plan`),
  planAdd: (term: string | undefined, body: unknown) => officeCall('POST', `/terms/${t(term)}/plan`, body),
  planEdit: (term: string | undefined, id: unknown, body: unknown) => officeCall('PUT', `/terms/${t(term)}/plan/${seg(id)}`, body),
  planRemove: (term: string | undefined, id: unknown) => officeCall('DELETE', `/terms/${t(term)}/plan/${seg(id)}`),
  agree: (term: string | undefined, batch: string, hash: string) => officeCall('POST', `/terms/${t(term)}/plan/agree/${seg(batch)}`, { hash }),
  reopen: (term: string | undefined, batch: string) => officeCall('DELETE', `/terms/${t(term)}/plan/agree/${seg(batch)}`),
  agreeFor: (term: string | undefined, batch: string, hash: string) =>
    withUndo(() => officeCall('POST', `/terms/${t(term)}/plan/agree/${seg(batch)}/for`, { hash })),
  planDeadline: (term: string | undefined, due: string | null) => withUndo(() => officeCall('PUT', `/terms/${t(term)}/plan/deadline`, { due })),
  remindList: (term: string | undefined, batch: string) => withUndo(() => officeCall('POST', `/terms/${t(term)}/plan/remind/${seg(batch)}`, {})),
  pastSprings: () => officeCall('GET', '/history?season=spring'),
  layout: (term: string | undefined, body: unknown) => officeCall('POST', `/terms/${t(term)}/layout`, body),
  running: (term?: string) => officeCall('GET', `/terms/${t(term)}/running`),
  runningDeadline: (term: string | undefined, deadline: string) => officeCall('PUT', `/terms/${t(term)}/running`, { deadline }),
  roomsSetup: () => officeCall('GET', '/setup/rooms'),
  putRoomsSetup: (body: unknown) => withUndo(() => officeCall('PUT', '/setup/rooms', body)),

  batches: (term?: string) => officeCall('GET', `/terms/${t(term)}/batch`),
  batchPage: (batch: string, month: string | null, term?: string) =>
    officeCall('GET', `/terms/${t(term)}/batch/${seg(batch)}${month ? `?month=${seg(month)}` : ''}`),
  putRounds: (batch: string, rounds: unknown, term?: string) => withUndo(() => officeCall('PUT', `/terms/${t(term)}/batch/${seg(batch)}/rounds`, { rounds })),
  groupAdd: (kind: string, batch: string, body: unknown, term?: string) =>
    withUndo(() => officeCall('POST', `/terms/${t(term)}/batch/${seg(batch)}/${seg(kind)}`, body)),
  groupEdit: (kind: string, batch: string, id: unknown, body: unknown, term?: string) =>
    withUndo(() => officeCall('PUT', `/terms/${t(term)}/batch/${seg(batch)}/${seg(kind)}/${seg(id)}`, body)),
  groupRemove: (kind: string, batch: string, id: unknown, term?: string) =>
    withUndo(() => officeCall('DELETE', `/terms/${t(term)}/batch/${seg(batch)}/${seg(kind)}/${seg(id)}`)),
  allRounds: (term?: string) => officeCall('GET', `/terms/${t(term)}/rounds`),
  visitMonth: (month: string | null, term?: string) => officeCall('GET', `/terms/${t(term)}/visiting${month ? `?month=${seg(month)}` : ''}`),
  visitCheck: (month: string, batch: string, hash: string, term?: string) =>
    withUndo(() => officeCall('POST', `/terms/${t(term)}/visiting/${seg(month)}/check/${seg(batch)}`, { hash })),
  visitRemind: (month: string, batch: string, term?: string) =>
    withUndo(() => officeCall('POST', `/terms/${t(term)}/visiting/${seg(month)}/remind/${seg(batch)}`, {})),
  visitSent: (month: string, without: boolean, term?: string) =>
    withUndo(() => officeCall('POST', `/terms/${t(term)}/visiting/${seg(month)}/sent`, without ? { without: true } : {})),
  visitSheet: (month: string, term?: string) => officeCall('GET', `/terms/${t(term)}/visiting/${seg(month)}/sheet`),
  visitWrong: (month: string, text: string, batch: string | null, term?: string) =>
    withUndo(() => officeCall('POST', `/terms/${t(term)}/visiting/${seg(month)}/wrong`, batch ? { text, batch } : { text })),
  visitQuery: (id: unknown, done: boolean, term?: string) => withUndo(() => officeCall('PUT', `/terms/${t(term)}/visiting/queries/${seg(id)}`, { done })),
};

const allowed = (me: OfficeMe, cap: string) => me.can[cap] === true;

/** Everything the Office page needs at once; any failure but the claims' fails the whole load. */
export async function loadOffice(me: OfficeMe) {
  const office = allowed(me, 'office');
  const none = <T>(v: T) => Promise.resolve(v);
  const [packA, cal, peopleA, questionsA, audit, desk, roles, claims, removals] = await Promise.all([
    office ? $.packRaw() : none(null),
    $.calendar(),
    office ? $.peopleRaw() : none(null),
    office ? $.questionsRaw() : none(null),
    allowed(me, 'audit') ? $.audit() : none([]),
    office || allowed(me, 'request') ? officeCall('GET', '/requests') : none(null),
    office ? $.roles() : none(null),
    $.claims().catch(() => ({ claims: [], claimable: {}, programmes: [], days: null })),
    allowed(me, 'approve') ? $.removals() : none([]),
  ]);
  const pack = packA ? normPack(packA) : me.words;
  const people = peopleA ? normPeople(peopleA) : [];
  const sources = { calendar: cal, people, questions: questionsA, pack };
  const drafts = allowed(me, 'drafts');
  const A = normBoard(await $.boardRaw(drafts ? 'A' : 'pub'), sources);
  const B = drafts && A.drafts.B !== null ? normBoard(await $.boardRaw('B'), sources) : null;
  const reqs = desk ? normRequests(desk, A.sheet.offerings) : { requests: [], notes: [], inbox: [] };
  return {
    pack,
    A,
    B,
    cal,
    people,
    questions: questionsA ? normQuestions(questionsA) : [],
    audit,
    requests: reqs.requests,
    notes: reqs.notes,
    inbox: reqs.inbox,
    roles,
    claims,
    removals,
  };
}

/** A teacher's own weeks. */
export async function loadMine(me: OfficeMe) {
  const [cal, desk, mine] = await Promise.all([
    $.calendar(),
    allowed(me, 'request') ? officeCall('GET', '/requests') : Promise.resolve(null),
    $.mineRaw(),
  ]);
  const answer = obj(mine) ?? {};
  const name = str(obj(answer.mine)?.name);
  const pub = normBoard(answer, { calendar: cal, pack: me.words });
  const inbox = arr<Json>(obj(desk)?.inbox).filter((n) => n.to === name || (me.faculty !== null && n.to === me.faculty));
  return { pack: me.words, pub, inbox, mine: { name } };
}

export async function loadCatalogue() {
  const [catalogue, pack, questions] = await Promise.all([$.catalogueRaw(), $.packRaw(), $.questionsRaw()]);
  return normCatalogue(catalogue, pack, questions);
}

/** The unit's members as its own navigation lists them (outside the Office's routes): {members [{id, name, role, state, me}]}. */
export const unitMembers = (unit = currentUnit()) => api<{ members?: unknown }>(`/v1/units/${seg(unit)}/members`);
