import { describe, expect, it } from 'vitest';
import { bloomTable, emptyDesign, type Activity, type Outcome } from '../../../src/modules/CoursePrep/design';
import { METHODS, methodLibrary, methodName } from '../../../src/modules/CoursePrep/methods';
import { reviewGroups, type Finding, type Review } from '../../../src/modules/CoursePrep/review';

const outcome = (id: string, process: Outcome['process'], knowledge: string): Outcome => ({ id, text: id, process, knowledge });
const activity = (id: string, methods: string[]): Activity => ({ id, title: id, minutes: 60, lessons: [], outcomes: [], methods });

describe('the Bloom table', () => {
  it('puts each outcome in the cell of its kind of knowledge and its level, and leaves out half-set ones', () => {
    const table = bloomTable({ outcomes: [outcome('CO1', 'apply', 'procedural'), outcome('CO2', 'apply', 'procedural'), outcome('CO3', 'create', 'metacognitive'), outcome('CO4', '', 'factual'), outcome('CO5', 'remember', '')] });
    expect(table.map((r) => r.knowledge)).toEqual(['factual', 'conceptual', 'procedural', 'metacognitive']);
    const cell = (k: string, level: number) => table.find((r) => r.knowledge === k)!.cells[level];
    expect(cell('procedural', 2)).toEqual(['CO1', 'CO2']);
    expect(cell('metacognitive', 5)).toEqual(['CO3']);
    expect(table.flatMap((r) => r.cells.flat())).toEqual(['CO1', 'CO2', 'CO3']);
  });
});

describe('the method library', () => {
  it('holds the studio cycle and the techniques, in English and Hindi', () => {
    expect(METHODS.filter((m) => m.group === 'cycle').map((m) => m.id)).toEqual(['orient', 'brief', 'prepare', 'draft-early', 'crit', 'revise', 'reflect', 'self-assess', 'fade']);
    expect(METHODS.filter((m) => m.group === 'technique').map((m) => m.id)).toEqual(['retrieval', 'spacing', 'active', 'feedback', 'self-explanation', 'interleaving', 'worked-examples', 'multimedia']);
    for (const m of METHODS) for (const text of [m.name, m.what, m.evidence, m.studio]) expect(text.every((x) => x.trim() !== '')).toBe(true);
  });

  it.each([
    [false, 'Crit'],
    [true, 'क्रिट'],
  ])('hindi %s names crit %s and lists the activities that use it', (hindi, name) => {
    const groups = methodLibrary({ activities: [activity('T1', ['crit', 'feedback']), activity('T2', ['crit'])] }, hindi);
    const crit = groups[0]!.methods.find((m) => m.id === 'crit')!;
    expect(crit.name).toBe(name);
    expect(crit.usedBy).toEqual(['T1', 'T2']);
    expect(groups.map((g) => g.group)).toEqual(['cycle', 'technique']);
  });

  it.each([
    [[activity('T1', ['spacing'])], [['technique', ['spacing']]]],
    [[activity('T1', ['crit', 'spacing']), activity('T2', ['orient'])], [['cycle', ['orient', 'crit']], ['technique', ['spacing']]]],
    [[], []],
  ])('only the methods in use: %#', (activities, shown) => {
    expect(methodLibrary({ ...emptyDesign(), activities }, false, true).map((g) => [g.group, g.methods.map((m) => m.id)])).toEqual(shown);
  });

  it('names a method that left the library by its id', () => {
    expect(methodName('gone-away', false)).toBe('gone-away');
    expect(methodName('spacing', true)).toBe('अंतराल');
  });
});

describe('the review groups', () => {
  const f = (key: string, std: string, who: Finding['who'], effort?: Finding['effort']): Finding => ({ key, std, who, effort });
  const review = (findings: Finding[]): Review => ({ round: 1, findings, fixed: [], signedOff: null });
  const standards = {
    oscqr: [
      { id: 9, high: true, group: 'overview' },
      { id: 10, group: 'overview' },
      { id: 30, group: 'content' },
      { id: 47, group: 'assessment' },
    ],
    india: [{ id: 'in-cos', high: true }, { id: 'in-weekly' }],
    groups: [{ id: 'overview' }, { id: 'content' }, { id: 'assessment' }],
  };

  it('sorts findings into the named groups in screen order, the high one open', () => {
    const r = review([
      f('a', 'oscqr-10', 'machine', 'minor'),
      f('b', 'oscqr-9', 'machine', 'major'),
      f('c', 'oscqr-30', 'ai', 'moderate'),
      f('d', 'in-weekly', 'machine', 'major'),
      f('e', 'in-cos', 'machine', 'minor'),
      f('g', 'oscqr-47', 'machine', 'present'),
      f('h', 'oscqr-12', 'machine', 'major'),
      f('y1', 'oscqr-40', 'you'),
      f('y2', 'oscqr-30', 'you'),
      f('p', 'oscqr-22', 'platform', 'present'),
    ]);
    const groups = reviewGroups(r, standards);
    expect(groups.map((g) => [g.id, g.findings.map((x) => x.key), g.open])).toEqual([
      ['high', ['b', 'e'], true],
      ['g:overview', ['a'], false],
      ['g:content', ['c'], false],
      ['g:other', ['h'], false],
      ['india', ['d'], false],
      ['present', ['g'], false],
      // y2's standard has an AI finding, so it is not the teacher's to check
      ['yours', ['y1'], false],
      ['platform', ['p'], false],
    ]);
  });

  it('without the standards every OSCQR finding needing work is in "other" and nothing is high', () => {
    expect(reviewGroups(review([f('a', 'oscqr-9', 'machine', 'major'), f('b', 'in-cos', 'ai', 'minor')]), undefined).map((g) => [g.id, g.findings.length])).toEqual([
      ['g:other', 1],
      ['india', 1],
    ]);
  });
});
