import { describe, expect, it } from 'vitest';
import { actionsOf, firstTerm, ledeOf, liveReceipts, readMine, tagOf, termsOffered, toggledAway } from '../../../../src/modules/Office/more/myCourses';
import { delegationKey, defaultDates } from '../../../../src/modules/Office/more/delegation';

const course = (state: string, extra: Record<string, unknown> = {}) => readMine({ courses: [{ id: 'o1', code: 'DE 601', state, weeks: [1, 2, 3], ...extra }] }).courses[0]!;

describe('my courses', () => {
  it('offers confirm and ask while open, and nothing to confirm when away', () => {
    expect(actionsOf(course('confirm'), false)).toEqual(['confirm', 'ask']);
    expect(actionsOf(course('answered'), false)).toEqual(['confirm', 'ask']);
    expect(actionsOf(course('confirm'), true)).toEqual([]);
    expect(actionsOf(course('confirmed'), false)).toEqual(['ask']);
    expect(actionsOf(course('asked', { ask: { id: 4 } }), false)).toEqual(['withdraw']);
    expect(actionsOf(course('away', { awayWeeks: [2] }), false)).toEqual([]);
    expect(tagOf(course('away', { awayWeeks: [2] }), false)).toEqual({ key: 'om.my.tag.away', vars: { w: '2' } });
    expect(tagOf(course('confirm'), true).key).toBe('om.my.tag.writing');
    expect(tagOf(course('asked'), true).key).toBe('om.my.tag.asked');
  });

  it('writes the lede from the states and the earliest due date', () => {
    const mine = (states: [string, string][]) => readMine({ courses: states.map(([state, due], i) => ({ id: `o${i}`, state, due })) }).courses;
    expect(ledeOf(mine([['notyet', '']]))).toEqual({ key: 'om.my.ledeNotAsked', vars: {} });
    expect(ledeOf(mine([['confirm', '2026-08-30'], ['answered', '2026-08-25'], ['confirmed', '']]))).toEqual({
      key: 'om.my.ledeDue',
      vars: { n: 2, all: 3, date: '2026-08-25' },
    });
    expect(ledeOf(mine([['confirm', '']])).key).toBe('om.my.ledeOpen');
    expect(ledeOf(mine([['confirmed', ''], ['confirmed', '']])).key).toBe('om.my.ledeAll');
    expect(ledeOf(mine([['confirmed', ''], ['asked', '']])).key).toBe('om.my.lede');
  });

  it('offers only terms that have not ended, three at most, and starts on one with an ask', () => {
    const terms = [
      { key: 'spring', start: '2026-01-05', end: '2026-05-01' },
      { key: 'autumn', start: '2026-08-03', end: '2026-11-13' },
      { key: 'old', start: '2025-08-03', end: '2026-12-01', history: true },
      { key: 'next', start: '2027-01-04', end: '' },
    ];
    expect(termsOffered(terms, '2026-08-20').map((t) => t.key)).toEqual(['autumn', 'next']);
    const m = (state: string) => readMine({ courses: [{ id: 'o', state }] });
    expect(firstTerm([{ key: 'a', mine: m('notyet') }, { key: 'b', mine: m('confirm') }], 'x')).toBe('b');
    expect(firstTerm([{ key: 'a', mine: readMine({}) }, { key: 'b', mine: m('notyet') }], 'x')).toBe('b');
    expect(firstTerm([{ key: 'a', mine: null }], 'x')).toBe('x');
  });

  it('drops a receipt when its window ends and wakes just after it', () => {
    const all = { a: { text: 'A', undo: '1', until: 1000 }, b: { text: 'B', undo: '2', until: 5000 } };
    expect(liveReceipts(all, 0).wakeIn).toBe(1030);
    expect(Object.keys(liveReceipts(all, 1000).live)).toEqual(['b']);
    expect(liveReceipts(all, 4990).wakeIn).toBe(50);
    expect(liveReceipts({}, 0).wakeIn).toBeNull();
    expect(toggledAway([5, 2], 3)).toEqual([2, 3, 5]);
    expect(toggledAway([2, 3], 3)).toEqual([2]);
  });
});

describe('delegation words', () => {
  const d = (to: string) => ({ to, from: '2026-08-20', until: '2026-08-27' });
  it('promises publishing only where the table or the server allows it', () => {
    expect(delegationKey(d('lead'), { role: 'head', can: {} })).toBe('om.dg.mayPublish');
    expect(delegationKey(d('office'), { role: 'head', can: { publish: true } })).toBe('om.dg.needsSite');
    expect(delegationKey(d('office'), { role: 'office', can: {} })).toBe('om.dg.siteRefuses');
    expect(delegationKey(d('office'), { role: 'office', can: { publish: true } })).toBe('om.dg.mayPublish');
  });
  it('ends seven days after the server’s today by default', () => {
    expect(defaultDates('2026-12-28')).toEqual({ from: '2026-12-28', until: '2027-01-04' });
  });
});
