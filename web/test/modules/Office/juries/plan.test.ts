import { describe, expect, it } from 'vitest';
import { dayHolds, planChecks, runningOrder, splitPanels, type PlanPanel, type PlanStudent } from '../../../../src/modules/Office/juries/plan';

const people = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `s${i + 1}`, name: `S${i + 1}` }));

describe('slot arithmetic', () => {
  it.each([
    // slot, students on one day: the times of the rows in order (b = a break)
    [60, 4, ['09:30-10:30', '10:30-11:30', '11:30-12:30', 'tea 12:30-12:45', 'lunch 12:45-13:45', '13:45-14:45']],
    // a break at the end of a day is dropped
    [45, 5, ['09:30-10:15', '10:15-11:00', '11:00-11:45', 'tea 11:45-12:00', '12:00-12:45', '12:45-13:30']],
    [75, 4, ['09:30-10:45', '10:45-12:00', '12:00-13:15', 'tea 13:15-13:30', 'lunch 13:30-14:30', '14:30-15:45']],
  ])('%i minutes a student: %i students', (slot, n, rows) => {
    const day = runningOrder(people(n), ['2026-11-16'], slot)[0]!;
    expect(day.rows.map((r) => (r.brk ? `${r.brk} ${r.from}-${r.to}` : `${r.from}-${r.to}`))).toEqual(rows);
  });

  it('holds as many students a day as the slot allows, and keeps the rest as not placed', () => {
    expect([45, 60, 75].map((s) => dayHolds(s))).toEqual([8, 6, 5]);
    const days = runningOrder(people(14), ['d1', 'd2'], 60);
    expect(days.map((d) => d.rows.filter((r) => r.id && !r.spill).length)).toEqual([6, 6]);
    expect(days[1]!.rows.filter((r) => r.spill).map((r) => r.id)).toEqual(['s13', 's14']);
  });

  it('spreads students evenly over the days and keeps their order', () => {
    const days = runningOrder(people(7), ['d1', 'd2', 'd3'], 60);
    expect(days.map((d) => d.rows.filter((r) => r.id).map((r) => r.id))).toEqual([['s1', 's2', 's3'], ['s4', 's5'], ['s6', 's7']]);
    expect(runningOrder(people(3), [], 60)).toEqual([]);
  });
});

describe('panel rules', () => {
  const guided: PlanStudent[] = Array.from({ length: 12 }, (_, i) => ({ id: `s${i + 1}`, name: `S${i + 1}`, guide: ['A', 'B', 'C'][i % 3] }));

  it('splits students evenly and keeps guides off their own students', () => {
    const jurors = [['A', 'X'], ['B', 'Y'], ['C', 'Z']];
    const at = splitPanels(guided, jurors);
    const sizes = [1, 2, 3].map((p) => [...at.values()].filter((x) => x === p).length);
    expect(sizes).toEqual([4, 4, 4]);
    for (const s of guided) expect(jurors[at.get(s.id)! - 1]).not.toContain(s.guide);
  });

  it('keeps co-guided students together', () => {
    const withCo = guided.map((s, i) => (i < 3 ? { ...s, guide: 'A', co: 'D' } : s));
    const at = splitPanels(withCo, [[], [], []]);
    expect(new Set(['s1', 's2', 's3'].map((id) => at.get(id))).size).toBe(1);
  });

  it('seats a guide with their student only when allowed, or when every panel has them', () => {
    const one = [{ id: 's1', name: 'S1', guide: 'A' }];
    expect(splitPanels(one, [['A'], ['B']]).get('s1')).toBe(2);
    expect(splitPanels(one, [['A'], ['B']], true).get('s1')).toBe(1);
    expect(splitPanels(one, [['A'], ['A']]).get('s1')).toBe(1);
  });
});

describe('checks', () => {
  const panel = (n: number, jurors: string[], roomKey: string | null = `r${n}`): PlanPanel => ({ n, jurors, roomKey });
  const students = (spec: [string, number, string?, string?][]): PlanStudent[] => spec.map(([id, p, guide, co]) => ({ id, name: id, panel: p, guide, co }));
  const codes = (p: Parameters<typeof planChecks>[0]) => {
    const r = planChecks(p);
    return { failing: r.checks.filter((c) => !c.ok).map((c) => c.code), ok: r.checks.filter((c) => c.ok).map((c) => c.code), hard: r.hard };
  };

  it.each([
    {
      what: 'a plan ready to send',
      plan: { days: ['d1'], slot: 60, allowGuide: false, panels: [panel(1, ['A']), panel(2, ['B'])], students: students([['s1', 1, 'B'], ['s2', 2, 'A']]) },
      failing: [],
      hard: 0,
    },
    {
      what: 'no days, a panel without jurors or room',
      plan: { days: [], slot: 60, allowGuide: false, panels: [panel(1, ['A']), panel(2, [], null)], students: students([['s1', 1, 'B']]) },
      failing: ['no-days', 'room-none', 'no-juror'],
      hard: 3,
    },
    {
      what: 'a guide on their student, a juror and a room on two panels',
      plan: { days: ['d1'], slot: 60, allowGuide: false, panels: [panel(1, ['A', 'C'], 'r1'), panel(2, ['C'], 'r1')], students: students([['s1', 1, 'A']]) },
      failing: ['room-two', 'juror-two', 'guide-on'],
      hard: 3,
    },
    {
      what: 'the guide allowed, a co-guided pair split, a student without a guide',
      plan: { days: ['d1'], slot: 60, allowGuide: true, panels: [panel(1, ['A']), panel(2, ['B'])], students: students([['s1', 1, 'A', 'D'], ['s2', 2, 'A', 'D'], ['s3', 2]]) },
      failing: ['guide-none', 'co-split'],
      hard: 1,
    },
    {
      what: 'days too short for the panel',
      plan: { days: ['d1'], slot: 60, allowGuide: false, panels: [panel(1, ['A'])], students: students(Array.from({ length: 7 }, (_, i) => [`s${i}`, 1, 'B'] as [string, number, string])) },
      failing: ['day-short'],
      hard: 1,
    },
  ])('$what', ({ plan, failing, hard }) => {
    const r = codes(plan);
    expect(r.failing).toEqual(failing);
    expect(r.hard).toBe(hard);
  });

  it('offers shorter slots first, then another day, for days too short', () => {
    const crowd = students(Array.from({ length: 7 }, (_, i) => [`s${i}`, 1, 'B'] as [string, number, string]));
    const fixOf = (slot: number, days: string[]) => planChecks({ days, slot, allowGuide: false, panels: [panel(1, ['A'])], students: crowd }).checks.find((c) => c.code === 'day-short')?.fix;
    expect(fixOf(60, ['d1'])).toMatchObject({ kind: 'slot', n: 45 });
    expect(fixOf(45, ['d1'])).toBeUndefined(); // 7 students fit in a 45-minute day
    expect(planChecks({ days: ['d1'], slot: 45, allowGuide: false, panels: [panel(1, ['A'])], students: students(Array.from({ length: 10 }, (_, i) => [`s${i}`, 1, 'B'] as [string, number, string])) }).checks.find((c) => c.code === 'day-short')?.fix).toMatchObject({ kind: 'days', n: 2 });
  });
});
