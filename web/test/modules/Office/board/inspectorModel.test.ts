import { describe, expect, it } from 'vitest';
import {
  creditText,
  draftOpsFor,
  exampleCommands,
  markRefusal,
  proposalFocus,
  ROLL_START,
  rollReducer,
  rollUndo,
  spanOf,
  studioWeeks,
  weekStarts,
} from '../../../../src/modules/Office/board/inspectorModel';
import { off } from '../model/fixture';

const weekly = (id: string, code: string) => off(id, code, { block: 'weekly_recurring', w: null, we: null });

describe("the inspector's rules", () => {
  it.each([
    ['placed over weeks 3 to 5', off('a', 'A', { w: 3, we: 5 }), 3],
    ['not placed, asking for two weeks', off('a', 'A', { w: null, we: null, len: 2 }), 2],
    ['not placed, asking for nothing', off('a', 'A', { w: null, we: null }), 1],
  ])('a block %s runs %i weeks', (_, o, n) => expect(spanOf(o)).toBe(n));

  it.each([
    [2, 5, [1, 2, 3, 4]],
    [5, 5, [1]],
    [6, 5, []],
  ])('a %i-week block in a %i-week term starts in %j', (len, last, starts) => expect(weekStarts(len, last)).toEqual(starts));

  it("fills a teacher's weeks from placed studios only", () => {
    expect(studioWeeks([off('a', 'A', { w: 2, we: 3 }), off('b', 'B', { w: 3, we: 3 }), weekly('c', 'C'), off('d', 'D', { w: null, we: null })])).toEqual([2, 3, 3]);
  });

  it('lists the draft changes naming a course, from the draft in front', () => {
    const A = [{ t: 'move', off: 'a', w: 2, we: 3 }, { t: 'move', off: 'b', w: 1, we: 1 }];
    const B = [{ t: 'exch', a: 'c', b: 'a' }];
    expect(draftOpsFor({ A, B }, 'A', 'a')).toEqual([A[0]]);
    expect(draftOpsFor({ A, B }, 'B', 'a')).toEqual(B);
    expect(draftOpsFor({ A, B: null }, 'B', 'a')).toEqual([]);
  });

  it.each([
    [{ t: 'move', off: 'a' }, 'a'],
    [{ t: 'merge', keep: 'k', drop: ['d'] }, 'k'],
    [{ t: 'exch', a: 'x', b: 'y' }, 'x'],
    [{ t: 'swapx', ra: 'r', rb: 's' }, 'r'],
    [{ t: 'note' }, ''],
  ])('a proposal %j is about %s', (op, id) => expect(proposalFocus(op)).toBe(id));

  it("words credits with the bulletin and note, or says they are not in the bulletins", () => {
    expect(creditText(off('a', 'A', { credit: { C: 4, ltstc: '1-0-3-0', from: 'B.Des', note: 'shared' } }))).toMatch(/^4 .* shared$/);
    expect(creditText(off('a', 'A', { credit: { C: 2 } }))).toBe('2');
    expect(creditText(off('a', 'A', { credit: null }))).not.toMatch(/^\d/);
  });

  it("offers commands with the board's own codes and names", () => {
    const board = { offs: [weekly('w', 'W1'), off('a', 'DS101')], last: 12, names: ['Asha Rao', 'Ravi K'], loads: false };
    expect(exampleCommands(board)).toEqual(['move DS101 to week 7', 'who is free in week 6 afternoons', 'swap Asha Rao and Ravi K in week 5', 'clashes', 'week 6']);
    expect(exampleCommands({ ...board, loads: true })).toContain('show Ravi K');
    expect(exampleCommands({ offs: [], last: 3, names: ['Asha Rao'], loads: true })).toEqual(['who is free in week 3 afternoons', 'show Asha Rao', 'clashes', 'week 3']);
  });

  const refused = 'not your unit';
  it.each([
    ['a request, allowed', { kind: 'request' }, 'ttc', true, null],
    ['a request, refused', { kind: 'request' }, 'ttc', refused, { why: 'gate', gate: refused }],
    ['done already', { kind: 'request', done: true }, 'head', true, { why: 'done' }],
    ['a note to the Head, read by the Head', { kind: 'note', to: 'head' }, 'head', refused, null],
    ['a note to someone else, read by the Head', { kind: 'note', to: 'ttc' }, 'head', refused, { why: 'notYours' }],
    ['a note to the office, read by one refused', { kind: 'note', to: 'office' }, 'ttc', refused, { why: 'gate', gate: refused }],
    ['a note to someone else, read by one allowed', { kind: 'note', to: 'ttc' }, 'ttc', true, { why: 'notYours' }],
  ] as const)('marking %s done', (_, item, role, asks, out) => expect(markRefusal(item, role, asks)).toEqual(out));
});

describe("the next term's start", () => {
  it('reads the dry run, starts, and may start again after a failure', () => {
    let s = rollReducer(ROLL_START, { kind: 'dry', answer: { term: { name: 'Odd 2026' }, weeks: [] } });
    expect(s).toMatchObject({ dry: { term: { name: 'Odd 2026' } }, busy: false, err: null });
    s = rollReducer(s, { kind: 'starting' });
    expect(s.busy).toBe(true);
    s = rollReducer(s, { kind: 'failed', err: 'refused' });
    expect(s).toMatchObject({ busy: false, err: 'refused', dry: { term: { name: 'Odd 2026' } } });
  });

  it.each([
    [{ undo: 7 }, '7'],
    [{ undo: 'u' }, 'u'],
    [{ undo: undefined }, null],
    [{}, null],
  ])('the undo of %j is %s', (a, id) => expect(rollUndo(a)).toBe(id));
});
