import { describe, expect, it } from 'vitest';
import {
  addOption,
  addRow,
  appendDecision,
  barPlace,
  choiceAfterRemoving,
  classPatterns,
  companionAsks,
  formNeed,
  hasUnscored,
  keepMatrix,
  liftedDecision,
  liftInto,
  matrixScale,
  matrixVerdict,
  newTrailPage,
  optionRanges,
  proposalLine,
  readDecision,
  readTrailPage,
  readTrailPrefs,
  sharedDecision,
  sliderPct,
  startMatrix,
  syncPosts,
  termBands,
  type TrailCriterion,
  type TrailDecision,
} from '../../../src/modules/Companion/trail';

function decision(id: string, extra: Partial<TrailDecision> = {}): TrailDecision {
  return {
    id, at: new Date(2026, 2, 9, 10).getTime(), topic: 'material', q: 'Steel or teak?', opts: [{ t: 'Steel' }, { t: 'Teak' }], choice: 0, why: '', sure: 2, pct: null,
    crit: [], mx: null, out: null, links: [], prompt: null, aiq: null, qovi: null, ...extra,
  };
}
const row = (w: 1 | 2 | 3, s: number[], u: boolean[] = s.map(() => false)): TrailCriterion => ({ name: `c${w}${s.join('')}`, w, s, u });

describe('the comparison matrix', () => {
  it.each([
    ['weight 3, Good unsure against Poor', [row(3, [3, 1], [true, false])], [[6, 9, 9], [3, 3, 3]], [3, 9], 0, []],
    ['weight 2 left unscored', [row(2, [0, 0, 0])], [[2, 4, 6], [2, 4, 6], [2, 4, 6]], [2, 6], 0, [1, 2]],
    ['Fair unsure spreads one step each way', [row(1, [2, 2], [true, false])], [[1, 2, 3], [2, 2, 2]], [1, 3], 0, [1]],
    ['Poor unsure cannot fall below poor', [row(2, [1, 3], [true, true])], [[2, 2, 4], [4, 6, 6]], [2, 6], 1, [0]],
    ['rows add up', [row(3, [3, 2]), row(1, [1, 3])], [[10, 10, 10], [9, 9, 9]], [4, 12], 0, []],
    ['a tie goes to the first', [row(2, [2, 2])], [[4, 4, 4], [4, 4, 4]], [2, 6], 0, [1]],
    ['no rows', [], [[0, 0, 0], [0, 0, 0]], [0, 0], 0, [1]],
  ])('%s', (_, rows, ranges, [min, max], top, overlap) => {
    const n = ranges.length;
    expect(optionRanges(rows, n).map((r) => [r.lo, r.mid, r.hi])).toEqual(ranges);
    expect(matrixScale(rows)).toEqual({ min, max });
    expect(matrixVerdict(optionRanges(rows, n))).toEqual({ top, overlap });
  });
  it.each([
    [3, 3, 9, 0],
    [9, 3, 9, 100],
    [6, 3, 9, 50],
    [4, 4, 4, 50],
  ])('places %d on a bar from %d to %d at %d%%', (v, lo, hi, want) => expect(barPlace(v, lo, hi)).toBe(want));
  it('notes unscored cells', () => {
    expect(hasUnscored([row(2, [3, 0])])).toBe(true);
    expect(hasUnscored([row(2, [3, 1])])).toBe(false);
  });
  it('starts from the kept matrix aligned to the options, else the criteria unscored at weight 2', () => {
    const d = decision('d1', { opts: [{ t: 'A' }, { t: 'B' }, { t: 'C' }], crit: ['cost'] });
    expect(startMatrix(d)).toEqual([{ name: 'cost', w: 2, s: [0, 0, 0], u: [false, false, false] }]);
    expect(startMatrix({ ...d, mx: [{ name: 'cost', w: 3, s: [3], u: [true] }] })).toEqual([{ name: 'cost', w: 3, s: [3, 0, 0], u: [true, false, false] }]);
  });
  it('refuses a blank, a repeated or an eleventh criterion', () => {
    const rows = addRow([], 'Cost', 2)!;
    expect(addRow(rows, ' cost ', 2)).toBeNull();
    expect(addRow(rows, '  ', 2)).toBeNull();
    const ten = Array.from({ length: 10 }, () => row(2, [0, 0])).map((r, i) => ({ ...r, name: `r${i}` }));
    expect(addRow(ten, 'new', 2)).toBeNull();
  });
  it('keeps the rows with the decision and the AI-raised criterion', () => {
    const rows = [row(2, [1, 2]), { ...row(1, [0, 0]), name: 'weather', ai: true as const }];
    expect(keepMatrix(decision('d1', { aiq: 'old' }), rows)).toMatchObject({ crit: ['c212', 'weather'], aiq: 'weather', mx: rows });
    expect(keepMatrix(decision('d1', { aiq: 'old' }), [])).toMatchObject({ crit: [], aiq: 'old', mx: null });
  });
});

describe('the add form', () => {
  it.each([
    ['no question', { q: ' ', opts: [], choice: null, sure: null }, 'q'],
    ['one option', { q: 'Q?', opts: [{ t: 'a' }], choice: 0, sure: 2 }, 'opts'],
    ['no choice', { q: 'Q?', opts: [{ t: 'a' }, { t: 'b' }], choice: null, sure: 2 }, 'choice'],
    ['no sure', { q: 'Q?', opts: [{ t: 'a' }, { t: 'b' }], choice: 1, sure: null }, 'sure'],
    ['everything', { q: 'Q?', opts: [{ t: 'a' }, { t: 'b' }], choice: 1, sure: 3 }, null],
  ] as const)('%s', (_, form, need) => expect(formNeed({ ...form, opts: [...form.opts] })).toBe(need));
  it('refuses empty, ninth and same-text options', () => {
    const eight = Array.from({ length: 8 }, (_, i) => ({ t: `o${i}` }));
    expect(addOption(eight, 'new')).toBeNull();
    expect(addOption([{ t: 'Steel' }], 'STEEL ')).toBeNull();
    expect(addOption([], '   ')).toBeNull();
    expect(addOption([], ` ${'x'.repeat(250)} `, true)).toEqual([{ t: 'x'.repeat(200), ai: true }]);
  });
  it.each([
    [2, 0, 1],
    [2, 2, null],
    [1, 2, 1],
    [null, 0, null],
  ])('choice %s after removing option %d is %s', (choice, i, want) => expect(choiceAfterRemoving(choice, i)).toBe(want));
  it.each([[47, 50], [73, 75], [72, 70], [104, 100]])('slider %d stores %d', (v, want) => expect(sliderPct(v)).toBe(want));
  it('keeps the newest 60 decisions', () => {
    let page = newTrailPage('arch-1', 2, ' Bench ');
    for (let i = 0; i < 61; i += 1) page = appendDecision(page, decision(`d${i}`));
    expect(page.decisions).toHaveLength(60);
    expect(page.decisions[0]!.id).toBe('d1');
    expect(page.title).toBe('Bench');
  });
});

describe('reading the records', () => {
  it('reads a decision to its rules', () => {
    const d = readDecision({
      id: 'd1', q: '  Which?  ', opts: [{ t: ' a ' }, { t: '' }, { t: 'b', ai: true }], choice: 1, sure: 3, topic: 'weird', pct: 83,
      mx: [{ name: '', w: 2 }, { name: 'cost', w: 7, s: [3, 9], u: [true] }], out: { o: 'maybe' }, links: [{ kind: 'web', key: 'x', label: 'y' }],
    });
    expect(d).toMatchObject({ q: 'Which?', opts: [{ t: 'a' }, { t: 'b', ai: true }], topic: 'other', pct: 85, out: null, links: [], mx: [{ name: 'cost', w: 2, s: [3, 0], u: [true, false] }] });
  });
  it.each([
    ['an empty question', { q: ' ' }],
    ['one option', { opts: [{ t: 'a' }] }],
    ['a choice past the options', { choice: 2 }],
    ['sure 4', { sure: 4 }],
    ['an id not text', { id: 5 }],
  ])('drops a decision with %s', (_, extra) => expect(readDecision({ ...decision('d1'), ...extra })).toBeNull());
  it('ignores a page whose key does not match and reads sharing strictly', () => {
    expect(readTrailPage({ key: 'arch-1--3', course: 'arch-1', brief: 2 })).toBeNull();
    expect(readTrailPage({ key: 'arch-1--2', course: 'arch-1', brief: 2, share: { trail: 'yes', sure: true } })!.share).toEqual({ trail: false, sure: false });
    expect(readTrailPrefs({ key: 'arch-2--term', pool: true }, 'arch-1').pool).toBe(false);
    expect(readTrailPrefs({ key: 'arch-1--term', pool: true, shareTerm: 1 }, 'arch-1')).toMatchObject({ pool: true, shareTerm: false });
  });
});

describe('what happened and the term picture', () => {
  it('counts every decision by level of sure', () => {
    const out = (o: 'as' | 'partly' | 'other' | 'open') => ({ o, at: 1, line: '' });
    const ds = [decision('a', { sure: 3, out: out('as') }), decision('b', { sure: 3, out: out('other') }), decision('c', { sure: 3, out: out('open') }), decision('d', { sure: 1 })];
    expect(termBands(ds)).toEqual([
      { sure: 3, n: 3, as: 1, partly: 0, other: 1, done: 2, open: 1 },
      { sure: 2, n: 0, as: 0, partly: 0, other: 0, done: 0, open: 0 },
      { sure: 1, n: 1, as: 0, partly: 0, other: 0, done: 0, open: 1 },
    ]);
  });
  it('asks about the very sure decision told the other way last, and not once answered', () => {
    const told = (id: string, at: number, extra: Partial<TrailDecision> = {}) => decision(id, { sure: 3, out: { o: 'other', at, line: '' }, ...extra });
    expect(companionAsks([told('a', 5), told('b', 9), told('c', 7)])!.id).toBe('b');
    expect(companionAsks([told('a', 5), told('b', 9, { qovi: { q: 'q', text: 't', at: 1 } })])!.id).toBe('a');
    expect(companionAsks([told('a', 5, { sure: 2 })])).toBeNull();
  });
});

describe('what leaves this computer', () => {
  const d = decision('d1', { sure: 3, pct: 80, links: [{ kind: 'moment', key: 'm1', label: 'M' }, { kind: 'take', key: 't1', label: 'Take 1' }], prompt: { key: 'n1', label: 'Note' } });
  it('sends how sure only when shared, and links without moments', () => {
    expect(sharedDecision(d, true)).toMatchObject({ date: '2026-03-09', sure: 3, pct: 80, links: [{ kind: 'take', label: 'Take 1' }], prompt: 'Note' });
    expect(sharedDecision(d, false)).not.toHaveProperty('sure');
    expect(sharedDecision(d, false)).not.toHaveProperty('pct');
  });
  it('lifting twice keeps one copy, the newer, at the end', () => {
    const first = liftedDecision(d, true, 0);
    const other = liftedDecision(decision('d2'), false, 0);
    const again = liftedDecision(d, false, 1000);
    expect(liftInto(liftInto([first, other], []), [again])).toEqual([other, again]);
    expect(again.lifted).toBe('1970-01-01T00:00:01.000Z');
  });
  it.each([
    ['shared', true, false, { trail: false, pool: false, term: false }, ['share']],
    ['turned off once', false, false, { trail: true, pool: false, term: false }, ['share']],
    ['off again with nothing shared', false, false, { trail: false, pool: false, term: false }, []],
    ['pool and term off after being on', false, false, { trail: false, pool: true, term: true }, ['pool', 'term']],
    ['pool and term on', false, true, { trail: false, pool: false, term: false }, ['pool', 'term']],
  ])('sync when %s', (_, trail, prefsOn, last, paths) => {
    const page = { ...newTrailPage('arch-1', 2, 'Bench'), decisions: [d], share: { trail, sure: false } };
    const prefs = { ...readTrailPrefs(null, 'arch-1'), pool: prefsOn, shareTerm: prefsOn };
    const posts = syncPosts(page, prefs, [], last);
    expect(posts.map((p) => p.path)).toEqual(paths);
    for (const p of posts) if (!(trail || prefsOn)) expect(p.body.off).toBe(true);
  });
  it('counts the whole course in the term picture', () => {
    const page = { ...newTrailPage('arch-1', 2, 'Bench'), decisions: [d] };
    const sibling = { ...newTrailPage('arch-1', 3, 'Shelf'), decisions: [decision('x', { sure: 3 })] };
    const posts = syncPosts(page, { ...readTrailPrefs(null, 'arch-1'), shareTerm: true }, [sibling, { ...page, decisions: [] }], { trail: false, pool: false, term: false });
    expect((posts[0]!.body.bands as { n: number }[])[0]!.n).toBe(2);
  });
});

describe('class patterns and proposals', () => {
  it.each([
    [7, null],
    [8, [{ topic: 'material', n: 8, other: 3 }, { topic: 'use', n: 7, other: null }]],
  ])('with %d students who said yes', (students, want) => {
    const topics = [{ topic: 'use', n: 7, other: 2 }, { topic: 'material', n: 8, other: 3 }, { topic: 'form', n: 0, other: 0 }];
    expect(classPatterns({ students, topics })).toEqual(want);
  });
  it.each([
    ['- **“Bamboo laminate.”**', 'Bamboo laminate'],
    ['\n\n2) "Cork"', 'Cork'],
    ['   \n', null],
  ])('reads %j', (answer, want) => expect(proposalLine(answer)).toBe(want));
});
