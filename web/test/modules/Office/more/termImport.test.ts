import { describe, expect, it } from 'vitest';
import { canBringIn, canCheck, checkWords, chooseFile, dryDone, dryOfFile, dryWords, EMPTY_IMPORT, parsedFile, type DryRun } from '../../../../src/modules/Office/more/termImport';

const sheet = (dept = 'tavrel', n = 2) =>
  JSON.stringify({ dept: { key: dept }, offerings: Array.from({ length: n }, (_, i) => ({ id: `o${i}` })), groups: [{ id: 'B1' }], weeks: [{ n: 1 }] });

const dry = (over: Partial<DryRun> = {}): DryRun => ({
  dry: true,
  unit: 'tavrel',
  term: 'autumn-2026',
  termName: 'Autumn 2026',
  baseHash: null,
  termExists: false,
  same: false,
  counts: { offerings: 2, groups: 1, people: 0, programmes: 0, courses: 0, events: 0, questions: 0, coordinators: 0 },
  clashes: { hard: 0, checks: 0 },
  unclearNames: [],
  ...over,
});

describe('the term data import', () => {
  it('refuses a file before any call, with the sentence for each failure', () => {
    const cases: [string, string, Record<string, string>][] = [
      ['', 'om.imp.empty', {}],
      ['{not json', 'om.imp.notJson', {}],
      ['[1, 2]', 'om.imp.notObject', {}],
      ['{"hello": 1}', 'om.imp.unknown', {}],
      [sheet('kavar'), 'om.imp.otherDept', { dept: 'kavar' }],
    ];
    for (const [text, key, vars] of cases) {
      const s = chooseFile('term.json', text, 'tavrel');
      expect(checkWords(s.check!)).toEqual({ key, vars });
      expect(canCheck(s, true)).toBe(false);
      expect(canBringIn(s, true)).toBe(false);
    }
  });

  it('brings a file in only after a dry run of that very file', () => {
    let s = chooseFile('a.json', sheet(), 'tavrel');
    expect(canCheck(s, true)).toBe(true);
    expect(canCheck(s, false)).toBe(false);
    expect(canBringIn(s, true)).toBe(false);
    s = dryDone(s, dry());
    expect(canBringIn(s, true)).toBe(true);
    expect(canBringIn(s, false)).toBe(false);
    expect((parsedFile(s) as { offerings: unknown[] }).offerings).toHaveLength(2);

    // Another file, even of the same name, needs its own dry run.
    const other = { ...s, ...chooseFile('a.json', sheet('tavrel', 3), 'tavrel'), dry: s.dry };
    expect(dryOfFile(other)).toBeNull();
    expect(canBringIn(other, true)).toBe(false);
    expect(chooseFile(null, '', 'tavrel')).toEqual(EMPTY_IMPORT);
  });

  it('holds both buttons while a call runs', () => {
    const s = { ...dryDone(chooseFile('a.json', sheet(), 'tavrel'), dry()), busy: 'import' as const };
    expect(canCheck(s, true)).toBe(false);
    expect(canBringIn(s, true)).toBe(false);
  });

  it('says what the dry run found and warns on hard clashes unless nothing would change', () => {
    expect(dryWords(dry())).toEqual({ key: 'om.imp.dryNew', warn: false });
    expect(dryWords(dry({ termExists: true, same: true, clashes: { hard: 3, checks: 1 } }))).toEqual({ key: 'om.imp.drySame', warn: false });
    expect(dryWords(dry({ termExists: true, clashes: { hard: 3, checks: 1 } }))).toEqual({ key: 'om.imp.dryReplace', warn: true });
  });
});
