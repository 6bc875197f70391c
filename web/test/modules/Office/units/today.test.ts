import { describe, expect, it } from 'vitest';
import {
  addLink,
  alertChip,
  amountText,
  arrangeRadar,
  copiNameOk,
  dayDistance,
  documentProblem,
  meetingsNeedTarget,
  groupCounts,
  instituteSystems,
  MAX_LINKS,
  moneyLeft,
  needsYou,
  opensOutside,
  projectFormProblem,
  radarWindow,
  readAmount,
  readLinks,
  readTables,
  teachingDays,
  usedShare,
  type RadarItem,
} from '../../../../src/modules/Office/units/today';

const today = '2026-12-16';

describe('the deadline window', () => {
  it.each([
    ['two weeks', 'weeks' as const, [], '2026-12-30'],
    ['no term at all', 'semester' as const, [], '2027-04-15'],
    ['a term ending 300 days away', 'semester' as const, [{ from: '2026-08-01', to: '2027-10-12' }], '2027-07-04'],
    ['the current term', 'semester' as const, [{ from: '2026-08-01', to: '2026-12-20' }], '2027-01-24'],
    ['a term past by over 35 days, and the next', 'semester' as const, [{ from: '2026-01-05', to: '2026-05-01' }, { from: '2027-01-04', to: '2027-04-30' }], '2027-06-04'],
    ['only a term long past', 'semester' as const, [{ from: '2025-01-05', to: '2025-05-01' }], '2026-12-30'],
  ])('%s', (_, kind, terms, to) => {
    expect(radarWindow(kind, today, terms)).toEqual({ from: today, to });
  });
});

describe('the radar', () => {
  const item = (id: string, date: string, over: Partial<RadarItem> = {}): RadarItem => ({ id, date, title: id, group: 'calendar', kind: 'deadline', ...over });
  const items = [
    item('ten-days', '2026-12-10', { end: '2026-12-20' }),
    item('twenty-days', '2026-12-01', { end: '2026-12-21', group: 'exam' }),
    item('later', '2026-12-18', { time: '10:00' }),
    item('earlier-same-day', '2026-12-18', { time: '09:00', group: 'room' }),
    item('first', today),
  ];
  it('lists a long item once as ongoing and puts a shorter earlier start on the first day', () => {
    const r = arrangeRadar(items, today);
    expect(r.ongoing.map((i) => i.id)).toEqual(['twenty-days']);
    expect(r.days.map((d) => [d.day, d.items.map((i) => i.id)])).toEqual([
      [today, ['ten-days', 'first']],
      ['2026-12-18', ['earlier-same-day', 'later']],
    ]);
  });
  it('filters and counts by group', () => {
    expect(arrangeRadar(items, today, 'room').days.map((d) => d.items.map((i) => i.id))).toEqual([['earlier-same-day']]);
    expect(groupCounts(items)).toMatchObject({ all: 5, calendar: 3, exam: 1, room: 1, project: 0 });
  });
  it('titles days as today or in n days', () => {
    expect(dayDistance(today, today)).toEqual({ key: 'ofc.d.today', n: 0 });
    expect(dayDistance(today, '2026-12-19')).toEqual({ key: 'ofc.d.inDays', n: 3 });
  });
});

describe('Today', () => {
  it('lists what needs the person in its fixed order, leaving out what does not wait', () => {
    const list = needsYou({
      requests: [{ unit: 'a', short: 'A', n: 2 }, { unit: 'b', short: 'B', n: 0 }],
      rechecks: 1,
      addresses: 0,
      invitations: 1,
      myRequests: [{ unit: 'c', state: 'declined', reason: 'Full' }, { unit: 'd', state: 'approved' }],
      meetings: 0,
      drafts: 3,
      rooms: 1,
      moves: 0,
      packs: 1,
    });
    expect(list.map((i) => i.kind)).toEqual(['wantJoin', 'recheck', 'invitation', 'myDeclined', 'drafts', 'rooms', 'packs']);
    expect(list[0]).toMatchObject({ n: 2, short: 'A' });
  });
  it('orders the day by time with untimed items last, then the next 14 days', () => {
    const t = teachingDays(
      [
        { date: today, title: 'untimed' },
        { date: today, time: '14:00', title: 'afternoon' },
        { date: today, time: '09:00', title: 'morning' },
        { date: '2026-12-30', time: '09:00', title: 'in 14' },
        { date: '2026-12-31', title: 'in 15' },
        { date: '2026-12-17', time: '11:00', title: 'tomorrow' },
      ],
      today,
    );
    expect(t.today.map((i) => i.title)).toEqual(['morning', 'afternoon', 'untimed']);
    expect(t.next.map((i) => i.title)).toEqual(['tomorrow', 'in 14']);
  });
});

describe('projects', () => {
  it('works out the money left and the used share', () => {
    expect(moneyLeft({ sanctioned: 1000, spent: 250.255, committed: 100 })).toBe(649.75);
    expect(usedShare({ sanctioned: 1000, spent: 900, committed: 300 })).toBe(1);
    expect(usedShare({ sanctioned: 0, spent: 10, committed: 0 })).toBe(0);
    expect(amountText('INR', 125000.5, 'en-IN')).toBe('INR 1,25,000.5');
  });
  it.each([
    ['1,25,000', 125000],
    ['125 000.50', 125000.5],
    ['', 0],
    ['12.345', null],
    ['-5', null],
    ['1e5', null],
  ])('reads the amount %j as %j', (typed, want) => {
    expect(readAmount(typed)).toBe(want);
  });
  it.each([
    [{ title: 'ab' }, 'ofc.pj.titleNeeded'],
    [{ title: 'Clay' }, null],
    [{ title: 'Clay', start: '2026-02-30' }, 'ofc.pj.dates'],
    [{ title: 'Clay', start: '2026-03-01', end: '2026-02-01' }, 'ofc.pj.dates'],
    [{ title: 'Clay', end: '2026-02-01' }, null],
  ])('the project form %j → %j', (over, want) => {
    expect(projectFormProblem({ sponsor: '', kind: 'sponsored', number: '', start: '', end: '', ...{ title: '' }, ...over })).toBe(want);
  });
  it.each([
    ['report.PDF', 10_485_760, null],
    ['report.pdf', 10_485_761, 'office-doc-size'],
    ['run.exe', 10, 'office-doc-type'],
    ['noext', 10, 'office-doc-type'],
  ])('a document %s of %d bytes → %j', (name, size, want) => {
    expect(documentProblem(name, size)).toBe(want);
  });
  it('checks co-PI names and shows the first alert', () => {
    expect([copiNameOk('asha.k'), copiNameOk('.asha'), copiNameOk('a'.repeat(41))]).toEqual([true, false, false]);
    expect(alertChip([{ kind: 'end', date: '', days: 30 }, { kind: 'report', date: '', days: -2 }])).toEqual({ key: 'ofc.pj.late', n: 2 });
    expect(alertChip([])).toBeNull();
  });
});

describe('institute systems and own links', () => {
  it('offers the institution systems without a unit or of the person units', () => {
    expect(instituteSystems('varo', []).some((l) => l.id === 'workshop')).toBe(false);
    expect(instituteSystems('varo', ['varo-design']).some((l) => l.id === 'workshop')).toBe(true);
    expect(instituteSystems('elsewhere', [])).toEqual([]);
    const mail = instituteSystems('varo', []).find((l) => l.id === 'mail')!;
    const meet = instituteSystems('varo', []).find((l) => l.id === 'meet')!;
    const erp = instituteSystems('varo', []).find((l) => l.id === 'erp')!;
    expect([opensOutside(mail, 'varo'), opensOutside(meet, 'varo'), opensOutside(erp, 'varo')]).toEqual([true, true, false]);
  });
  it('adds a link with the first free id and refuses the twenty-first', () => {
    const one = addLink([{ id: 'mine-2', url: 'https://a.b/', name: 'A' }], 'Grants', 'grants.example.org');
    expect(one).toEqual([
      { id: 'mine-2', url: 'https://a.b/', name: 'A' },
      { id: 'mine-1', url: 'https://grants.example.org/', name: 'Grants' },
    ]);
    expect(addLink([], '', 'a.b')).toEqual({ problem: 'ofc.in.nameNeeded' });
    expect(addLink([], 'x', 'ftp://a.b')).toEqual({ problem: 'ofc.in.notLink' });
    const full = Array.from({ length: MAX_LINKS }, (_, i) => ({ id: `mine-${i + 1}`, url: 'https://a.b/', name: 'x' }));
    expect(addLink(full, 'one more', 'a.b')).toEqual({ problem: 'ofc.in.full' });
    expect(readLinks('not json')).toEqual([]);
    expect(readLinks(JSON.stringify([...full, ...full]))).toHaveLength(20);
  });
});

describe('the project tables', () => {
  const tables = (over: Partial<import('../../../../src/modules/Office/units/today').ProjectTables> = {}) => ({ budget: [], reports: [], people: [], ...over });
  it('drops rows without their first field and reads Indian grouping', () => {
    const r = readTables(
      tables({
        budget: [
          { head: ' Equipment ', sanctioned: '1,25,000', spent: '', committed: '2 500.50' },
          { head: '  ', sanctioned: 'not read', spent: '', committed: '' },
        ],
        reports: [{ id: 'r1', title: 'Annual', due: '', done: false }, { id: 'r2', title: ' ', due: 'bad', done: false }],
        people: [{ id: 'p1', name: 'Lata Iyer', role: 'JRF', ends: '2027-03-31' }],
      }),
    );
    expect(r).toEqual({
      budget: [{ head: 'Equipment', sanctioned: 125000, spent: 0, committed: 2500.5 }],
      reports: [{ id: 'r1', title: 'Annual', due: null, done: false }],
      people: [{ id: 'p1', name: 'Lata Iyer', role: 'JRF', ends: '2027-03-31' }],
    });
  });
  it.each([
    [tables({ budget: [{ head: 'Travel', sanctioned: '10.123', spent: '', committed: '' }] }), 'ofc.pj.amount'],
    [tables({ reports: [{ id: 'r', title: 'Mid-term', due: '2027-02-30', done: false }] }), 'ofc.pj.dates'],
    [tables({ people: [{ id: 'p', name: 'Om', role: '', ends: '31-03-2027' }] }), 'ofc.pj.dates'],
  ])('refuses %j with %s', (t, problem) => {
    expect(readTables(t)).toEqual({ problem });
  });
});

describe('where the meetings line leads', () => {
  it.each([
    ['one meeting opens itself', [{ id: '42', unit: 'tavrel' }], { unit: 'tavrel', meeting: '42' }],
    ['its id may be given as meeting, its unit as a record', [{ meeting: '7', unit: { slug: 'varo' } }], { unit: 'varo', meeting: '7' }],
    ['two meetings open the list', [{ id: '1', unit: 'tavrel' }, { id: '2', unit: 'tavrel' }], { unit: 'tavrel' }],
    ['an id that is not all digits opens the list', [{ id: '4a', unit: 'tavrel' }], { unit: 'tavrel' }],
    ['without a unit, the first unit', [{ id: '3' }], { unit: 'first', meeting: '3' }],
  ])('%s', (_, meetings, want) => {
    expect(meetingsNeedTarget(meetings, 'first')).toEqual(want);
  });
});
