import { describe, expect, it } from 'vitest';
import { agendaItems, firstTab, meetingIdOf, meetingOrder, minutesTag, moves, paperSize, pathSteps, perms, sendBlock, todoKey, todoOrder } from '../../../../src/modules/Office/meetings/rules';

const TODAY = '2026-08-20';

describe('meeting order', () => {
  it.each([
    ['a past confirmed meeting sorts after a coming one', [{ id: 'p', day: '2026-08-01', stage: 'confirmed' }, { id: 'c', day: '2026-09-01', stage: 'agenda-sent' }], ['c', 'p']],
    ['two past meetings show the latest first', [{ id: 'a', day: '2026-07-01', stage: 'minutes-drafting' }, { id: 'b', day: '2026-08-10', stage: 'out-for-corrections' }], ['b', 'a']],
    ['coming meetings by day ascending, today counts as coming', [{ id: 'late', day: '2026-10-01', stage: 'items-open' }, { id: 'now', day: TODAY, stage: 'today' }, { id: 'soon', day: '2026-09-01', stage: 'items-open' }], ['now', 'soon', 'late']],
    ['cancelled last even when coming', [{ id: 'x', day: '2026-09-01', stage: 'cancelled' }, { id: 'y', day: '2026-06-01', stage: 'minutes-drafting' }], ['y', 'x']],
  ])('%s', (_, ms, ids) => {
    expect(meetingOrder(ms, TODAY).map((m) => m.id)).toEqual(ids);
  });
});

describe('to-do order', () => {
  it('puts work first, then by date as text', () => {
    const lines = [
      { kind: 'today', date: '2026-08-19' },
      { kind: 'agenda-due', date: '2026-08-25' },
      { kind: 'items', date: '2026-08-18' },
      { kind: 'action', date: '2026-08-21' },
      { kind: 'minutes-check', date: '2026-08-22' },
    ];
    expect(todoOrder(lines).map((l) => l.kind)).toEqual(['action', 'minutes-check', 'agenda-due', 'items', 'today']);
  });
  it.each([
    [{ kind: 'agenda-due', late: true }, 'tt.m.l.agendaLate'],
    [{ kind: 'agenda-due' }, 'tt.m.l.agendaDue'],
    [{ kind: 'minutes-check', n: 0 }, 'tt.m.l.checkNone'],
    [{ kind: 'minutes-check', n: 2 }, 'tt.m.l.check'],
    [{ kind: 'action', pastDue: true }, 'tt.m.l.actionPast'],
    [{ kind: 'action' }, 'tt.m.l.action'],
  ])('words of %j', (l, key) => expect(todoKey(l)).toBe(key));
});

const items = [
  { id: 1, title: 'Minutes of DFM 11', kelm: true, kind: 'confirm', state: 'agenda', ord: 1 },
  { id: 2, title: 'Open actions', kelm: true, kind: 'actions', state: 'agenda', ord: 2 },
  { id: 5, title: 'Studio hours', kind: 'decision', state: 'agenda', ord: 4 },
  { id: 4, title: 'Field trip', kind: 'discussion', state: 'agenda', ord: 3 },
  { id: 6, title: 'A proposal', kind: 'discussion', state: 'proposed', ord: 5 },
  { id: 7, title: 'Kept one', kind: 'discussion', state: 'kept', ord: 6 },
  { id: 8, title: 'Gone', kind: 'discussion', state: 'withdrawn', ord: 7 },
];

describe('agenda', () => {
  it('numbers agenda items from 1 by their order and leaves out proposals', () => {
    expect(agendaItems(items).map((i) => [i.n, i.id])).toEqual([[1, 1], [2, 2], [3, 4], [4, 5]]);
  });
  it('system items never move; the item right after them cannot go up; the last cannot go down', () => {
    const a = agendaItems(items);
    expect(a.map((_, i) => moves(a, i))).toEqual([null, null, { up: false, down: true }, { up: true, down: false }]);
  });
  it.each([
    ['items still open', { itemsOpen: true, clock: { cutoff: '2026-08-24' }, items }, 'tt.m.a.sendAfter'],
    ['two proposals unanswered', { itemsOpen: false, items: [...items, { id: 9, state: 'proposed' }] }, 'tt.m.a.answerFirst'],
    ['one proposal unanswered', { itemsOpen: false, items }, 'tt.m.a.answerFirst1'],
    ['the day has passed', { itemsOpen: false, meeting: { day: '2026-08-19' }, items: [] }, 'tt.m.a.dayPassed'],
    ['open items come first even with proposals after the day', { itemsOpen: true, meeting: { day: '2026-08-19' }, items }, 'tt.m.a.sendAfter'],
  ])('the send reason: %s', (_, a, key) => expect(sendBlock(a, TODAY)?.key).toBe(key));
  it('may send when nothing holds', () => expect(sendBlock({ itemsOpen: false, meeting: { day: '2026-09-01' }, items: [] }, TODAY)).toBeNull());
});

describe('paper sizes', () => {
  it.each([
    [1_048_576, '1.0 MB'],
    [100, '1 KB'],
    [0, '1 KB'],
    [1_048_575, '1024 KB'],
    [5_400_000, '5.1 MB'],
  ])('%d bytes is %s', (n, s) => expect(paperSize(n)).toBe(s));
});

describe('meeting ids', () => {
  it.each([
    ['12', '12'],
    ['12a', null],
    ['', null],
    [undefined, null],
  ])('%j opens %j', (id, out) => expect(meetingIdOf(id)).toBe(out));
});

const meeting = (m: Record<string, unknown>, role: Record<string, unknown> = {}, extra: Record<string, unknown> = {}) => ({ meeting: { state: 'planned', day: '2026-09-01', minutes: 'none', ...m }, role, ...extra });

describe('permissions', () => {
  it.each([
    ['a member proposes while items are open', meeting({}, {}, { itemsOpen: true }), TODAY, { propose: true, place: false, order: false, change: false }],
    ['a member may not propose once items close', meeting({}, {}, { itemsOpen: false }), TODAY, { propose: false }],
    ['the secretary orders and proposes after items close', meeting({}, { secretary: true }, { itemsOpen: false }), TODAY, { propose: true, order: true, place: false, change: true }],
    ['nothing is proposed once the agenda went', meeting({ agendaAt: 1 }, { chair: true }, { itemsOpen: true }), TODAY, { propose: false, place: false, order: false }],
    ['notes and held from the day', meeting({ day: TODAY }, { chair: true }), TODAY, { notes: true, held: true, captions: true }],
    ['no notes before the day', meeting({}, { chair: true }), TODAY, { notes: false, held: false, captions: false }],
    ['draft once held', meeting({ state: 'held', day: '2026-08-10', minutes: 'draft' }, { secretary: true }), TODAY, { draft: true, check: true, out: false, notes: true }],
    ['the chair sends out a draft', meeting({ state: 'held', day: '2026-08-10', minutes: 'draft' }, { chair: true }), TODAY, { out: true }],
    ['members correct up to and including fixUntil', meeting({ state: 'held', minutes: 'out', fixUntil: TODAY }), TODAY, { correct: true, answer: false, notes: false }],
    ['the chair answers only after fixUntil', meeting({ state: 'held', minutes: 'out', fixUntil: TODAY }, { chair: true }), TODAY, { correct: true, answer: false }],
    ['the day after fixUntil', meeting({ state: 'held', minutes: 'out', fixUntil: '2026-08-19' }, { chair: true }), TODAY, { correct: false, answer: true }],
    ['versions once confirmed', meeting({ state: 'held', minutes: 'confirmed' }, { chair: true }), TODAY, { version: true, notes: false }],
  ])('%s', (_, a, today, want) => expect(perms(a, today)).toMatchObject(want));
});

describe('page parts', () => {
  it('marks steps done before the current one, the sent step only when the agenda went', () => {
    expect(pathSteps('today', false).map((s) => (s.now ? 'now' : s.done ? 'done' : '-'))).toEqual(['done', 'done', '-', 'now', '-', '-', '-', '-']);
    expect(pathSteps('today', true)[2]!.done).toBe(true);
    expect(pathSteps('cancelled', true).some((s) => s.done || s.now)).toBe(false);
  });
  it.each([
    [meeting({ state: 'held' }), 'after'],
    [meeting({ minutes: 'draft' }), 'after'],
    [meeting({ day: TODAY }), 'during'],
    [meeting({}), 'before'],
  ])('first tab of %j is %s', (a, tab) => expect(firstTab(a, TODAY)).toBe(tab));
  it.each([
    [{ meeting: { minutes: 'draft' }, minutes: { state: 'draft', aiToCheck: 1 } }, 'tt.m.toCheck'],
    [{ meeting: { minutes: 'draft' }, minutes: { state: 'draft', aiToCheck: 0 } }, 'tt.m.ready'],
    [{ meeting: { minutes: 'out', fixUntil: TODAY }, minutes: { state: 'out' } }, 'tt.m.st.out'],
    [{ meeting: { minutes: 'out', fixUntil: '2026-08-19' }, minutes: { state: 'out' } }, 'tt.m.st.closed'],
    [{ meeting: { minutes: 'confirmed' }, minutes: { state: 'confirmed' } }, 'tt.m.st.record'],
  ])('minutes tag of %j', (a, key) => expect(minutesTag(a, TODAY).key).toBe(key));
});
