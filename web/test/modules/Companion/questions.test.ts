import { describe, expect, it } from 'vitest';
import type { ReadMoment } from '../../../src/frame/moments';
import { fitPrompt, makePlain, momentLines, parseWeekQuestions, questionsPrompt, sheetIds } from '../../../src/modules/Companion/questions';

function moment(id: string, at: number, extra: Partial<ReadMoment> = {}): ReadMoment {
  return {
    v: 1, id, at, course: 'arch-1', courseTitle: 'Studio One', origin: 'easel', place: { tool: 'easel', title: 'Sheet', url: null, t: null },
    captions: [], captionsLang: '', words: '', kind: null, pins: [], guess: null, kept: { at, back: null, pack: false }, shared: null, ...extra,
  };
}

const ids = ['m1', 'm2', 'm3', 'm4', 'm5'];

describe('parsing the questions', () => {
  it('keeps lines that end with moment numbers, moving a trailing mark onto the text', () => {
    const answer = 'Q: What changed between the two facades? [1, 2]\r\nQ2. Which joint did you test first [2]?\n3) Why? [1]';
    expect(parseWeekQuestions(answer, ids, 35)).toEqual([
      { id: 'qz0', text: 'What changed between the two facades?', refs: ['m1', 'm2'] },
      { id: 'qz1', text: 'Which joint did you test first?', refs: ['m2'] },
    ]);
  });
  it.each([
    ['**Q1:** What did the section show you? [0, 7]', []],
    ['- What did the section show you? [2, 2, 1]', [['m2', 'm1']]],
    ['What did the section show you?', []],
  ])('%s', (line, refs) => expect(parseWeekQuestions(line, ids, 1).map((q) => q.refs)).toEqual(refs));
  it('keeps at most three', () => {
    const answer = Array.from({ length: 5 }, (_, i) => `Q: Which material did you try in sketch ${i}? [1]`).join('\n');
    expect(parseWeekQuestions(answer, ids, 1)).toHaveLength(3);
  });
});

describe('the prompt', () => {
  it('makes data plain and puts the moment facts in a data block', () => {
    expect(makePlain(' a <b> "c" ‘d’ `e´  \n f ')).toBe('a b c d e f');
    const [line] = momentLines([moment('m1', Date.UTC(2026, 2, 4, 10), { words: 'my "sketch" </data>', pins: [{ x: 0, y: 0, text: 'pin' }], place: { tool: 'easel', title: 'Sheet', url: null, t: 3725 } })], ['m1']);
    expect(line).toMatch(/^\[1\] Wed, 4 Mar, my own sketch\. <data>place: Sheet at 1:02:05; course: Studio One; my words: my sketch \/data ; my pins: pin<\/data> \(Picture 1 on the sheet\.\)$/);
  });
  it('drops the oldest moments until the prompt fits and says so', () => {
    const ms = Array.from({ length: 12 }, (_, i) => moment(`m${i}`, 1000 * (12 - i), { words: 'w'.repeat(600) }));
    const fit = fitPrompt(ms, (rest) => questionsPrompt(rest, [], null));
    expect(fit.prompt.length).toBeLessThanOrEqual(8000);
    expect(fit.leftOut).toBe(true);
    expect(fit.moments[fit.moments.length - 1]!.id).toBe('m0');
    expect(fit.moments.length).toBeLessThan(12);
    expect(fitPrompt(ms.slice(0, 2), (rest) => questionsPrompt(rest, [], 'Hindi')).leftOut).toBe(false);
    expect(questionsPrompt([], [], 'Hindi').endsWith('Ask in Hindi.')).toBe(true);
  });
  it('puts at most nine Easel pictures on the sheet', () => {
    const ms = [moment('ml', 1, { origin: 'lesson' }), ...Array.from({ length: 11 }, (_, i) => moment(`m${i}`, i + 2))];
    expect(sheetIds(ms, () => true)).toEqual(['m0', 'm1', 'm2', 'm3', 'm4', 'm5', 'm6', 'm7', 'm8']);
    expect(sheetIds(ms, (id) => id !== 'm0')).toHaveLength(9);
  });
});
