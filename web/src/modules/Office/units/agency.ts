// The agency of assistants as the page reads it: the chart of desks, the registry of what a job may hold, the checks
// a job description passes before it is sent (the same the server applies), what changed between two versions, and
// the rules for answering a draft. Every answer is read defensively: unknown values fall back to safe ones.

export const DESK_KEYS = ['dpc', 'dfm', 'dugc', 'dpgc', 'disc', 'ttc', 'batch', 'classreps', 'office', 'maint', 'files', 'recruit', 'elect'] as const;
export const DESK_GROUPS = ['committees', 'teaching', 'office', 'people'] as const;
/** The desks a new assistant may be made for. */
export const CREATE_DESKS: readonly string[] = ['head', ...DESK_KEYS];
export const WIZARD_STEPS = ['desk', 'job', 'reads', 'skills', 'yes', 'budget', 'review'] as const;
export type WizardStep = (typeof WIZARD_STEPS)[number];

const CHART_STATES = ['none', 'built', 'sealed', 'waits', 'proposed', 'paused', 'active', 'off'] as const;
export type ChartState = (typeof CHART_STATES)[number];

const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const str = (v: unknown, fallback = ''): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : fallback);
const num = (v: unknown, fallback: number): number => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const strs = (v: unknown): string[] => list(v).filter((x): x is string => typeof x === 'string');
const oneOf = <T extends string>(v: unknown, allowed: readonly T[], fallback: T): T => ((allowed as readonly unknown[]).includes(v) ? (v as T) : fallback);

// --- the chart ---

export interface DeskAssistant {
  key: string;
  state: ChartState;
  on: boolean;
  id: string | null;
  name: string;
  version: number | null;
  proposal: number | null;
}

export interface Desk {
  key: string;
  kind: 'head' | 'role' | 'committee' | 'group' | 'sealed';
  phase: 'P1' | 'P2' | 'P3';
  source: string;
  sealed: string | null;
  waits: string | null;
  held: boolean;
  set: boolean;
  groups: number;
  assistant: DeskAssistant;
}

export interface Chart {
  unit: string;
  me: { role: 'head' | 'office' | 'none'; may: { read: boolean; act: boolean; write: boolean } };
  state: 'on' | 'paused' | 'off';
  assistants: number;
  head: { held: boolean; acting: boolean };
  cos: DeskAssistant;
  groups: { key: string; desks: Desk[] }[];
  helpers: { key: string; built: boolean; where: string; on: boolean }[];
}

function readAssistant(v: unknown): DeskAssistant {
  const a = rec(v);
  const id = a.id === undefined || a.id === null || a.id === '' ? null : str(a.id) || null;
  let state = oneOf(a.state, CHART_STATES, 'none');
  // An assistant of these states without a record behind it is no assistant.
  if (!id && (state === 'proposed' || state === 'paused' || state === 'active' || state === 'off')) state = 'none';
  const version = typeof a.version === 'number' ? a.version : null;
  const proposal = typeof a.proposal === 'number' ? a.proposal : null;
  return { key: str(a.key), state, on: a.on === true, id, name: str(a.name).slice(0, 60), version, proposal };
}

function readDesk(v: unknown): Desk | null {
  const d = rec(v);
  const key = str(d.key);
  if (key !== 'head' && !(DESK_KEYS as readonly string[]).includes(key)) return null;
  const sealed = oneOf(d.sealed, ['recruitment', 'elections', 'classreps', ''] as const, '');
  const assistant = readAssistant(d.assistant);
  return {
    key,
    kind: sealed ? 'sealed' : oneOf(d.kind, ['head', 'role', 'committee', 'group', 'sealed'] as const, 'role'),
    phase: oneOf(d.phase, ['P1', 'P2', 'P3'] as const, 'P2'),
    source: oneOf(d.source, ['roles', 'committees', 'projects', 'module'] as const, 'roles'),
    sealed: sealed || null,
    waits: str(d.waits) || null,
    held: d.held === true,
    set: d.set === true,
    groups: num(d.groups, 0),
    // A sealed desk has no assistant: its rules do not exist yet.
    assistant: sealed ? { ...assistant, state: 'sealed', id: null } : assistant,
  };
}

/** The chart answer, or null when it cannot be read as one. */
export function readChart(v: unknown): Chart | null {
  const c = rec(v);
  if (!Array.isArray(c.groups)) return null;
  const me = rec(c.me);
  const may = rec(me.may);
  const head = rec(c.head);
  const groups = list(c.groups)
    .map((g) => rec(g))
    .filter((g) => (DESK_GROUPS as readonly string[]).includes(str(g.key)))
    .map((g) => ({ key: str(g.key), desks: list(g.desks).map(readDesk).filter((d): d is Desk => d !== null) }));
  const helpers = list(c.helpers).map((h) => {
    const x = rec(h);
    return { key: str(x.key), built: x.state === 'built' || x.built === true, where: oneOf(x.where, ['timetable', 'meetings', ''] as const, ''), on: x.on === true };
  });
  return {
    unit: typeof c.unit === 'object' ? str(rec(c.unit).slug) : str(c.unit),
    me: { role: me.role === 'head' || me.role === 'office' ? me.role : 'none', may: { read: may.read === true, act: may.act === true, write: may.write === true } },
    state: oneOf(c.state, ['on', 'paused', 'off'] as const, 'off'),
    assistants: num(c.assistants, 0),
    head: { held: head.held === true, acting: head.acting === true },
    cos: readAssistant(c.cos),
    groups,
    helpers,
  };
}

export const chartDesks = (c: Chart): Desk[] => c.groups.flatMap((g) => g.desks);

// --- routes inside the place ---

export type AgencyItem = { kind: 'chart' } | { kind: 'board' } | { kind: 'desk'; key: string } | { kind: 'create'; desk?: string } | { kind: 'edit'; id: string };

export function readAgencyItem(item: string, tab = ''): AgencyItem {
  if (item === 'create') return { kind: 'create' };
  let m = /^create\.([a-z]{2,12})$/.exec(item);
  if (m && m[1] !== 'cos') return { kind: 'create', desk: m[1] };
  m = /^edit\.([1-9][0-9]{0,8})$/.exec(item);
  if (m) return { kind: 'edit', id: m[1] as string };
  if (item === 'head' || item === 'cos' || (DESK_KEYS as readonly string[]).includes(item)) return { kind: 'desk', key: item };
  return tab === 'board' && !item ? { kind: 'board' } : { kind: 'chart' };
}

// --- the registry ---

export interface RegistryRead {
  key: string;
  area: string;
  cls: 'A' | 'C';
  roles: string[];
}
export interface RegistryAction {
  key: string;
  cls: 'A' | 'C';
  kind: string;
  hold: number;
  roles: string[];
}
export interface JobAction {
  action: string;
  approver: string;
  second: 'head' | 'none';
}
export interface RegistryDesk {
  role: string;
  reads: string[];
  actions: JobAction[];
  approvers: Record<string, string[]>;
  checkins: string;
  budget: number;
  never: string[];
  create: 'yes' | 'taken';
}
export interface Registry {
  reads: RegistryRead[];
  actions: RegistryAction[];
  never: string[];
  phase: { campusMin: number; campusMax: number; campusStep: number; agencyCap: number };
  desks: Record<string, RegistryDesk>;
  notCreatable: Record<string, 'built' | 'waits' | 'sealed'>;
}

const readJobAction = (v: unknown): JobAction => {
  const a = rec(v);
  return { action: str(a.action), approver: str(a.approver), second: a.second === 'head' ? 'head' : 'none' };
};

export function readRegistry(v: unknown): Registry | null {
  const r = rec(v);
  if (!Array.isArray(r.reads) || !Array.isArray(r.actions) || typeof r.desks !== 'object' || r.desks === null) return null;
  const phase = rec(r.phase);
  const desks: Record<string, RegistryDesk> = {};
  for (const [key, value] of Object.entries(rec(r.desks))) {
    const d = rec(value);
    desks[key] = {
      role: oneOf(d.role, ['head', 'office', 'chair', 'convener', 'coordinator', 'ttc', 'secretary'] as const, 'office'),
      reads: strs(d.reads),
      actions: list(d.actions).map(readJobAction),
      approvers: Object.fromEntries(Object.entries(rec(d.approvers)).map(([k, x]) => [k, strs(x)])),
      checkins: str(d.checkins, 'work') || 'work',
      budget: num(d.budget, 30),
      never: strs(d.never),
      create: d.create === 'taken' ? 'taken' : 'yes',
    };
  }
  const notCreatable: Registry['notCreatable'] = {};
  for (const [key, why] of Object.entries(rec(r.notCreatable))) notCreatable[key] = oneOf(why, ['built', 'waits', 'sealed'] as const, 'waits');
  return {
    reads: list(r.reads).map((x) => {
      const a = rec(x);
      return { key: str(a.key), area: str(a.area), cls: a.cls === 'C' ? 'C' : 'A', roles: strs(a.roles) };
    }),
    actions: list(r.actions).map((x) => {
      const a = rec(x);
      return { key: str(a.key), cls: a.cls === 'C' ? 'C' : 'A', kind: str(a.kind), hold: num(a.hold, 10), roles: strs(a.roles) };
    }),
    never: strs(r.never),
    phase: { campusMin: num(phase.campusMin, 10), campusMax: num(phase.campusMax, 600), campusStep: num(phase.campusStep, 10), agencyCap: num(phase.agencyCap, 1200) },
    desks,
    notCreatable,
  };
}

/** The roles that may answer an action at a desk: the desk's own list, else those its actions name. */
export function deskApprovers(desk: RegistryDesk | undefined, action: string): string[] {
  if (!desk) return [];
  const own = desk.approvers[action];
  if (own) return own;
  return [...new Set(desk.actions.filter((a) => a.action === action).map((a) => a.approver))];
}

// --- job descriptions ---

export interface Job {
  desk: string;
  name: string;
  purpose: string;
  reads: string[];
  actions: JobAction[];
  checkins: string;
  budget: number;
  skills: string[];
}

/** A new assistant's job, from its desk's defaults. */
export function jobFromDesk(registry: Registry, desk: string): Job {
  const d = registry.desks[desk];
  return { desk, name: '', purpose: '', reads: [...(d?.reads ?? [])], actions: (d?.actions ?? []).map((a) => ({ ...a })), checkins: d?.checkins ?? 'work', budget: d?.budget ?? 30, skills: [] };
}

/** A job as a version of the server holds it. */
export function readJob(v: unknown): Omit<Job, 'name'> & { name: string } {
  const j = rec(v);
  const budget = rec(j.budget);
  return {
    desk: str(j.desk),
    name: str(j.name),
    purpose: str(j.purpose),
    reads: strs(j.reads),
    actions: list(j.actions).map(readJobAction),
    checkins: str(j.checkins, 'work') || 'work',
    budget: num(budget.campus_min, 30),
    skills: strs(j.skills),
  };
}

const HIDDEN_RANGES: [number, number][] = [
  [0x00, 0x1f],
  [0x7f, 0x9f],
  [0x200b, 0x200f],
  [0x2028, 0x202e],
  [0x2066, 0x2069],
];
// Letters and digits of the Latin, Latin-1 and Latin Extended, combining-mark, Devanagari, Tamil and Telugu ranges.
const NAME_RANGES: [number, number][] = [
  [0x30, 0x39],
  [0x41, 0x5a],
  [0x61, 0x7a],
  [0xc0, 0x24f],
  [0x300, 0x36f],
  [0x900, 0x97f],
  [0xb80, 0xbff],
  [0xc00, 0xc7f],
];
const inRanges = (ranges: [number, number][]) => (ch: string) => {
  const cp = ch.codePointAt(0) ?? 0;
  return ranges.some(([a, b]) => cp >= a && cp <= b);
};
const hidden = (text: string) => [...text].some(inRanges(HIDDEN_RANGES));
const nameChars = (text: string) => [...text].every((ch) => " .,&()'/-".includes(ch) || inRanges(NAME_RANGES)(ch));
const tidy = (text: string) => text.normalize('NFC').replace(/\s+/g, ' ').trim();
/** Decomposed, without marks, lower-cased: how names are compared with the words they may not hold. */
const bare = (text: string) => text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
// The companion's name, its variant spelling and its Devanagari, Telugu and Tamil spellings.
const COMPANION = ['qovi', 'qovee', 'कोवी', 'కోవి', 'கோவி'].map(bare);
const PERSONA = bare('wrenna');
const NAME_SHAPE = /^[\p{L}\p{N}][\p{L}\p{M}\p{N} .,&()'/-]*$/u;
const STAFF_WORD = /\b(?:employee|hire|hired|hires|hiring|ceo|bots?|chatbots?|autonomous)\d*\b|\bboard of directors\b/i;
const HONORIFIC = /(?:^|[^\p{L}\p{N}])(?:prof|professor|dr|mr|mrs|ms|miss|shri|smt|sri|kumari|sir|madam)\.?(?=$|[^\p{L}\p{N}.])/iu;

const hasCompanion = (text: string) => COMPANION.some((n) => bare(text).includes(n));

/** Why an assistant's name is refused, as the server's code, or null. */
export function nameProblem(name: string): string | null {
  if (hidden(name)) return 'name';
  const n = tidy(name);
  if ([...n].length < 2 || [...n].length > 60 || !NAME_SHAPE.test(n) || !nameChars(n)) return 'name';
  if (hasCompanion(n)) return 'name-qovi';
  if (bare(n).includes(PERSONA)) return 'name-wrenna';
  if (STAFF_WORD.test(n)) return 'name-word';
  if (HONORIFIC.test(n)) return 'name-person';
  return null;
}

/** Why a job's purpose is refused, as the server's code, or null. Line breaks and tabs count as blanks. */
export function purposeProblem(purpose: string): string | null {
  if (hidden(purpose.replace(/[\t\n\r]/g, ' '))) return 'purpose';
  const p = tidy(purpose);
  const length = [...p].length;
  if (length < 10 || length > 400) return 'purpose';
  if (/https?:|www\.|:\/\//i.test(p)) return 'purpose-link';
  if (hasCompanion(p)) return 'purpose-qovi';
  return null;
}

export interface WizardContext {
  registry: Registry;
  /** Creating (true) or editing an assistant. */
  create: boolean;
  /** Desks that already have an assistant. */
  taken: readonly string[];
}

/** The first failing check of one step, as the server's code, or null. */
export function stepProblem(step: WizardStep, job: Job, ctx: WizardContext): string | null {
  const desk = ctx.registry.desks[job.desk];
  switch (step) {
    case 'desk':
      if (!CREATE_DESKS.includes(job.desk) || !desk) return 'desk-unknown';
      if (ctx.create && (ctx.taken.includes(job.desk) || desk.create === 'taken')) return 'desk-taken';
      return null;
    case 'job':
      return (ctx.create ? nameProblem(job.name) : null) ?? purposeProblem(job.purpose);
    case 'reads':
      if (job.reads.length === 0) return 'reads-none';
      for (const key of job.reads) {
        const read = ctx.registry.reads.find((r) => r.key === key);
        if (!read) return 'read-unknown';
        if (!desk || !read.roles.includes(desk.role)) return 'read-role';
      }
      return null;
    case 'yes':
      if (job.actions.length === 0) return 'actions-none';
      for (const a of job.actions) {
        const action = ctx.registry.actions.find((x) => x.key === a.action);
        if (!action) return 'action-unknown';
        const approvers = deskApprovers(desk, a.action);
        if (approvers.length === 0) return 'action-desk';
        if (!action.roles.includes(a.approver)) return 'approver';
        if (!approvers.includes(a.approver)) return 'approver-desk';
        if (a.second === 'head' && (a.approver === 'head' || !action.roles.includes('head') || !approvers.includes('head'))) return 'second';
      }
      return null;
    case 'budget': {
      if (job.checkins !== 'work' && job.checkins !== (desk?.checkins ?? 'work')) return 'checkins';
      const { campusMin, campusMax, campusStep } = ctx.registry.phase;
      const b = job.budget;
      if (!Number.isInteger(b) || b < campusMin || b > campusMax || (b - campusMin) % campusStep !== 0) return 'budget';
      return null;
    }
    default:
      return null;
  }
}

/** Moving on from `step` checks it and every step before it, in order; the first failure stops it. */
export function checkUpTo(step: WizardStep, job: Job, ctx: WizardContext): { step: WizardStep; code: string } | null {
  for (const s of WIZARD_STEPS.slice(0, WIZARD_STEPS.indexOf(step) + 1)) {
    const code = stepProblem(s, job, ctx);
    if (code) return { step: s, code };
  }
  return null;
}

/** The body sent to make an assistant (with desk and name) or to edit one (without). */
export function jobBody(job: Job, create: boolean): Record<string, unknown> {
  const body: Record<string, unknown> = {
    purpose: tidy(job.purpose),
    reads: job.reads,
    actions: job.actions.map((a) => ({ action: a.action, approver: a.approver, second: a.second })),
    checkins: job.checkins,
    budget: { campus_min: job.budget },
  };
  if (job.skills.length) body.skills = job.skills;
  return create ? { desk: job.desk, name: tidy(job.name), ...body } : body;
}

export type JobChange =
  | { what: 'purpose' }
  | { what: 'readsAdded' | 'readsDropped' | 'draftsAdded' | 'draftsDropped'; keys: string[] }
  | { what: 'approvers' }
  | { what: 'checkins' }
  | { what: 'budget'; from: number; to: number };

/** What an edit changes against the version in use; empty when nothing. */
export function jobChanges(before: Omit<Job, 'name'>, after: Omit<Job, 'name'>): JobChange[] {
  const out: JobChange[] = [];
  const without = (a: string[], b: string[]) => a.filter((x) => !b.includes(x));
  if (tidy(before.purpose) !== tidy(after.purpose)) out.push({ what: 'purpose' });
  const added = without(after.reads, before.reads);
  const dropped = without(before.reads, after.reads);
  if (added.length) out.push({ what: 'readsAdded', keys: added });
  if (dropped.length) out.push({ what: 'readsDropped', keys: dropped });
  const keysOf = (j: Omit<Job, 'name'>) => j.actions.map((a) => a.action);
  const dAdded = without(keysOf(after), keysOf(before));
  const dDropped = without(keysOf(before), keysOf(after));
  if (dAdded.length) out.push({ what: 'draftsAdded', keys: dAdded });
  if (dDropped.length) out.push({ what: 'draftsDropped', keys: dDropped });
  const kept = keysOf(after).filter((k) => keysOf(before).includes(k));
  const pair = (j: Omit<Job, 'name'>, k: string) => {
    const a = j.actions.find((x) => x.action === k);
    return `${a?.approver}/${a?.second}`;
  };
  if (kept.some((k) => pair(before, k) !== pair(after, k))) out.push({ what: 'approvers' });
  if (before.checkins !== after.checkins) out.push({ what: 'checkins' });
  if (before.budget !== after.budget) out.push({ what: 'budget', from: before.budget, to: after.budget });
  return out;
}

// --- the assistant record ---

export interface AssistantVersion {
  version: number;
  job: ReturnType<typeof readJob>;
  hash: string;
  at: string;
  yes: boolean;
}
export interface Assistant {
  id: string;
  desk: string;
  name: string;
  state: 'proposed' | 'paused' | 'active' | 'off' | 'retired' | 'sealed';
  version: number | null;
  proposal: number | null;
  versions: AssistantVersion[];
}

export function readAssistantRecord(v: unknown): Assistant | null {
  const a = rec(v);
  const id = str(a.id);
  if (!id || !Array.isArray(a.versions)) return null;
  return {
    id,
    desk: str(a.desk),
    name: str(a.name).slice(0, 60),
    state: oneOf(a.state, ['proposed', 'paused', 'active', 'off', 'retired', 'sealed'] as const, 'off'),
    version: typeof a.version === 'number' ? a.version : null,
    proposal: typeof a.proposal === 'number' ? a.proposal : null,
    versions: list(a.versions).map((x) => {
      const r = rec(x);
      return { version: num(r.version, 0), job: readJob(r.job), hash: /^[0-9a-f]{64}$/i.test(str(r.hash)) ? str(r.hash) : '', at: str(r.at), yes: r.yes === true };
    }),
  };
}

/** A version's mark: in use, waits (the proposal), earlier (had a yes) or never (never had one). */
export function versionMark(a: Assistant, version: AssistantVersion): 'inUse' | 'waits' | 'earlier' | 'never' {
  if (version.version === a.version) return 'inUse';
  if (version.version === a.proposal) return 'waits';
  return version.yes ? 'earlier' : 'never';
}

// --- drafts ---

export interface Draft {
  id: string;
  version: number;
  title: string;
  kind: string;
  desk: string;
  state: string;
  hold: number;
  wired: boolean;
  lines: { text: string; ai: boolean }[];
  send: { state: string; holdUntil: string };
  may: { yes: boolean; back: boolean; drop: boolean; undo: boolean };
  stuck: string;
  /** Where it goes and who answers it. */
  action: string;
  object: string;
  sources: string[];
  approver: string;
  second: string;
  holders: Record<string, number>;
  keys: { role: string; mine: boolean }[];
  myRoles: string[];
  assistant: string;
  assistantId: string;
  meeting: { label: string; day: string; members: string[] } | null;
}

export function readDraft(v: unknown): Draft {
  const d = rec(v);
  const may = rec(d.may);
  const send = rec(d.send);
  return {
    id: str(d.id),
    version: num(d.version, 0),
    title: d.redacted === true ? '' : str(d.title).slice(0, 200),
    kind: oneOf(d.kind, ['agenda', 'brief', 'mail', 'minutes', 'notice', 'plan', 'record_note', 'reply', 'timetable_note'] as const, 'notice'),
    desk: str(d.desk),
    state: oneOf(d.state, ['todo', 'working', 'waiting', 'done', 'sent_back', 'dropped', 'blocked', 'failed'] as const, 'blocked'),
    hold: num(d.hold, 10),
    wired: d.wired === true,
    lines: list(d.lines).map((l) => ({ text: str(rec(l).text).slice(0, 600), ai: rec(l).ai === true })),
    send: { state: oneOf(send.state, ['held', 'undone', 'sending', 'sent', 'stopped', ''] as const, ''), holdUntil: str(send.holdUntil) },
    may: { yes: may.yes === true, back: may.back === true, drop: may.drop === true, undo: may.undo === true },
    stuck: oneOf(d.stuck, ['nobody', 'one-person', 'gone', 'restart', ''] as const, ''),
    action: str(d.action),
    object: str(d.object),
    sources: list(d.sources).map((x) => (typeof x === 'string' ? x : str(rec(x).label) || str(rec(x).key))).filter(Boolean),
    approver: str(d.approver),
    second: str(d.second),
    holders: Object.fromEntries(Object.entries(rec(d.holders)).map(([role, n]) => [role, num(n, 0)])),
    keys: list(d.keys).map((k) => ({ role: str(rec(k).role), mine: rec(k).mine === true })),
    myRoles: strs(d.myRoles),
    assistant: str(d.assistant),
    assistantId: str(d.assistantId),
    meeting: d.meeting && typeof d.meeting === 'object' ? readMeeting(rec(d.meeting)) : null,
  };
}

function readMeeting(m: Record<string, unknown>): { label: string; day: string; members: string[] } {
  const label = str(m.label) || [str(m.name), str(m.number)].filter(Boolean).join(' ');
  return { label, day: str(m.day), members: strs(m.members) };
}

/** The roles whose yes a draft needs, in order: its approver, then the head when a second yes is due. */
export function yesRoles(d: Pick<Draft, 'approver' | 'second'>): string[] {
  return [d.approver, ...(d.second === 'head' ? ['head'] : [])].filter(Boolean);
}

/**
 * A job like `job` whose `action` asks one yes: the way out when one person holds both keys. The head offers it as a
 * new version, kept as a proposal like every edit.
 */
export function oneYesJob<J extends Pick<Job, 'actions'>>(job: J, action: string): J {
  return { ...job, actions: job.actions.map((a) => (a.action === action ? { ...a, second: 'none' as const } : a)) };
}

export interface RunNowContext {
  head: boolean;
  viewAs: boolean;
  work: { runner?: { on?: boolean; why?: string }; agency?: string } | null;
  state: string;
}

/** Why Run now is not offered, as a catalogue key with its words, or null when it is. */
export function runNowBlock(c: RunNowContext): { key: string; values?: Record<string, string> } | null {
  if (c.viewAs) return { key: 'ag.ask.no.viewAs' };
  if (!c.head) return { key: 'ag.ask.no.head' };
  if (!c.work) return { key: 'ag.ask.no.unknown' };
  if (c.work.runner?.on !== true) return { key: `ag.work.why.${c.work.runner?.why || 'switch'}` };
  if (c.work.agency !== 'on') return { key: 'ag.ask.no.agencyOff' };
  if (c.state !== 'active') return { key: 'ag.ask.no.paused' };
  return null;
}

export const RUN_WHY = ['idle', 'busy', 'budget', 'no-meeting', 'minutes-held', 'minutes-masked', 'minutes-nothing', 'reads', 'read', 'guard', 'link', 'unreadable', 'timeout', 'model-error', 'not-connected', 'allowance', 'agency-off', 'assistant-paused', 'approver-desk', 'stopped', 'sealed', 'no-yes', 'action'] as const;

/** A run-now answer's words key by its why code; unknown codes read as other. */
export const runWhyKey = (why: string): string => `ag.run.${(RUN_WHY as readonly string[]).includes(why) ? why : 'other'}`;

/** Yes is offered when the draft allows it; for minutes only once every line has been checked on the page. */
export function yesEnabled(d: Draft, checked: ReadonlySet<number>): boolean {
  if (!d.may.yes) return false;
  return d.kind !== 'minutes' || d.lines.every((_, i) => checked.has(i));
}

/** The time left of a held send as minutes:seconds, never below 0:00. */
export function holdLeft(holdUntil: string, now: number): string {
  const end = Date.parse(holdUntil);
  const s = Number.isNaN(end) ? 0 : Math.max(0, Math.ceil((end - now) / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** Board items grouped by desk, desks in chart order (unknown desks last). */
export function boardByDesk(items: Draft[], order: string[]): { desk: string; items: Draft[] }[] {
  const desks = [...new Set(items.map((d) => d.desk))].sort((a, b) => {
    const ia = order.indexOf(a);
    const ib = order.indexOf(b);
    return (ia < 0 ? order.length : ia) - (ib < 0 ? order.length : ib);
  });
  return desks.map((desk) => ({ desk, items: items.filter((d) => d.desk === desk) }));
}

/** A request to the agency as sent to route: blanks collapsed, at most 200 characters. */
export const routeText = (text: string): string => text.replace(/\s+/g, ' ').trim().slice(0, 200);
