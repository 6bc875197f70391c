import { describe, expect, it } from 'vitest';
import { fitWeekPage, newLineId, newWeekPage, pageHasContent, pageLines, readWeekPage, LINE_ID } from '../../../src/modules/Companion/weekPage';

describe('reading a stored week page', () => {
  it('refuses what does not name a week', () => {
    for (const v of [null, [], {}, { week: '2026-W54' }, { week: '2026-w10' }, { week: 202610 }]) expect(readWeekPage(v)).toBeNull();
  });
  it('rebuilds every member within its limits', () => {
    const talk = Array.from({ length: 45 }, (_, i) => ({ me: i % 2 === 0, text: `t${i}`, acute: true }));
    const p = readWeekPage({
      week: '2026-W09',
      answers: { tried: 'x'.repeat(4100), surprised: 7 },
      questions: [{ id: 'q1', text: 'Why?', refs: ['m1', 'nope'] }, { id: 'q2', text: 'No refs', refs: ['bad'] }],
      aiSeenAt: 'soon',
      back: { m1: { now: '  ', shown: true }, m2: { now: 'seen', shown: true }, x: { now: 'y' } },
      pack: { text: 'p', moment: 'zzz', copiedAt: 5 },
      talk: [...talk, { me: true, text: 'last', people: true, acute: true }],
      lines: [{ id: 'labc', text: 'a', at: 1, lifted: 'no' }, { id: 'bad', text: 'b', at: 2 }, { id: 'l1', text: ' ', at: 3 }],
    })!;
    expect(p.answers).toEqual({ tried: 'x'.repeat(4000), surprised: '', next: '' });
    expect(p.questions).toEqual([{ id: 'q1', text: 'Why?', refs: ['m1'] }]);
    expect(p.aiSeenAt).toBeNull();
    expect(p.back).toEqual({ m1: { now: '  ', shown: false }, m2: { now: 'seen', shown: true } });
    expect(p.pack).toEqual({ text: 'p', moment: null, copiedAt: 5 });
    expect(p.talk).toHaveLength(40);
    expect(p.talk[0]).toEqual({ me: true, text: 't6' });
    expect(p.talk[39]).toEqual({ me: true, text: 'last', people: true, acute: true });
    expect(p.lines).toEqual([{ id: 'labc', text: 'a', at: 1, lifted: null }]);
  });
});

describe('content, lines and fitting', () => {
  it('an empty page has no content; any written thing gives it content', () => {
    const empty = newWeekPage('2026-W10');
    expect(pageHasContent(empty)).toBe(false);
    expect(pageHasContent({ ...empty, answers: { ...empty.answers, next: '  ' } })).toBe(false);
    expect(pageHasContent({ ...empty, aiSeenAt: 0 })).toBe(true);
    expect(pageHasContent({ ...empty, back: { m1: { now: 'x', shown: false } } })).toBe(true);
  });
  it('lists only the person\'s words, in the page order', () => {
    const p = {
      ...newWeekPage('2026-W10'),
      lines: [{ id: 'l1', text: ' line ', at: 1, lifted: null }],
      answers: { tried: 'tried', surprised: '', next: 'next' },
      back: { m1: { now: 'now', shown: true } },
      pack: { text: 'pack', moment: null, copiedAt: null },
      talk: [{ me: true, text: 'me' }, { me: false, text: 'ai' }],
      questions: [{ id: 'q', text: 'q?', refs: ['m1'] }],
    };
    expect(pageLines(p).map((l) => `${l.kind}:${l.text}`)).toEqual(['line:line', 'tried:tried', 'next:next', 'now:now', 'pack:pack', 'talk:me']);
  });
  it('drops the oldest turns until the page is at most 262,144 bytes', () => {
    const big = 'ए'.repeat(3000); // 9,000 bytes each
    const p = { ...newWeekPage('2026-W10'), talk: Array.from({ length: 40 }, (_, i) => ({ me: true, text: `${i}${big}` })) };
    const { page, dropped } = fitWeekPage(p);
    expect(dropped).toBe(11);
    expect(page.talk[0]!.text.startsWith('11')).toBe(true);
    expect(new TextEncoder().encode(JSON.stringify(page)).length).toBeLessThanOrEqual(262_144);
    expect(fitWeekPage(newWeekPage('2026-W10')).dropped).toBe(0);
  });
  it('makes line ids of the right form', () => {
    expect(newLineId(1_700_000_000_000, () => 0.999)).toMatch(LINE_ID);
    expect(newLineId(1_700_000_000_000, () => 0).length).toBeLessThanOrEqual(21);
  });
});
