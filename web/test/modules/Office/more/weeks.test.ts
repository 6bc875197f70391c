import { afterEach, describe, expect, it } from 'vitest';
import { weekListText, weekRuns, weeksFromText, weeksInWords } from '../../../../src/modules/Office/more/weeks';
import { loadLanguage, setLanguage } from '../../../../src/i18n/lang';

describe('weeksFromText', () => {
  const cases: [string, number[], number?][] = [
    ['weeks 3 to 5 and 9', [3, 4, 5, 9]],
    ['from week 2 to week 30', []],
    ['week 2 - 21', []],
    ['week 2 - 20', [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]],
    ['W3–W5', [3, 4, 5]],
    ['weeks 7—9', [7, 8, 9]],
    ['week 4', [4]],
    ['w6, 8 & 10', [6, 8, 10]],
    ['weeks 5 to 3', []],
    ['week 0', []],
    ['week 9 and week 2, week 9', [2, 9]],
    ['weeks 12 to 14 and 16', [12, 13, 14], 15],
    ['w 16', [], 15],
    ['Weeks 10-12, 2', [2, 10, 11, 12]],
    ['a new 5 hour week', []],
    ['I would rather teach late in the term', []],
  ];
  it.each(cases)('%s', (text, want, last) => {
    expect(weeksFromText(text, last)).toEqual(want);
  });
});

describe('week lists in words', () => {
  afterEach(() => setLanguage('en'));
  it('joins runs with an en dash, commas and the catalogue word', () => {
    expect(weekRuns([9, 3, 4, 5, 7])).toEqual([
      [3, 5],
      [7, 7],
      [9, 9],
    ]);
    expect(weekListText([3, 4, 5, 7, 9])).toBe('3–5, 7 and 9');
    expect(weeksInWords([4])).toBe('week 4');
    expect(weeksInWords([3, 4, 5, 9])).toBe('weeks 3–5 and 9');
    expect(weeksInWords([3, 4], true)).toBe('Weeks 3–4');
  });
  it('uses the language’s own word for “and”', async () => {
    await loadLanguage('hi');
    setLanguage('hi');
    expect(weekListText([1, 3])).toBe('1 और 3');
  });
});
