import { describe, expect, it } from 'vitest';
import {
  actingOrders,
  actingRefusal,
  firstOpenTerm,
  giveGate,
  giveRefusal,
  inviteRefusal,
  mayTakeOrderBack,
  memberRows,
  openTerms,
  renewRefusal,
  rolesToGive,
  takeAwayRefusal,
} from '../../../../src/modules/Office/more/roleRules';

const head = (id: string, name: string, extra: Record<string, unknown> = {}) => ({ id, name, role: 'head', now: true, ...extra });

describe('taking a role away', () => {
  it('keeps the only Head in force, lets either of two go, and leaves unit roles to People', () => {
    const me = ['Asha'];
    const one = [head('h1', 'Asha'), { id: 'h2', name: 'Ravi', role: 'office' }];
    const two = [head('h1', 'Asha'), head('h3', 'Meera')];
    const cases: [Record<string, unknown>, Record<string, unknown>[], unknown][] = [
      [one[0]!, one, 'os.ro.onlyHeadSelf'],
      [head('h9', 'Meera'), [head('h9', 'Meera')], 'os.ro.keepHead'],
      [one[1]!, one, null],
      [two[0]!, two, null],
      [two[1]!, two, null],
      // a Head not in force today does not keep the other
      [two[0]!, [two[0]!, head('h3', 'Meera', { now: false })], 'os.ro.onlyHeadSelf'],
      [{ id: 'u1', name: 'Ravi', role: 'office', fromUnit: true }, one, 'os.ro.unitRole'],
      [{ id: 'u2', name: 'Ravi', role: 'member', unitMember: true }, one, 'os.ro.unitMember'],
    ];
    for (const [row, all, want] of cases) expect(takeAwayRefusal(row, all, me, true), JSON.stringify(row)).toEqual(want);
    expect(takeAwayRefusal(one[1]!, one, me, { why: 'tt.gate.roles' })).toEqual({ why: 'tt.gate.roles' });
  });

  it('counts the caller’s own row by the server’s mark or a name', () => {
    expect(takeAwayRefusal(head('h1', 'Teacher One', { mine: true }), [head('h1', 'Teacher One', { mine: true })], ['x'], true)).toBe('os.ro.onlyHeadSelf');
    expect(takeAwayRefusal(head('h1', 'hema'), [head('h1', 'hema')], ['Teacher One', 'hema'], true)).toBe('os.ro.onlyHeadSelf');
  });
});

describe('giving a role and inviting the Head', () => {
  it('offers a platform lead in a unit without a Head only the Head’s role', () => {
    expect(rolesToGive(false)).toEqual(['head']);
    expect(rolesToGive(true)).toEqual(['ttc', 'office', 'coord', 'viewer', 'head']);
    expect(giveGate('head', false)).toBe('appoint');
    expect(giveGate('head', true)).toBe('roles');
    expect(giveGate('office', true)).toBe('roles');
  });

  it('checks the forms in order', () => {
    const cases: [{ person: string; role: string; programme: string }, string | null][] = [
      [{ person: '', role: 'coord', programme: '' }, 'os.ro.choosePerson'],
      [{ person: '2', role: 'coord', programme: '' }, 'os.ro.chooseProgramme'],
      [{ person: '2', role: 'coord', programme: 'BDes' }, null],
      [{ person: '2', role: 'office', programme: '' }, null],
    ];
    for (const [f, want] of cases) expect(giveRefusal(f)).toBe(want);
    expect(inviteRefusal('', 'a@b.in')).toBe('os.inv.fillBoth');
    expect(inviteRefusal('Meera', '  ')).toBe('os.inv.fillBoth');
    expect(inviteRefusal('Meera', 'meera@sample.edu.in')).toBeNull();
  });
});

describe('the acting-Head order', () => {
  it('refuses an order whose end precedes its start before sending', () => {
    const ok = { person: '2', from: '2026-09-01', until: '2026-09-30', order: 'IDS/2026/41' };
    const cases: [Partial<typeof ok>, string | null][] = [
      [{}, null],
      [{ person: '' }, 'os.ro.choosePerson'],
      [{ until: '' }, 'os.ah.giveDates'],
      [{ until: '2026-08-31' }, 'os.ah.endsBefore'],
      [{ until: '2026-09-01' }, null],
      [{ order: '   ' }, 'os.ah.giveRef'],
    ];
    for (const [change, want] of cases) expect(actingRefusal({ ...ok, ...change }), JSON.stringify(change)).toBe(want);
  });

  it('sorts orders into waiting and in force, and who may take one back', () => {
    const rows = [
      { id: 1, name: 'Ravi', acting: true, pending: true, by: 'Office Person' },
      { id: 2, name: 'Meera', acting: true },
      { id: 3, name: 'Asha', role: 'head' },
    ];
    const o = actingOrders(rows);
    expect(o.waiting.map((h) => h.id)).toEqual([1]);
    expect(o.inForce.map((h) => h.id)).toEqual([2]);
    expect(mayTakeOrderBack(rows[0]!, ['Office Person'])).toBe(true);
    expect(mayTakeOrderBack(rows[0]!, ['Asha'])).toBe(false);
    expect(mayTakeOrderBack({ ...rows[0]!, byMe: true }, ['Asha'])).toBe(true);
  });
});

describe('renewing a tenure and weeks not available', () => {
  it('refuses a renewal to the same end date, or none', () => {
    expect(renewRefusal('', '2026-11-13')).toEqual({ key: 'os.rn.noDate' });
    expect(renewRefusal('2026-11-13', '2026-11-13')).toEqual({ key: 'os.rn.notLater', d: '2026-11-13' });
    expect(renewRefusal('2026-10-01', '2026-11-13')).toEqual({ key: 'os.rn.notLater', d: '2026-11-13' });
    expect(renewRefusal('2027-04-30', '2026-11-13')).toBeNull();
    expect(renewRefusal('2027-04-30', '')).toBeNull();
  });

  it('offers the open terms by start, starting at the current one', () => {
    const terms = [
      { key: 'spring-2027', name: 'Spring 2027', start: '2027-01-04', end: '2027-04-30' },
      { key: 'spring-2026', name: 'Spring 2026', start: '2026-01-05', end: '2026-04-30' },
      { key: 'autumn-2026', name: 'Autumn 2026', start: '2026-08-03', end: '2026-11-13' },
      { key: 'old', name: 'Old', start: '2026-08-01', end: '2026-12-01', history: true },
    ];
    const offered = openTerms(terms, '2026-08-20');
    expect(offered.map((t) => t.key)).toEqual(['autumn-2026', 'spring-2027']);
    expect(firstOpenTerm(offered, '2026-08-20', 'x')).toBe('autumn-2026');
    expect(firstOpenTerm(offered, '2026-12-01', 'x')).toBe('spring-2027');
    expect(firstOpenTerm([], '2026-12-01', 'autumn-2026')).toBe('autumn-2026');
  });
});

describe('unit members in the holders table', () => {
  it('lists active members other than students, unless a holder row from the unit names them', () => {
    const members = [
      { id: 1, name: 'Asha', role: 'head', state: 'active' },
      { id: 2, name: 'Ravi', role: 'faculty', state: 'active', me: true },
      { id: 3, name: 'Tara', role: 'student', state: 'active' },
      { id: 4, name: 'Kiran', role: 'staff', state: 'invited' },
      { id: 5, name: 'Meera', role: 'office', state: 'active' },
    ];
    const holders = [{ id: 'h1', name: 'Asha', role: 'head', fromUnit: true }, { id: 'h2', name: 'Meera', role: 'ttc' }];
    expect(memberRows(members, holders)).toEqual([
      { id: 'member-2', name: 'Ravi', role: 'faculty', unitMember: true, mine: true },
      { id: 'member-5', name: 'Meera', role: 'office', unitMember: true, mine: false },
    ]);
  });
  it('are never taken away here', () => {
    const [row] = memberRows([{ id: 2, name: 'Ravi', role: 'faculty', state: 'active' }], []);
    expect(takeAwayRefusal(row!, [], [], true)).toBe('os.ro.unitMember');
  });
});
