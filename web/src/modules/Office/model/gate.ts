// What each Office role may do by default, combined with the server's own answers.
import type { Delegation, OfficeMe } from './model';

type Cell = 'yes' | 'no' | 'own' | 'deleg' | 'nohead';
export const GATE_ROLES = ['head', 'ttc', 'office', 'coord', 'lead', 'viewer'] as const;
export type GateRole = (typeof GATE_ROLES)[number];

// Columns: head, ttc, office, coord, lead, viewer.
const TABLE = `
office      yes yes yes yes    yes    yes
pubView     yes yes yes yes    yes    yes
drafts      yes yes yes yes    yes    no
lanes       yes yes no  own    no     no
import      yes no  yes no     yes    no
rosters     yes no  yes no     no     no
send        no  yes no  yes    no     no
publish     yes no  no  no     deleg  no
approve     yes no  no  no     no     no
delegate    yes no  no  no     no     no
setupEdit   no  no  no  no     yes    no
setupRead   yes no  no  no     yes    no
export      yes yes yes yes    yes    yes
request     no  no  no  yes    no     no
audit       yes no  yes no     yes    no
roles       yes no  no  no     no     no
appoint     no  no  no  no     nohead no
confirm     yes no  no  no     nohead no
perms       yes no  no  no     no     no
roll        yes yes no  no     no     no
asks        yes yes no  no     no     no
loads       yes yes no  no     no     no
term        yes yes no  no     no     no
records     yes yes yes no     no     no
acting      no  no  yes no     no     no
mine        yes yes no  yes    no     no
mineDraft   yes yes no  yes    no     no
confirmSend yes yes no  no     no     no
plan        yes yes no  own    no     no
agree       no  no  no  own    no     no
layout      yes yes no  no     no     no
running     yes yes yes no     no     no
wrenna      yes yes no  own    no     no
wrennaOn    yes no  no  no     no     no
accept      yes yes no  no     no     no
agreeFor    yes yes no  no     no     no
unitRooms   yes no  yes no     no     no
batch       yes yes no  own    no     no
rounds      yes yes no  own    no     no
roundsRead  yes yes yes yes    no     no
meetings    yes yes yes yes    no     no
committees  no  no  yes no     no     no
committeesRead yes yes yes no  no     no
visit       yes yes yes no     no     no
visitCheck  no  no  no  own    no     no
visitSend   no  no  yes no     no     no
juries      yes yes no  own    no     no
newcourses  yes yes yes no     no     no
approval    no  no  yes no     no     no
exams       yes yes yes own    no     no
recordsEdit no  no  yes no     no     no
unavailOk   yes no  no  no     no     no
`;

export const CAPS_TABLE = Object.fromEntries(
  TABLE.trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .map(([cap, ...cells]) => [cap!, Object.fromEntries(GATE_ROLES.map((r, i) => [r, cells[i] as Cell])) as Record<GateRole, Cell>]),
) as Record<string, Record<GateRole, Cell>>;
export const CAPABILITIES: string[] = Object.keys(CAPS_TABLE);

export interface Who {
  role: GateRole;
  lanes: string[] | null;
  today: string;
  deleg: Delegation | null;
  server: Record<string, true | string>;
  off: OfficeMe['turnedOff'];
  headless: boolean;
}

export type Refusal = { why: string; vars: Record<string, string> };
export type GateResult = true | Refusal;

export function whoOf(me: OfficeMe): Who {
  const role = (me.role ?? 'viewer') as GateRole;
  return {
    role,
    lanes: role === 'coord' ? (me.programme?.lanes ?? me.coordLanes) : null,
    today: me.today,
    deleg: me.delegation,
    server: me.can,
    off: me.turnedOff,
    headless: me.headless,
  };
}

const no = (why: string, vars: Record<string, string> = {}): Refusal => ({ why, vars });

const OWN_KEYS = new Set([
  'approve', 'delegate', 'setupRead', 'import', 'rosters', 'drafts', 'request', 'roll', 'roles', 'confirm', 'perms', 'audit', 'asks', 'loads', 'term',
  'records', 'acting', 'confirmSend', 'plan', 'agree', 'layout', 'running', 'accept', 'agreeFor', 'unitRooms', 'meetings', 'committees',
  'committeesRead', 'juries',
]);

export function baseGate(who: Who, cap: string, batches: string[] = []): GateResult {
  const cell = CAPS_TABLE[cap]?.[who.role] ?? 'no';
  if (cap === 'publish') {
    if (cell === 'yes') return true;
    const d = who.deleg;
    if (cell === 'deleg' && d && d.to === who.role && d.from <= who.today && who.today <= d.until) return true;
    const key = { office: 'pubOffice', ttc: 'pubTtc', lead: 'pubLead', coord: 'pubCoord' }[who.role as string] ?? 'readOnlyPub';
    return no(`tt.why.${key}`);
  }
  if (cap === 'lanes') {
    if (cell === 'yes') return true;
    if (cell === 'own') {
      if (batches.length === 0) return true;
      const mine = who.lanes ?? [];
      const others = batches.filter((b) => !mine.includes(b));
      if (others.length === 0) return true;
      if (others.length < batches.length) return no('tt.why.sharedLane', { lanes: others.join('|') });
      return no('tt.why.notYourLane', { lane: batches[0]! });
    }
    return no(who.role === 'lead' ? 'tt.why.leadLanes' : who.role === 'office' ? 'tt.why.officeLanes' : 'tt.why.readOnlyLanes');
  }
  if (cell === 'yes' || (cell === 'nohead' && who.headless)) return true;
  switch (cap) {
    case 'send':
      return no(who.role === 'head' ? 'tt.why.headPublishes' : who.role === 'office' ? 'tt.why.officeLanes' : 'tt.why.noSend');
    case 'setupEdit':
      return no(who.role === 'head' ? 'tt.why.setupHead' : 'tt.why.setupEdit');
    case 'appoint':
      return no(who.role === 'lead' ? 'tt.why.appointHasHead' : 'tt.why.appoint');
    case 'pubView':
    case 'office':
      return no('tt.why.office');
    case 'mine':
    case 'mineDraft':
      return no('tt.why.mine');
    case 'wrenna':
    case 'wrennaOn':
      return no(`tt.why.${cap}`);
    default:
      return no(OWN_KEYS.has(cap) ? `tt.why.${cap}` : 'tt.why.notRole');
  }
}

/** The check every screen uses: the server's answer where it gave one, the table otherwise. */
export function gate(who: Who, cap: string, batches: string[] = []): GateResult {
  const server = who.server[cap];
  const base = baseGate(who, cap, batches);
  if (server === undefined) return base;
  if (server === true) return cap === 'lanes' && CAPS_TABLE.lanes![who.role] === 'own' ? base : true;
  const off = who.off[cap];
  if (off) return no('tt.why.turnedOff', { cap: `tt.cap.${cap}`, role: off.role ?? '', by: off.by ?? '', at: off.at ?? '' });
  return base === true ? no('tt.why.server', { why: server }) : base;
}

/** For the code that must know the server's view alone. */
export const serverAllows = (me: Pick<OfficeMe, 'can'>, cap: string): boolean => me.can[cap] === true;
