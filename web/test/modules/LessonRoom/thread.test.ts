import { describe, expect, it } from 'vitest';
import { cleanLines, currentLine, endsSentence, farWriteDue, foldedParts, lessonFinished, momentText, paragraphs, parts, readFar, sentences, splitLine, weave, type Paragraph } from '../../../src/modules/LessonRoom/thread';

const para = (t: number, text = `words at ${t} here.`): Paragraph => ({ t, sentences: [{ t, end: t + 3, text }] });

describe('lines and sentences', () => {
  it('keeps timed lines with text, collapsed, in time order', () => {
    expect(cleanLines([[5, ' b \n c '], [-1, 'x'], [Infinity, 'y'], [2, '   '], [1, 'a'], ['3', 'z'], 'junk'])).toEqual([
      [1, 'a'],
      [5, 'b c'],
    ]);
    expect(currentLine([[0, 'a'], [4, 'b'], [9, 'c']], 8.9)).toBe(1);
    expect(currentLine([[2, 'a']], 1)).toBe(-1);
  });

  it.each([
    ['One. Two? Three!', ['One.', 'Two?', 'Three!']],
    ['Ask Dr. Rao. Then go.', ['Ask Dr. Rao.', 'Then go.']],
    ['Use a tool, e.g. a pen. Fine.', ['Use a tool, e.g. a pen.', 'Fine.']],
    ['See Fig. 3 and vs. that', ['See Fig. 3 and vs. that']],
    ['He said "stop." Then left…', ['He said "stop."', 'Then left…']],
    ['यह पहला है। यह दूसरा॥ अंत', ['यह पहला है।', 'यह दूसरा॥', 'अंत']],
  ])('splits %s', (text, pieces) => {
    expect(splitLine(text)).toEqual(pieces);
  });

  it('knows which pieces end a sentence', () => {
    expect(endsSentence('Done.')).toBe(true);
    expect(endsSentence('Meet Prof.')).toBe(false);
    expect(endsSentence('as in i.e.')).toBe(false);
    expect(endsSentence('(really?)')).toBe(true);
    expect(endsSentence('no stop')).toBe(false);
  });

  it('spreads a two-sentence line over its span by the characters before each', () => {
    const s = sentences([[10, 'First one here. Second.'], [20, 'Next line.']]);
    expect(s.map((x) => x.text)).toEqual(['First one here.', 'Second.', 'Next line.']);
    expect(s[1]!.t).toBeCloseTo(10 + (10 * 15) / 22);
    expect(s[0]!.end).toBe(s[1]!.t);
  });

  it('joins pieces until a gap over 8 s, a sentence end or 240 characters', () => {
    const s = sentences([[0, 'so the line'], [3, 'goes on'], [12, 'after a gap'], [13, 'and ends.'], [14, 'x'.repeat(240)], [15, 'tail']]);
    expect(s.map((x) => [x.t, x.text])).toEqual([
      [0, 'so the line goes on'],
      [12, 'after a gap and ends.'],
      [14, 'x'.repeat(240)],
      [15, 'tail'],
    ]);
    expect(s[3]!.end).toBe(18);
  });
});

describe('paragraphs and parts', () => {
  it('breaks a paragraph at 3 sentences, 320 characters or 40 s', () => {
    const mk = (t: number, n = 10) => ({ t, end: t + 1, text: 'y'.repeat(n) });
    expect(paragraphs([mk(0), mk(1), mk(2), mk(3)]).map((p) => p.sentences.length)).toEqual([3, 1]);
    expect(paragraphs([mk(0, 200), mk(1, 200)]).length).toBe(2);
    expect(paragraphs([mk(0), mk(40), mk(41)]).map((p) => p.t)).toEqual([0, 41]);
  });

  it('starts a part at the first paragraph 60 s or more after the current part without marks', () => {
    const p = parts([para(0, 'one two three four five six seven eight nine.'), para(20), para(40), para(60)]);
    expect(p.map((x) => x.start)).toEqual([0, 3]);
    expect(p[0]!.title).toBe('one two three four five six seven…');
  });

  it('starts parts at chapter marks, never backwards, the later title winning on one paragraph', () => {
    const paras = [para(0), para(30), para(70), para(100)];
    const p = parts(paras, [
      { t: 72, title: 'Third' },
      { t: 2, title: 'Intro' },
      { t: 31, title: 'Late A' },
      { t: 32, title: 'Late B' },
    ]);
    expect(p.map((x) => [x.start, x.title])).toEqual([
      [0, 'Intro'],
      [1, 'Late B'],
      [2, 'Third'],
    ]);
  });

  it('weaves moments after the last paragraph begun at their time, by time then creation', () => {
    const w = weave([para(0), para(30)], [
      { t: 31, at: 2, id: 'b' },
      { t: 31, at: 1, id: 'a' },
      { t: -1, at: 0, id: 'first' },
      { t: 5, at: 3, id: 'c' },
    ]);
    expect(w.get(1)!.map((x) => x.id)).toEqual(['a', 'b']);
    expect(w.get(0)!.map((x) => x.id)).toEqual(['c']);
    expect(w.get(-1)!.map((x) => x.id)).toEqual(['first']);
  });

  it.each([
    ['its words when it has them', 'my note', 14, 'my note'],
    ['the line it was caught in, not the one before', '', 14, 'current'],
    ['the line it was caught in, at its first second', '', 10, 'current'],
    ['the line before when caught before the first line kept', '', 3, ''],
  ])('a woven moment shows %s', (_n, words, t, want) => {
    const captions: [number, string][] = [
      [5, 'previous'],
      [10, 'current'],
      [18, 'next'],
    ];
    expect(momentText(words as string, captions, t as number)).toBe(want);
  });

  it('folds all but the last two parts behind once more than three are behind', () => {
    const list = [0, 60, 120, 180, 240, 300].map((t, i) => ({ start: i, t, title: '', marked: false }));
    expect(foldedParts(list, 200)).toBe(0);
    expect(foldedParts(list, 250)).toBe(2);
  });

  it('counts the lesson finished near its end, and keeps how far it was followed in steps of 5 s', () => {
    expect(lessonFinished(98.5, 100, [])).toBe(true);
    expect(lessonFinished(97, 100, [])).toBe(false);
    expect(lessonFinished(20, null, [{ t: 10, end: 20, text: 'x' }])).toBe(true);
    expect(farWriteDue(9, 10)).toBe(true);
    expect(farWriteDue(10, 14)).toBe(false);
    expect([readFar('12.7'), readFar('0'), readFar('1000000'), readFar('x'), readFar(null)]).toEqual([12, 0, 0, 0, 0]);
  });
});
