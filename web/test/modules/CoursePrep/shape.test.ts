import { describe, expect, it } from 'vitest';
import { DEFAULT_SHAPE, blankSource, canContinue, canMake, fitWeeks, makeBody, meter, outcomeFate, shapeFlags, shapeValues, type Shape, type Source } from '../../../src/modules/CoursePrep/shape';

const source = (weeks: number, hoursPerWeek?: number): Source => ({
  id: 's1',
  title: 'Seed',
  kind: 'seed',
  hoursPerWeek,
  weeks: Array.from({ length: weeks }, (_, i) => ({ n: i + 1, title: `W${i + 1}`, lessons: 2 })),
});
const shape = (s: Partial<Shape>): Shape => ({ ...DEFAULT_SHAPE, ...s });

describe('new-course shape arithmetic', () => {
  // The examples of the new-course screen: credits, slots, hours a kept week counts, budget, and weeks kept.
  it.each([
    { name: 'semester 2-0-2', s: shape({ kind: 'sem', L: 2, T: 0, P: 2 }), src: source(16), c: 6, slots: 14, unit: 6, budget: 84, kept: 14 },
    { name: 'half semester 2-0-2', s: shape({ kind: 'half', L: 2, T: 0, P: 2 }), src: source(10), c: 3, slots: 7, unit: 6, budget: 42, kept: 7 },
    { name: 'Tavrel 4 credits at 9 h a week', s: shape({ kind: 'tavrel', credits: 4 }), src: source(10, 9), c: 4, slots: null, unit: null, budget: 56, kept: 6 },
    { name: 'NPTEL 8 weeks', s: shape({ kind: 'nptel', weeks: 8 }), src: source(12, 5), c: null, slots: 8, unit: null, budget: 40, kept: 8 },
    { name: '1-day workshop', s: shape({ kind: 'ws', days: 1 }), src: source(4, 3), c: null, slots: null, unit: 3, budget: 6, kept: 2 },
    { name: '3-day workshop', s: shape({ kind: 'ws', days: 3 }), src: source(8, 3), c: null, slots: null, unit: 3, budget: 18, kept: 6 },
    { name: 'all zero', s: shape({ kind: 'sem', L: 0, T: 0, P: 0 }), src: source(4), c: 0, slots: 14, unit: 0, budget: 0, kept: 4 },
  ])('$name', ({ s, src, c, slots, unit, budget, kept }) => {
    const v = shapeValues(s, src);
    expect([v.c, v.slots, v.unit, v.budget]).toEqual([c, slots, unit, budget]);
    expect(fitWeeks(v, src, {}).kept).toHaveLength(kept);
  });

  it('gives a Tavrel module of 4 credits 2 weeks, 8 days and 7 h a day', () => {
    const v = shapeValues(shape({ kind: 'tavrel', credits: 4 }), null);
    expect(v.days).toBe(8);
    expect(v.formula).toMatchObject({ span: 2, h: 56, d: 7 });
  });

  it.each([
    [shape({ kind: 'ws', days: 1 }), 2, 3],
    [shape({ kind: 'ws', days: 3 }), 6, 3],
    [shape({ kind: 'sem' }), 14, 6],
    [shape({ kind: 'tavrel', credits: 4 }), 8, 7],
  ])('a blank start of %j has %i empty weeks of %i h', (s, n, hours) => {
    const b = blankSource(shapeValues(s, null));
    expect(b.weeks).toHaveLength(n);
    expect(b.hoursPerWeek).toBe(hours);
    expect(b.weeks.map((w) => w.n)).toEqual(Array.from({ length: n }, (_, i) => i + 1));
  });

  it('keeps no week and allows neither step with a budget of 0', () => {
    const src = source(4);
    const v = shapeValues(shape({ L: 0, T: 0, P: 0 }), src);
    const fit = fitWeeks(v, src, {});
    expect(shapeFlags(shape({ L: 0, T: 0, P: 0 }), v, src, fit, false).map((f) => f.key)).toContain('nc.flagEmpty');
    expect(canContinue(v, fit)).toBe(false);
    expect(canMake(v, fit, 'A good title', false)).toBe(false);
  });

  it.each([
    ['ab', false],
    ['  ab  ', false],
    ['abc', true],
  ])('a title %j may make the course: %s', (title, ok) => {
    const src = source(16);
    const v = shapeValues(DEFAULT_SHAPE, src);
    expect(canMake(v, fitWeeks(v, src, {}), title, false)).toBe(ok);
  });

  it('keeps core weeks first, then extend and deep, by week number, and reports core weeks left out', () => {
    const src = source(16);
    const v = shapeValues(DEFAULT_SHAPE, src);
    const fit = fitWeeks(v, src, { 2: 'deep', 15: 'core' });
    expect(fit.kept).toEqual([1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]);
    expect(fit.byRole).toEqual({ core: 14 * 6, extend: 0, deep: 0 });
    const all = fitWeeks(v, src, Object.fromEntries(src.weeks.map((w) => [w.n, 'core'])));
    expect(all.coreAllKept).toBe(false);
    expect(shapeFlags(DEFAULT_SHAPE, v, src, all, false)[0]!.key).toBe('nc.flagCore');
  });

  it('warns that weeks must be trimmed when a slot holds fewer hours than the source gives', () => {
    const src = source(16, 9);
    const v = shapeValues(DEFAULT_SHAPE, src);
    const flags = shapeFlags(DEFAULT_SHAPE, v, src, fitWeeks(v, src, {}), false);
    expect(flags).toContainEqual({ key: 'nc.flagTrim', values: { s: 9, h: 6 } });
    expect(shapeFlags(DEFAULT_SHAPE, v, src, fitWeeks(v, src, {}), true).map((f) => f.key)).not.toContain('nc.flagTrim');
  });

  it('scales the meter to the larger of the budget and the hours used, and shows under an hour free as 0', () => {
    const src = source(10, 9);
    const v = shapeValues(shape({ kind: 'tavrel', credits: 4 }), src);
    const m = meter(v, fitWeeks(v, src, {}));
    expect(m).toEqual({ core: 96.4, extend: 0, deep: 0, free: 3.6, mark: 100, freeHours: 2 });
    const ws = shapeValues(shape({ kind: 'ws', days: 1 }), source(4, 3));
    expect(meter(ws, fitWeeks(ws, source(4, 3), {})).freeHours).toBe(0);
  });

  it('sorts outcomes naturally and tells kept, touched and out apart', () => {
    const src = { ...source(4), outcomes: [{ id: 'CO10', text: 'x' }, { id: 'CO2', text: 'y' }] };
    const details = [
      { n: 1, outcomes: ['CO2', 'CO3'], main: [] },
      { n: 2, outcomes: ['CO3'], main: ['CO3'] },
      { n: 3, outcomes: ['CO10'], main: [] },
    ];
    expect(outcomeFate(src, details, [1, 4])).toEqual({ kept: ['CO2'], touched: ['CO3'], out: ['CO10'] });
  });

  it('posts the body of a semester course with the teacher’s own roles and the lost outcomes', () => {
    const src = source(16);
    const v = shapeValues(DEFAULT_SHAPE, src);
    const fit = fitWeeks(v, src, { 16: 'core', 1: 'deep' });
    const body = makeBody({ source: src, blank: false, title: '  Form and Space ', shape: DEFAULT_SHAPE, values: v, fit, label: 'Semester, 6 credits', chosen: { 16: 'core', 1: 'deep' }, leaveOut: true, lost: ['CO4'] });
    expect(body).toEqual({
      source: 's1',
      title: 'Form and Space',
      weeks: [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16],
      shape: { kind: 'sem', L: 2, T: 0, P: 2, credits: 6, weeks: 14, hours: 84, label: 'Semester, 6 credits', roles: { 1: 'deep', 16: 'core' }, outcomesLeftOut: ['CO4'] },
    });
  });

  it.each([
    [shape({ kind: 'nptel', weeks: 4 }), { kind: 'nptel', weeks: 4, hours: 36 }],
    [shape({ kind: 'ws', days: 3 }), { kind: 'ws', days: 3, hours: 18 }],
    [shape({ kind: 'tavrel', credits: 6 }), { kind: 'tavrel', credits: 6, hours: 84 }],
  ])('leaves out what a %j shape does not have', (s, expected) => {
    const src = blankSource(shapeValues(s, null));
    const v = shapeValues(s, src);
    const body = makeBody({ source: src, blank: true, title: 'Blank', shape: s, values: v, fit: fitWeeks(v, src, {}), label: 'L', chosen: {}, leaveOut: false, lost: ['CO1'] });
    expect(body.source).toBe('blank');
    expect(body.shape).toEqual({ ...expected, label: 'L', roles: {}, outcomesLeftOut: [] });
  });
});
