import { describe, expect, it } from 'vitest';
import { baseGate, CAPABILITIES, gate, GATE_ROLES, type Who } from '../../../../src/modules/Office/model/gate';

const who = (role: Who['role'], more: Partial<Who> = {}): Who => ({
  role,
  lanes: role === 'coord' ? ['B1'] : null,
  today: '2026-08-20',
  deleg: null,
  server: {},
  off: {},
  headless: false,
  ...more,
});

// The default table: head, ttc, office, coord, lead, viewer; 1 = allowed with no batch named and no delegation.
const EXPECTED: Record<string, string> = {
  office: '111111', pubView: '111111', drafts: '111110', lanes: '110100', import: '101010', rosters: '101000',
  send: '010100', publish: '100000', approve: '100000', delegate: '100000', setupEdit: '000010', setupRead: '100010',
  export: '111111', request: '000100', audit: '101010', roles: '100000', appoint: '000000', confirm: '100000',
  perms: '100000', roll: '110000', asks: '110000', loads: '110000', term: '110000', records: '111000',
  acting: '001000', mine: '110100', mineDraft: '110100', confirmSend: '110000', plan: '110000', agree: '000000',
  layout: '110000', running: '111000', wrenna: '110000', wrennaOn: '100000', accept: '110000', agreeFor: '110000',
  unitRooms: '101000', batch: '110000', rounds: '110000', roundsRead: '111100', meetings: '111100', committees: '001000',
  committeesRead: '111000', visit: '111000', visitCheck: '000000', visitSend: '001000', juries: '110000', newcourses: '111000',
  approval: '001000', exams: '111000', recordsEdit: '001000', unavailOk: '100000',
};

const ROWS = CAPABILITIES.flatMap((cap) => GATE_ROLES.map((role, i) => ({ cap, role, allowed: EXPECTED[cap]![i] === '1' })));

describe('the default table', () => {
  it('has 52 capabilities', () => {
    expect(CAPABILITIES).toHaveLength(52);
    expect(Object.keys(EXPECTED).sort()).toEqual([...CAPABILITIES].sort());
  });

  it.each(ROWS)('$cap for $role: $allowed', ({ cap, role, allowed }) => {
    const r = baseGate(who(role), cap);
    if (allowed) expect(r).toBe(true);
    else expect(r).toMatchObject({ why: expect.stringMatching(/^tt\.why\./) });
  });
});

describe('refusals and conditions', () => {
  it.each([
    ['office', 'publish', 'tt.why.pubOffice'],
    ['ttc', 'publish', 'tt.why.pubTtc'],
    ['lead', 'publish', 'tt.why.pubLead'],
    ['coord', 'publish', 'tt.why.pubCoord'],
    ['viewer', 'publish', 'tt.why.readOnlyPub'],
    ['lead', 'lanes', 'tt.why.leadLanes'],
    ['office', 'lanes', 'tt.why.officeLanes'],
    ['viewer', 'lanes', 'tt.why.readOnlyLanes'],
    ['head', 'send', 'tt.why.headPublishes'],
    ['office', 'send', 'tt.why.officeLanes'],
    ['viewer', 'send', 'tt.why.noSend'],
    ['head', 'setupEdit', 'tt.why.setupHead'],
    ['office', 'setupEdit', 'tt.why.setupEdit'],
    ['lead', 'appoint', 'tt.why.appointHasHead'],
    ['head', 'appoint', 'tt.why.appoint'],
    ['viewer', 'drafts', 'tt.why.drafts'],
    ['viewer', 'mine', 'tt.why.mine'],
    ['lead', 'wrenna', 'tt.why.wrenna'],
    ['coord', 'batch', 'tt.why.notRole'],
  ] as const)('%s asking for %s gets %s', (role, cap, why) => {
    expect(baseGate(who(role), cap)).toEqual({ why, vars: {} });
  });

  it('a lead with a delegation to lead in force may publish; one to office does not count', () => {
    const deleg = { to: 'lead', from: '2026-08-19', until: '2026-08-21' };
    expect(baseGate(who('lead', { deleg }), 'publish')).toBe(true);
    expect(baseGate(who('lead', { deleg: { ...deleg, to: 'office' } }), 'publish')).toEqual({ why: 'tt.why.pubLead', vars: {} });
    expect(baseGate(who('lead', { deleg, today: '2026-08-22' }), 'publish')).toEqual({ why: 'tt.why.pubLead', vars: {} });
  });

  it('a coordinator changes own lanes; a shared class names the other batches; none of theirs names the first', () => {
    const c = who('coord', { lanes: ['B1'] });
    expect(baseGate(c, 'lanes', [])).toBe(true);
    expect(baseGate(c, 'lanes', ['B1'])).toBe(true);
    expect(baseGate(c, 'lanes', ['B1', 'B2', 'B3'])).toEqual({ why: 'tt.why.sharedLane', vars: { lanes: 'B2|B3' } });
    expect(baseGate(c, 'lanes', ['B2', 'B3'])).toEqual({ why: 'tt.why.notYourLane', vars: { lane: 'B2' } });
  });

  it('appoint and confirm open to a lead only while the unit has no Head', () => {
    expect(baseGate(who('lead', { headless: true }), 'appoint')).toBe(true);
    expect(baseGate(who('lead', { headless: true }), 'confirm')).toBe(true);
  });
});

describe('the combined check', () => {
  it('the server allowing what the table denies allows it', () => {
    expect(gate(who('coord', { server: { batch: true } }), 'batch')).toBe(true);
  });

  it('the server allowing lanes keeps the per-batch test for a coordinator', () => {
    expect(gate(who('coord', { server: { lanes: true } }), 'lanes', ['B2'])).toEqual({ why: 'tt.why.notYourLane', vars: { lane: 'B2' } });
  });

  it('a capability the Head turned off says so, not the server sentence', () => {
    const w = who('viewer', { server: { export: 'No.' }, off: { export: { role: 'viewer', by: 'Teacher One', at: '2026-08-01 10:00:00' } } });
    expect(gate(w, 'export')).toEqual({ why: 'tt.why.turnedOff', vars: { cap: 'tt.cap.export', role: 'viewer', by: 'Teacher One', at: '2026-08-01 10:00:00' } });
  });

  it('a server sentence over a table yes is shown as the server put it; over a table no the table refusal stays', () => {
    expect(gate(who('head', { server: { export: 'Not today.' } }), 'export')).toEqual({ why: 'tt.why.server', vars: { why: 'Not today.' } });
    expect(gate(who('viewer', { server: { drafts: 'Not today.' } }), 'drafts')).toEqual({ why: 'tt.why.drafts', vars: {} });
  });
});
