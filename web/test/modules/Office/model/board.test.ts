import { describe, expect, it } from 'vitest';
import {
  acceptKey,
  laneExams,
  applyOps,
  changeLines,
  evaluate,
  mergeRanges,
  placedUnits,
  removalsDue,
  sessionsOf,
  sessionsOverlap,
  suggestWeeks,
  teacherShare,
  teachingParts,
  type BoardData,
} from '../../../../src/modules/Office/model/board';
import type { Op } from '../../../../src/modules/Office/model/model';
import { dataOf, off } from './fixture';

const kinds = (data: BoardData, ops: Op[] = []) =>
  evaluate(data, ops)
    .clashes.map((c) => `${c.kind}${c.hard ? '!' : ''}:${c.key}${c.accepted ? `=${c.accepted}` : ''}`)
    .sort();

// Every worked example of the board rules, one row each: the sheet, the changes, and the clashes that result.
const CLASH_CASES: { name: string; data: () => BoardData; ops?: Op[]; want: string[] }[] = [
  {
    name: 'two units of the same code never clash, even with a shared teacher',
    data: () => dataOf([off('o1', 'DE 1', { fac: ['A'] }), off('o2', 'DE 1', { fac: ['A'], groups: ['B2'] })]),
    want: [],
  },
  {
    name: 'same teachers and room at the same time is one likely class, not a teacher clash',
    data: () => dataOf([off('o1', 'DE 1', { fac: ['A'], venues: ['R'] }), off('o2', 'DE 2', { fac: ['A'], venues: ['R'], groups: ['B2'] })]),
    want: ['oneclass:o1|o2'],
  },
  {
    name: 'a shared teacher in overlapping weeks is a hard teacher clash',
    data: () => dataOf([off('o1', 'DE 1', { fac: ['A'] }), off('o2', 'DE 2', { fac: ['A', 'B'], groups: ['B2'] })]),
    want: ['teacher!:o1|o2'],
  },
  {
    name: 'an elective sharing a batch is a check, not a hard clash',
    data: () => dataOf([off('o1', 'DE 1'), off('o2', 'DE 2', { type: 'Elective', w: 5, we: 6 })]),
    ops: [{ t: 'move', off: 'o2', w: 1, we: 2 }],
    want: ['check:o1|o2'],
  },
  {
    name: 'the same batch overlap already in the imported sheet gives nothing',
    data: () => dataOf([off('o1', 'DE 1'), off('o2', 'DE 2')]),
    want: [],
  },
  {
    name: 'a batch overlap made by a change is a group clash',
    data: () => dataOf([off('o1', 'DE 1'), off('o2', 'DE 2', { w: 5, we: 6 })]),
    ops: [{ t: 'move', off: 'o2', w: 2, we: 3 }],
    want: ['group!:o1|o2'],
  },
  {
    name: 'a weekly class in another slot never clashes with the studio pattern',
    data: () => dataOf([off('o1', 'DE 1', { fac: ['A'] }), off('o2', 'DE 2', { fac: ['A'], slot: 'Wed 09:00-10:00', groups: ['B2'] })]),
    want: [],
  },
  {
    name: 'a teacher away in a unit\u2019s weeks is a hard away clash',
    data: () => dataOf([off('o1', 'DE 1', { fac: ['A'], w: 4, we: 6 })], { ctx: { away: [{ name: 'A', weeks: [6, 5, 9] }] } }),
    want: ['away!:away|o1|A'],
  },
  {
    name: 'a unit in the mid-semester week not on the allowed list',
    data: () => dataOf([off('o1', 'DE 1', { w: 7, we: 9 }), off('o2', 'DE 2', { w: 8, we: 8, groups: ['B2'] })], { ctx: { midsemAllow: ['DE 2'] } }),
    want: ['midsem!:mid|o1'],
  },
  {
    name: 'more offerings than the studio pool holds in a week (the bookable studio draws on no pool)',
    data: () =>
      dataOf(
        [off('o1', 'DE 1', { w: 1, we: 1 }), off('o2', 'DE 2', { w: 1, we: 1, groups: ['B2'] }), off('o3', 'DE 3', { w: 1, we: 1, groups: ['B2'], venues: ['Open'] })],
        { ctx: { pool: 1, bookable: 'Open' } },
      ),
    want: ['pool!:pool|1'],
  },
  {
    name: 'a together basket split across weeks is a soft basket clash',
    data: () =>
      dataOf([
        off('o1', 'DE 1', { baskets: { B1: { name: 'E1', together: true } } }),
        off('o2', 'DE 2', { w: 5, we: 6, baskets: { B1: { name: 'E1', together: true } } }),
      ], { ctx: {} }),
    want: ['basket:basket|B1|E1'],
  },
  {
    name: 'a together basket in the same weeks gives nothing for that batch',
    data: () =>
      dataOf([off('o1', 'DE 1', { w: 5, we: 6, baskets: { B1: { name: 'E1', together: true } } }), off('o2', 'DE 2', { w: 1, we: 2, baskets: { B1: { name: 'E1', together: true } } })], {
        ctx: {},
      }),
    ops: [{ t: 'move', off: 'o1', w: 1, we: 2 }],
    want: [],
  },
  {
    name: 'an accepted clash carries its choice and stops counting as hard',
    data: () => dataOf([off('o1', 'DE 1', { fac: ['A'], w: 5, we: 6 }), off('o2', 'DE 2', { fac: ['A'], w: 5, we: 6, groups: ['B2'] })], { ctx: { accepted: [{ key: 'o1|o2@5,6' }] } }),
    want: ['teacher!:o1|o2=noted'],
  },
  {
    name: 'an accept for weeks 5,6 does not cover the same pair in weeks 7,8',
    data: () => dataOf([off('o1', 'DE 1', { fac: ['A'], w: 5, we: 6 }), off('o2', 'DE 2', { fac: ['A'], w: 5, we: 6, groups: ['B2'] })], { ctx: { accepted: [{ key: 'o1|o2@5,6' }] } }),
    ops: [{ t: 'move', off: 'o1', w: 7, we: 8 }, { t: 'move', off: 'o2', w: 7, we: 8 }],
    want: ['teacher!:o1|o2'],
  },
];

describe('clashes', () => {
  it.each(CLASH_CASES)('$name', ({ data, ops, want }) => {
    expect(kinds(data(), ops)).toEqual(want);
  });

  it('an accepted clash is left out of the hard list; the accept key joins the weeks', () => {
    const m = evaluate(CLASH_CASES[12]!.data(), []);
    expect(acceptKey(m.clashes[0]!)).toBe('o1|o2@5,6');
    expect(m.hard).toEqual([]);
  });
});

// The changes, one row each, with the offering they leave behind.
const OP_CASES: { name: string; offs: ReturnType<typeof off>[]; ops: Op[]; id: string; want: Record<string, unknown> }[] = [
  { name: 'move places an unplaced offering and drops its pieces', offs: [off('o1', 'A', { w: null, we: null, pieces: [[1, 2]] })], ops: [{ t: 'move', off: 'o1', w: 3, we: 4 }], id: 'o1', want: { w: 3, we: 4, pieces: undefined } },
  {
    name: 'move of one piece merges touching ranges',
    offs: [off('o1', 'A', { w: 1, we: 6, pieces: [[1, 2], [5, 6]] })],
    ops: [{ t: 'move', off: 'o1', piece: 1, w: 3, we: 4 }],
    id: 'o1',
    want: { w: 1, we: 4, pieces: undefined },
  },
  {
    name: 'move without a piece shifts every piece',
    offs: [off('o1', 'A', { w: 1, we: 6, pieces: [[1, 2], [5, 6]] })],
    ops: [{ t: 'move', off: 'o1', w: 3, we: 8 }],
    id: 'o1',
    want: { w: 3, we: 8, pieces: [[3, 4], [7, 8]] },
  },
  { name: 'move carries its basket mates by the same shift', offs: [off('o1', 'A'), off('o2', 'B', { w: 2, we: 3 })], ops: [{ t: 'move', off: 'o1', w: 4, we: 5, mates: ['o2'] }], id: 'o2', want: { w: 5, we: 6 } },
  { name: 'exch swaps the weeks', offs: [off('o1', 'A'), off('o2', 'B', { w: 5, we: 6 })], ops: [{ t: 'exch', a: 'o1', b: 'o2' }], id: 'o1', want: { w: 5, we: 6 } },
  {
    name: 'merge joins batches, teachers and weeks and names the dropped one',
    offs: [off('o1', 'A', { fac: ['X'] }), off('o2', 'B', { w: 3, we: 4, groups: ['B2'], fac: ['Y'] })],
    ops: [{ t: 'merge', keep: 'o1', drop: ['o2'] }],
    id: 'o1',
    want: { groups: ['B1', 'B2'], fac: ['X', 'Y'], w: 1, we: 4, mergedFrom: ['B Title B'], alias: ['A', 'B'] },
  },
  { name: 'merge hides the dropped one', offs: [off('o1', 'A'), off('o2', 'B')], ops: [{ t: 'merge', keep: 'o1', drop: ['o2'] }], id: 'o2', want: { hidden: true, mergedInto: 'o1' } },
  { name: 'swapx exchanges two teachers', offs: [off('o1', 'A', { fac: ['X'] }), off('o2', 'B', { fac: ['Y'] })], ops: [{ t: 'swapx', a: 'X', b: 'Y', ra: 'o1', rb: 'o2' }], id: 'o2', want: { fac: ['X'] } },
  {
    name: 'swap replaces a teacher in modules too',
    offs: [off('o1', 'A', { fac: ['X'], modules: [{ title: 'm', w: 1, we: 1, fac: ['X'] }] })],
    ops: [{ t: 'swap', from: 'X', to: 'Z', offs: ['o1'] }],
    id: 'o1',
    want: { fac: ['Z'], modules: [{ title: 'm', w: 1, we: 1, fac: ['Z'] }] },
  },
  { name: 'room sets one venue', offs: [off('o1', 'A')], ops: [{ t: 'room', off: 'o1', venue: 'Hall' }], id: 'o1', want: { venues: ['Hall'] } },
  {
    name: 'add with join adds batches and baskets',
    offs: [off('o1', 'A')],
    ops: [{ t: 'add', join: 'o1', groups: ['B2'], baskets: { B2: { name: 'x'.repeat(50), together: 1 }, B3: 'no' } }],
    id: 'o1',
    want: { groups: ['B1', 'B2'], baskets: { B2: { name: 'x'.repeat(40), together: false } } },
  },
  {
    name: 'add of a new offering spans its merged pieces',
    offs: [],
    ops: [{ t: 'add', off: 'n1', code: 'N', groups: ['B1'], pieces: [[5, 6], [1, 2]] }],
    id: 'n1',
    want: { w: 1, we: 6, len: 6, pieces: [[1, 2], [5, 6]], type: 'Course', src: 'plan', added: true, slot: 'studio' },
  },
  { name: 'drop for every batch hides and marks it dropped', offs: [off('o1', 'A')], ops: [{ t: 'drop', off: 'o1', groups: ['B1'] }], id: 'o1', want: { groups: [], hidden: true, dropped: true } },
  { name: 'drop for some batches keeps it', offs: [off('o1', 'A', { groups: ['B1', 'B2'] })], ops: [{ t: 'drop', off: 'o1', groups: ['B1'] }], id: 'o1', want: { groups: ['B2'], hidden: undefined } },
  { name: 'basket sets the basket per batch', offs: [off('o1', 'A')], ops: [{ t: 'basket', off: 'o1', groups: ['B1'], name: 'E', together: true }], id: 'o1', want: { baskets: { B1: { name: 'E', together: true } } } },
  { name: 'teach with weeks appends an entry', offs: [off('o1', 'A', { w: 1, we: 6 })], ops: [{ t: 'teach', off: 'o1', fac: ['Z'], w: 3, we: 4 }], id: 'o1', want: { teach: [{ d0: 2, d1: 3, fac: ['Z'] }] } },
  { name: 'teach without weeks replaces the teachers', offs: [off('o1', 'A', { teach: [{ d0: 0, d1: 0, fac: ['Q'] }] })], ops: [{ t: 'teach', off: 'o1', fac: ['Z'] }], id: 'o1', want: { fac: ['Z'], teach: undefined } },
  { name: 'a change naming an unknown offering is skipped', offs: [off('o1', 'A')], ops: [{ t: 'room', off: 'zz', venue: 'Hall' }], id: 'o1', want: { venues: ['R o1'] } },
];

describe('applyOps', () => {
  it.each(OP_CASES)('$name', ({ offs, ops, id, want }) => {
    const after = applyOps(offs, ops).find((o) => o.id === id)!;
    for (const [k, v] of Object.entries(want)) expect(after[k], k).toEqual(v);
  });

  it('never touches the offerings it was given', () => {
    const offs = [off('o1', 'A')];
    applyOps(offs, [{ t: 'move', off: 'o1', w: 9, we: 10 }]);
    expect(offs[0]!.w).toBe(1);
  });
});

describe('parts, sessions and ranges', () => {
  it('a teach change for weeks 3 to 4 of an offering in weeks 1 to 6 splits it into three parts', () => {
    const [o] = applyOps([off('o1', 'A', { w: 1, we: 6, fac: ['X'] })], [{ t: 'teach', off: 'o1', fac: ['Z'], w: 3, we: 4 }]);
    expect(teachingParts(o!)).toEqual([
      { w: 1, we: 2, fac: ['X'] },
      { w: 3, we: 4, fac: ['Z'] },
      { w: 5, we: 6, fac: ['X'] },
    ]);
    expect(placedUnits([o!]).map((u) => u.part)).toEqual([0, 1, 2]);
  });

  it.each([
    ['Mon 09:30-12:30', [{ day: 0, start: 570, end: 750 }]],
    ['S1 Mon/Tue 17:05-18:00; S2 Wed 08:00-09:25', [{ day: 0, start: 1025, end: 1080 }, { day: 1, start: 1025, end: 1080 }, { day: 2, start: 480, end: 565 }]],
    ['Tue, Thu 10:00-11:00', [{ day: 1, start: 600, end: 660 }, { day: 3, start: 600, end: 660 }]],
    ['to be fixed', []],
  ])('reads the slot %s', (slot, want) => {
    expect(sessionsOf({ slot, sess: null })).toEqual(want);
  });

  it('the studio pattern overlaps a Monday morning class but not a Wednesday one', () => {
    const studio = sessionsOf({ slot: 'studio' });
    expect(studio).toHaveLength(7);
    expect(sessionsOverlap(studio, sessionsOf({ slot: 'Mon 11:00-12:00' }))).toBe(true);
    expect(sessionsOverlap(studio, sessionsOf({ slot: 'Wed 11:00-12:00' }))).toBe(false);
  });

  it('merges ranges that overlap or touch', () => {
    expect(mergeRanges([[5, 6], [1, 2], [3, 3], [9, 9]])).toEqual([[1, 3], [5, 6], [9, 9]]);
  });
});

describe('the week finder', () => {
  it('never suggests the mid-semester week and puts a move that only removes clashes first', () => {
    const data = dataOf([off('o1', 'DE 1', { fac: ['A'], w: 6, we: 6 }), off('o2', 'DE 2', { fac: ['A'], w: 7, we: 7, groups: ['B2'] })]);
    const ops: Op[] = [{ t: 'move', off: 'o1', w: 7, we: 7 }];
    const got = suggestWeeks(data, ops, 'o1');
    expect(got.map((s) => s.op.w)).toEqual([6, 5, 9]);
    expect(got.some((s) => s.op.w === 8)).toBe(false);
  });

  it('holidays cost three weeks of distance', () => {
    const data = dataOf([off('o1', 'DE 1', { w: 3, we: 3 })]);
    expect(suggestWeeks(data, [], 'o1').map((s) => [s.op.w, s.score])).toEqual([
      [2, 1],
      [1, 2],
      [5, 2],
    ]);
  });
});

describe('loads, change lines and removals', () => {
  it('shares credit by weeks and teachers and counts studio days once a week', () => {
    const data = dataOf([off('o1', 'DE 1', { w: 1, we: 2, fac: ['A', 'B'], credit: { C: 4 } }), off('o2', 'DE 2', { w: 2, we: 2, fac: ['A'], credit: null, groups: ['B2'] })]);
    expect(teacherShare(data, evaluate(data, []), 'A')).toEqual({
      credits: 2,
      weeks: 2,
      days: 8,
      hours: 48,
      courses: [
        { code: 'DE 1', shared: true },
        { code: 'DE 2', shared: false },
      ],
      noCredit: ['DE 2'],
    });
  });

  it('reports a drop for every batch as dropped, with the reason of the change', () => {
    const data = dataOf([off('o1', 'DE 1', { fac: ['A'] })]);
    const { lines, byP, byG } = changeLines(data, [], [{ t: 'drop', off: 'o1', groups: ['B1'], reason: 'Other' }]);
    expect(lines.map((l) => [l.kind, l.off, l.reason])).toEqual([['dropped', 'o1', 'Other']]);
    expect(Object.keys(byP)).toEqual(['A']);
    expect(Object.keys(byG)).toEqual(['B1']);
  });

  it('lines a move, a new teacher and a new room of one offering', () => {
    const data = dataOf([off('o1', 'DE 1', { fac: ['A'] })]);
    const draft: Op[] = [
      { t: 'move', off: 'o1', w: 4, we: 5 },
      { t: 'swap', from: 'A', to: 'B', off: 'o1' },
      { t: 'room', off: 'o1', venue: 'Hall' },
    ];
    const { lines } = changeLines(data, [], draft);
    expect(lines.map((l) => l.kind)).toEqual(['moved', 'teacher', 'room']);
    expect(lines[0]).toMatchObject({ w: 4, we: 5, fw: 1, fwe: 2, people: ['A', 'B'] });
  });

  it('asks to take a teacher off a course page only when they teach none of its offerings', () => {
    const data = dataOf([off('o1', 'DE 1', { fac: ['A'], course_id: 'c1' }), off('o2', 'DE 1', { fac: ['B'], course_id: 'c1', groups: ['B2'] })]);
    const before = evaluate(data, []);
    expect(removalsDue(before, evaluate(data, [{ t: 'swap', from: 'A', to: 'B', off: 'o1' }]))).toEqual([
      { off: 'o1', course_id: 'c1', name: 'A', code: 'DE 1', title: 'Title DE 1' },
    ]);
    expect(removalsDue(before, evaluate(data, [{ t: 'swap', from: 'B', to: 'A', off: 'o2' }]))).toEqual([
      { off: 'o2', course_id: 'c1', name: 'B', code: 'DE 1', title: 'Title DE 1' },
    ]);
  });
});

describe('exams of a lane', () => {
  it('lists end-sem courses, counts unset ones and groups juries by week, after the last week as past', () => {
    const offs = [off('a', 'DE 1', { w: 1, we: 2 }), off('b', 'DE 2', { w: 3, we: 4 }), off('c', 'DE 3', { w: 5, we: 6 }), off('d', 'DE 4', { w: 7, we: 9 }), off('e', 'DE 5', { w: 10, we: 11 }), off('x', 'DE 9', { groups: ['B2'] })];
    const marks = {
      approvals: [],
      exams: [
        { off: 'a', kind: 'endsem' },
        { off: 'b', kind: 'jury', week: 6 },
        { off: 'c', kind: 'jury', week: 6 },
        { off: 'd', kind: 'jury', week: 17 },
        { off: 'x', kind: 'jury', week: 2 },
      ],
    };
    const data = dataOf(offs, { marks });
    const ex = laneExams(data, evaluate(data, []), 'B1');
    expect(ex.endsem).toEqual(['DE 1']);
    expect(ex.unset).toBe(1);
    expect(ex.juries).toEqual([
      { week: 6, at: 6, codes: ['DE 2', 'DE 3'], offs: ['b', 'c'], past: false },
      { week: 17, at: 15, codes: ['DE 4'], offs: ['d'], past: true },
    ]);
  });
});
