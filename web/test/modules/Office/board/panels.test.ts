import { describe, expect, it } from 'vitest';
import { evaluate, whatIfSummary, type DeskItem, type Op, type Person } from '../../../../src/modules/Office/model';
import { personView, roomView } from '../../../../src/modules/Office/board/details';
import { deadlineTag, delegationToday, myRequests, todaySummary } from '../../../../src/modules/Office/board/today';
import { dataOf, off } from '../model/fixture';

// a and b share Asha Rao and Studio 1 in weeks 1-2 for different batches (a clash of Asha's, not Ben's); c sits in
// week 4, the week with Harvest Day; the mid-semester week 8 has no studio days.
const OFFS = () => [
  off('a', 'DE 601', { fac: ['Asha Rao'], venues: ['Studio 1'], w: 1, we: 2 }),
  off('b', 'DE 602', { fac: ['Asha Rao', 'Ben Das'], venues: ['Studio 1'], groups: ['B2'], w: 1, we: 2 }),
  off('c', 'DE 603', { fac: ['Ben Das'], venues: ['Studio 2'], w: 5, we: 6 }),
  off('d', 'DE 604', { fac: ['Ben Das'], venues: ['Lecture Hall'], block: 'weekly_recurring', slot: 'Wed 14:00-15:30', w: null, we: null }),
];

describe('the person panel', () => {
  const data = dataOf(OFFS(), { coordinators: [{ group: 'BDes 2nd year', name: 'Ben Das' }] });
  const model = evaluate(data, []);
  const people: Person[] = [{ id: 1, name: 'Ben Das', unclear: true, spellings: ['Ben Das', 'B. Das'], invite: 'invited' }];

  it.each([
    ['Asha Rao', ['a', 'b'], 1, ['Asha Rao'], false, [], 'none'],
    ['Ben Das', ['b', 'c', 'd'], 0, ['Ben Das', 'B. Das'], true, ['BDes 2nd year'], 'invited'],
    ['Nobody Here', [], 0, ['Nobody Here'], false, [], 'none'],
  ] as const)('%s', (name, offs, clashes, spellings, unclear, coordinates, invite) => {
    const v = personView(name, data, model, people);
    expect(v.offs.map((o) => o.id)).toEqual(offs);
    expect(v.clashes).toHaveLength(clashes);
    expect(v.spellings).toEqual(spellings);
    expect(v.unclear).toBe(unclear);
    expect(v.coordinates).toEqual(coordinates);
    expect(v.invite).toBe(invite);
  });
});

describe('the room panel', () => {
  const data = dataOf(OFFS());
  it('marks the weeks a block uses the room, the clash weeks in it and the weeks without studio days', () => {
    const v = roomView('Studio 1', data, evaluate(data, []));
    expect(v.units.map((u) => u.off)).toEqual(['a', 'b']);
    expect(v.n).toBe(2);
    expect(v.of).toBe(15);
    expect(v.weeks.filter((w) => w.used).map((w) => w.n)).toEqual([1, 2]);
    expect(v.weeks.filter((w) => w.clash).map((w) => w.n)).toEqual([1, 2]);
    expect(v.weeks.filter((w) => w.off).map((w) => w.n)).toEqual([8]);
  });
  it('a room after a move follows the block; a room nobody names has no blocks', () => {
    const moved = evaluate(data, [{ t: 'move', off: 'c', w: 9, we: 10 }]);
    expect(roomView('Studio 2', data, moved).weeks.filter((w) => w.used).map((w) => w.n)).toEqual([9, 10]);
    expect(roomView('Lecture Hall', data, moved).units).toEqual([]);
  });
});

const item = (id: string, kind: DeskItem['kind'], to: string, done = false): DeskItem => ({ id, kind, to, from: 'Ben Das', text: 'x', about: null, off: null, at: '', done });

describe('Office today', () => {
  const desk = [item('r1', 'request', 'office'), item('n2', 'note', 'head'), item('n3', 'note', 'office'), item('r4', 'request', 'office', true)];
  it.each([
    ['head', ['r1', 'n2']],
    ['office', ['r1', 'n3']],
    ['ttc', []],
    ['coord', []],
  ] as const)('the %s answers %j', (role, ids) => {
    expect(myRequests(role, desk).map((r) => r.id)).toEqual(ids);
  });

  it.each([
    [{ to: 'lead', from: '2026-08-19', until: '2026-08-21' }, true],
    [{ to: 'lead', from: '2026-08-20', until: '2026-08-20' }, true],
    [{ to: 'lead', from: '2026-08-21', until: '2026-08-30' }, false],
    [null, false],
  ])('a delegation %j is in force today: %s', (d, yes) => {
    expect(delegationToday({ delegation: d, today: '2026-08-20' }) !== null).toBe(yes);
  });

  it('counts open questions, invitations and clashes, and takes the next six deadlines in date order', () => {
    const data = dataOf(OFFS());
    const model = evaluate(data, []);
    const kinds = ['deadline', 'holiday', 'Registration', 'exam', 'deadline', 'deadline', 'deadline', 'deadline'];
    const events = kinds.map((kind, i) => ({ s: `2026-09-${String(20 - i).padStart(2, '0')}`, e: '', title: `E${i}`, kind, to: null }));
    events.push({ s: '2026-08-01', e: '', title: 'past', kind: 'deadline', to: null });
    const people: Person[] = (['none', 'invited', 'joined', 'joined'] as const).map((invite, i) => ({ id: i, name: `P${i}`, unclear: false, spellings: [], invite }));
    const sum = todaySummary(
      { role: 'head', delegation: null, today: '2026-08-20' },
      { requests: desk, questions: [{ done: false }, { done: true }, { done: false }], people, cal: { events } },
      model,
    );
    expect(sum.reqs.map((r) => r.id)).toEqual(['r1', 'n2']);
    expect(sum.qOpen).toBe(2);
    expect(sum.invites).toEqual({ none: 1, invited: 1, joined: 2 });
    expect(sum.hard).toBe(model.hard.length);
    expect(sum.hard).toBeGreaterThan(0);
    expect(sum.deadlines.map((d) => d.title)).toEqual(['E7', 'E6', 'E5', 'E4', 'E3', 'E2']);
    expect(sum.firstClashes.length).toBeLessThanOrEqual(3);
  });

  it.each([
    ['End-sem exam', 'tt.td.tagExam'],
    ['registration', 'tt.td.tagReg'],
    ['deadline', 'tt.td.tagDeadline'],
  ])('a %s is tagged %s', (kind, tag) => expect(deadlineTag(kind)).toBe(tag));
});

describe('what-if figures', () => {
  const data = dataOf(OFFS());
  it.each<[string, Op[], { changes: number; hard: number; persons: number; holidays: number }]>([
    ['no changes', [], { changes: 0, hard: whatIfSummary(data, [], []).hard, persons: 0, holidays: 0 }],
    // Moving b away ends its clash with a; it reaches Harvest Day's week (week 4) once.
    ['a move across a holiday', [{ t: 'move', off: 'b', w: 3, we: 4, id: 'd1' }], { changes: 1, hard: 0, persons: 2, holidays: 1 }],
    ['a move that crosses none', [{ t: 'move', off: 'c', w: 9, we: 10, id: 'd2' }], { changes: 1, hard: whatIfSummary(data, [], []).hard, persons: 1, holidays: 0 }],
  ])('%s', (_name, ops, want) => {
    const f = whatIfSummary(data, [], ops);
    expect({ changes: f.changes, hard: f.hard, persons: f.persons, holidays: f.holidays }).toEqual(want);
  });
});
