import { describe, expect, it } from 'vitest';
import { classifyChange, voiceHint, voicePlatform } from '../../../src/frame/dictation';
import { shortenToFit } from '../../../src/modules/StudioBar/fit';
import { playerMarks } from '../../../src/modules/StudioBar/player';

describe('how a change of the field came', () => {
  it.each([
    ['insertText', 'a', 'keys'],
    ['deleteContentBackward', 'Backspace', 'keys'],
    ['insertLineBreak', 'Enter', 'keys'],
    ['insertText', 'Process', 'voice'],
    ['insertText', 'Unidentified', 'voice'],
    ['insertText', null, 'voice'],
    ['insertReplacementText', 'Shift', 'voice'],
    ['insertFromPaste', 'v', 'paste'],
    ['insertFromDrop', null, 'paste'],
    ['deleteByCut', null, 'paste'],
    ['historyUndo', 'z', 'paste'],
    ['historyRedo', null, 'paste'],
  ] as const)('%s after %s is %s', (type, key, kind) => {
    expect(classifyChange(type, key)).toBe(kind);
  });
});

describe('the voice hint', () => {
  const t = (k: string) => k;
  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'speak.hintMac speak.never'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'speak.hintWin speak.never'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'speak.hintOther speak.never'],
  ])('while listening on %s', (ua, hint) => {
    expect(voiceHint(t, { listening: true, voiced: false }, voicePlatform(ua))).toBe(hint);
  });
  it('names voiced words, and says nothing otherwise', () => {
    expect(voiceHint(t, { listening: false, voiced: true }, 'other')).toBe('speak.fromVoice');
    expect(voiceHint(t, { listening: false, voiced: false }, 'other')).toBe('');
  });
});

describe('the closed placeholder', () => {
  const within = (n: number) => (s: string) => s.length <= n;
  it.each([
    ['Write to My teacher, about Lecture 4…', 60, 'Write to My teacher, about Lecture 4…'],
    ['Write to My teacher, about Lecture 4…', 24, 'Write to My teacher…'],
    ['Write to My teacher, about Lecture 4…', 12, 'Write to My…'],
    ['Write to My teacher, about Lecture 4…', 3, 'Write…'],
  ])('%s in %i characters', (text, n, shown) => {
    expect(shortenToFit(text, within(n))).toBe(shown);
  });
});

describe('the lecture player\'s own moments', () => {
  const moment = (id: string, t: number | null, url: string, words = `words ${id}`, origin = 'lesson') => ({
    id,
    at: 1,
    origin,
    place: { tool: 'lessons', title: 'Lecture 4', url, t },
    words,
  });
  const here = 'https://lessons.example/l/4';

  it('lists lesson moments of this lecture with a time, earliest first, at most six', () => {
    const list = [
      moment('m-a', 300, `${here}?t=300`, 'late\nsecond line'),
      moment('m-b', 20, `${here}#t=20`, '  early  '),
      moment('m-c', 40, 'https://lessons.example/l/5'),
      moment('m-d', null, here),
      moment('m-e', 50, here, 'note', 'note'),
      ...[1, 2, 3, 4, 5].map((n) => moment(`m-f${n}`, 100 + n, here)),
    ];
    const marks = playerMarks(list, `${here}#now`);
    expect(marks.map((m) => m.t)).toEqual([20, 101, 102, 103, 104, 105]);
    expect(marks[0]).toEqual({ key: 'm-b', t: 20, words: 'early' });
  });

  it('answers nothing for an answer that is not a list', () => {
    expect(playerMarks(null, here)).toEqual([]);
  });
});
