import { describe, expect, it } from 'vitest';
import { lessonChipTitle, panelHistory, quickContent, quickHistory, savedTurns, sheetAuthor, type Turn } from '../../../src/modules/AskPanel/conversation';

const q = (text: string): Turn => ({ role: 'user', text });
const a = (text: string, more: Partial<Extract<Turn, { role: 'assistant' }>> = {}): Turn => ({ role: 'assistant', text, streaming: false, error: null, sources: [], seal: 's', ...more });

describe('history sent back', () => {
  it('sends only the last four complete pairs of a quick conversation', () => {
    const turns = Array.from({ length: 9 }, (_, i) => [q(`q${i}`), a(`a${i}`, { seal: `s${i}` })]).flat();
    const h = quickHistory(turns);
    expect(h).toHaveLength(8);
    expect(h[0]).toEqual({ role: 'user', content: 'q5' });
    expect(h[7]).toEqual({ role: 'assistant', content: 'a8', seal: 's8' });
  });

  it.each([
    ['an error', a('', { error: 'busy' })],
    ['no seal', a('text', { seal: undefined })],
    ['still streaming', a('half', { streaming: true })],
  ])('leaves out a quick pair whose answer has %s, question and all', (_, bad) => {
    expect(quickHistory([q('one'), bad, q('two'), a('ok')])).toEqual([
      { role: 'user', content: 'two' },
      { role: 'assistant', content: 'ok', seal: 's' },
    ]);
  });

  it('the panel omits an answer that ended in an error', () => {
    expect(panelHistory([q('one'), a('', { error: 'no answer (500)' }), q('two'), a('fine')])).toEqual([
      { role: 'user', content: 'one' },
      { role: 'user', content: 'two' },
      { role: 'assistant', content: 'fine', seal: 's' },
    ]);
  });

  it.each([
    ['en', 'Why?', 'Why?'],
    ['hi', '  Why?  ', 'Why?\n\n(Answer in Hindi.)'],
    ['te', 'Why?', 'Why?\n\n(Answer in Telugu.)'],
  ])('a quick question in %s', (lang, text, want) => {
    expect(quickContent(text, lang)).toBe(want);
  });

  it('cuts a quick question to 1,000 characters', () => {
    expect(quickContent('x'.repeat(1500), 'en')).toHaveLength(1000);
  });
});

describe('small texts', () => {
  it.each([
    [{ title: 'Lecture 4', url: 'https://s/l#kelm-t=125' }, 'Lecture 4 · 02:05'],
    [{ title: 'Lecture 4', url: 'https://s/l' }, 'Lecture 4'],
  ])('the lesson chip of %j', (l, want) => {
    expect(lessonChipTitle(l)).toBe(want);
  });

  it.each([
    ['AI Tutor · Light', 'ai:Tutor'],
    ['Critic', 'ai:Critic'],
  ])('the sheet author of %s', (name, want) => {
    expect(sheetAuthor(name)).toBe(want);
  });

  it('keeps only finished turns with text when saving', () => {
    expect(savedTurns([{ role: 'user', text: 'see', picture: { picture: 'data:,', toolName: 'Sketch' } }, a('', { error: 'x' }), a('ok', { sources: [{ title: 'L1' }] })])).toEqual([
      { role: 'user', text: 'see', picture: 'Sketch' },
      { role: 'assistant', text: 'ok', sources: [{ title: 'L1' }] },
    ]);
  });
});
