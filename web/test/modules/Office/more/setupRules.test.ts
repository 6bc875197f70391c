import { describe, expect, it } from 'vitest';
import { normPack } from '../../../../src/modules/Office/model';
import { choicesWith, noStudioWeeks, packChanged, packWith, readPool, roomUses, sampleBatch, sheetSpan, weekSpan } from '../../../../src/modules/Office/more/setupRules';

const pack = () =>
  normPack({
    institute: 'Sample Institute of Design',
    name: 'Tavrel School of Design',
    short: 'Tavrel',
    words: { term: 'Semester', head: 'Head', week: 'Week', prog: { BDes: 'BDes', MDes: 'MDes' }, disc: { ID: 'Industrial Design' }, rooms: {} },
    days: { Mon: 'Studio' },
    credit_rule: '1 credit = 14 hours',
  });

describe('the studio pool', () => {
  it('refuses 0, 61 and 2.5 before sending and saves an empty entry as none', () => {
    const cases: [string, unknown][] = [
      ['', { pool: null }],
      ['  ', { pool: null }],
      ['1', { pool: 1 }],
      ['60', { pool: 60 }],
      [' 12 ', { pool: 12 }],
      ['0', { refused: 'os.pool.bad' }],
      ['61', { refused: 'os.pool.bad' }],
      ['2.5', { refused: 'os.pool.bad' }],
      ['-3', { refused: 'os.pool.bad' }],
      ['four', { refused: 'os.pool.bad' }],
    ];
    for (const [entry, want] of cases) expect(readPool(entry), entry).toEqual(want);
  });
});

describe('the names and calendar tabs', () => {
  it('always offers the current value', () => {
    expect(choicesWith(['HoD', 'Head', 'Chair', 'Dean'], 'Head')).toEqual(['HoD', 'Head', 'Chair', 'Dean']);
    expect(choicesWith(['HoD', 'Head', 'Chair', 'Dean'], 'Principal')).toEqual(['HoD', 'Head', 'Chair', 'Dean', 'Principal']);
    expect(choicesWith(['Semester', 'Term'], '')).toEqual(['Semester', 'Term']);
  });

  it('changes one field of the pack, top level or inside a word map', () => {
    const p = pack();
    const cases: [string, string, (q: ReturnType<typeof pack>) => unknown][] = [
      ['short', 'TSD', (q) => q.short],
      ['head', 'Dean', (q) => q.head],
      ['prog.BDes', 'Bachelor of Design', (q) => q.prog],
      ['days.Sat', 'Site visits', (q) => q.days],
      ['rooms.Studio 1', 'Red Studio', (q) => q.rooms],
    ];
    expect(cases.map(([path, v, read]) => read(packWith(p, path, v)))).toEqual([
      'TSD',
      'Dean',
      { BDes: 'Bachelor of Design', MDes: 'MDes' },
      { Mon: 'Studio', Sat: 'Site visits' },
      { 'Studio 1': 'Red Studio' },
    ]);
    expect(p.prog.BDes).toBe('BDes');
    expect(packChanged(p, packWith(p, 'short', 'Tavrel'))).toBe(false);
    expect(packChanged(p, packWith(p, 'short', 'TSD'))).toBe(true);
  });

  it('shows the previews in the edited words', () => {
    const p = packWith(packWith(packWith(pack(), 'prog.MDes', 'Master of Design'), 'term', 'Trimester'), 'weekWord', 'W');
    expect(sampleBatch(p, 'MDes')).toBe('Master of Design 1st Year ID · Industrial Design');
    expect(sampleBatch(p, 'BDes')).toBe('BDes 3rd Trimester');
    expect(weekSpan(p, 6, 8)).toBe('W6–8');
    expect(weekSpan(pack(), 6, 8)).toBe('Week 6–8');
  });

  it('reads the term from the sheet weeks', () => {
    const w = (n: number, days: number | null, note = '') => ({ n, start: `2026-08-0${n}`, end: `2026-08-1${n}`, days, note, hol: [] });
    const weeks = [w(1, 4), w(2, null, 'Mid-semester week'), w(3, 0, 'Field trip'), w(4, 3.5)];
    expect(noStudioWeeks(weeks).map((x) => [x.n, x.note])).toEqual([
      [2, 'Mid-semester week'],
      [3, 'Field trip'],
    ]);
    expect(sheetSpan(weeks)).toEqual({ last: 4, start: '2026-08-01', end: '2026-08-14' });
    expect(sheetSpan([])).toBeNull();
  });

  it('counts each offering once per room it uses', () => {
    expect(roomUses([{ venues: ['Studio 1'] }, { venues: ['Studio 1', 'Studio 2', 'Studio 1'] }, { venues: [] }])).toEqual({ 'Studio 1': 2, 'Studio 2': 1 });
  });
});
