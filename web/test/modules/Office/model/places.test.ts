import { describe, expect, it } from 'vitest';
import { unitOfficeRoles, unitPlaces } from '../../../../src/modules/Office/model/places';
import { baseGate, type Who } from '../../../../src/modules/Office/model/gate';

// The combined check with the default table only (no server answers), as the page uses it.
const canFor = (role: Who['role']) => {
  const who: Who = { role, lanes: role === 'coord' ? ['BDes 3rd Sem'] : null, today: '2026-08-20', deleg: null, server: {}, off: {}, headless: false };
  return (cap: string) => baseGate(who, cap) === true;
};
const facts = (role: Who['role'], more: { off?: boolean; seat?: boolean; lanes?: readonly string[] } = {}) => ({ off: false, seat: false, can: canFor(role), ...more, lanes: more.lanes ? [...more.lanes] : undefined });

// A coordinator's own-batch capabilities (course lists among them) are the server's to grant, so the table alone
// gives them no course lists.
describe('places a caller may open', () => {
  it.each([
    ['head', {}, ['tt-today', 'tt-lists', 'tt-board', 'tt-whatif', 'tt-calendar', 'tt-rounds', 'tt-allot', 'tt-running', 'tt-catalogue', 'tt-setup', 'tt-people', 'tt-review', 'tt-loads', 'tt-visit', 'tt-meetings', 'tt-committees', 'tt-records']],
    ['ttc', {}, ['tt-today', 'tt-lists', 'tt-board', 'tt-whatif', 'tt-calendar', 'tt-rounds', 'tt-allot', 'tt-running', 'tt-catalogue', 'tt-people', 'tt-review', 'tt-loads', 'tt-visit', 'tt-meetings', 'tt-committees', 'tt-records']],
    ['office', {}, ['tt-today', 'tt-board', 'tt-calendar', 'tt-rounds', 'tt-allot', 'tt-running', 'tt-catalogue', 'tt-setup', 'tt-people', 'tt-visit', 'tt-meetings', 'tt-committees', 'tt-records']],
    ['coord', { lanes: ['BDes 3rd Sem'] }, ['tt-today', 'tt-board', 'tt-whatif', 'tt-calendar', 'tt-rounds', 'tt-allot', 'tt-catalogue', 'tt-people', 'tt-review', 'tt-meetings']],
    ['coord', {}, ['tt-today', 'tt-board', 'tt-whatif', 'tt-calendar', 'tt-rounds', 'tt-allot', 'tt-catalogue', 'tt-people', 'tt-review', 'tt-meetings']],
    ['lead', { seat: true }, ['tt-today', 'tt-board', 'tt-whatif', 'tt-calendar', 'tt-allot', 'tt-catalogue', 'tt-setup', 'tt-people', 'tt-review', 'tt-jury']],
    ['viewer', {}, ['tt-board', 'tt-calendar']],
  ] as const)('%s %j', (role, more, want) => {
    expect(unitPlaces([role], facts(role, more))).toEqual(want);
  });

  it('the batch and juries places follow the batch right the server gives, not the lanes; a teacher on a jury only the jury', () => {
    const can = (cap: string) => cap === 'juries' || cap === 'batch' || canFor('coord')(cap);
    expect(unitPlaces(['coord'], { off: false, seat: false, can })).toEqual(expect.arrayContaining(['tt-batch', 'tt-juries']));
    const noBatch = (cap: string) => cap === 'juries' || canFor('coord')(cap);
    expect(unitPlaces(['coord'], { off: false, seat: false, can: noBatch, lanes: ['B1'] })).not.toEqual(expect.arrayContaining(['tt-batch']));
    expect(unitPlaces(['coord'], { off: false, seat: false, can: noBatch, lanes: ['B1'] })).not.toContain('tt-juries');
    expect(unitPlaces(['faculty'], { off: false, seat: true, can: () => false })).toEqual(['tt-jury']);
    expect(unitPlaces([], { off: false, seat: false, can: (c) => c === 'meetings' })).toEqual(['tt-meetings']);
  });

  it('with no term data only the Head and the office set it up', () => {
    expect(unitPlaces(['head'], facts('head', { off: true }))).toEqual(['tt-setup']);
    expect(unitPlaces(['office'], facts('office', { off: true }))).toEqual(['tt-setup']);
    expect(unitPlaces(['ttc'], facts('ttc', { off: true }))).toEqual([]);
    expect(unitPlaces(['viewer'], facts('viewer', { off: true }))).toEqual([]);
  });

  it('the Office roles come in order of precedence, with the unit role when it is an Office one', () => {
    expect(unitOfficeRoles({ roles: ['viewer', 'coord', 'faculty'] })).toEqual(['coord', 'viewer']);
    expect(unitOfficeRoles({ roles: ['coord'] }, 'head')).toEqual(['head', 'coord']);
    expect(unitOfficeRoles({ roles: [] }, 'faculty')).toEqual([]);
  });
});
