import { afterEach, describe, expect, it, vi } from 'vitest';
import { askBus, findOffering, forgetWrenna, readState, readWaysOut, staleBoard, usable } from '../../../../src/modules/Office/more/wrenna';

const offs = [
  { id: 'o1', code: 'AB 123' },
  { id: 'o2', code: 'DE 601' },
  { id: 'o3', code: 'X1' },
  { id: 'o4', code: 'DE 602', hidden: true },
  { id: 'o5', code: 'DE601A' },
];

describe('finding an offering in typed words', () => {
  const cases: [string, string | null][] = [
    ['move ab123 to week 4', 'o1'],
    ['AB 123 please', 'o1'],
    ['AB 1234 please', null],
    ['de 601 and ab 123', 'o2'],
    ['ab 123 and de 601', 'o1'],
    ['x1 clashes', null],
    ['DE 602 is hidden', null],
    ['XDE601 no', null],
    ['(de601)', 'o2'],
    ['de601a first', 'o2'],
    ['', null],
  ];
  it.each(cases)('%s', (text, want) => {
    expect(findOffering(text, offs)).toBe(want);
  });
  it('prefers the offering met first when two match at the same place', () => {
    expect(findOffering('DE 601', [{ id: 'a', code: 'de-601' }, { id: 'b', code: 'DE 601' }])).toBe('a');
  });
});

describe('the assistant state and the ask bus', () => {
  afterEach(() => forgetWrenna());
  it('is usable only when on, ready and allowed', () => {
    expect(usable(readState({ on: true, model: 'ready', may: true }))).toBe(true);
    expect(usable(readState({ on: true, model: 'no-model', may: true }))).toBe(false);
    expect(usable(readState({ on: false, model: 'ready', may: true }))).toBe(false);
    expect(usable(null)).toBe(false);
    expect(readState({ switch: 'Only the Head.' })?.switch).toBe('Only the Head.');
  });
  it('hands a pending ask only to the panel of that offering, once', () => {
    const heard = vi.fn();
    const un = askBus.sub(heard);
    askBus.ask('o2');
    expect(heard).toHaveBeenCalledTimes(1);
    expect(askBus.take('o1')).toBe(false);
    expect(askBus.take('o2')).toBe(true);
    expect(askBus.take('o2')).toBe(false);
    askBus.ask('o3');
    forgetWrenna();
    expect(askBus.take('o3')).toBe(false);
    un();
  });
});

describe('ways-out answers', () => {
  it('reads cards, keeps only known reasons and spots a stale board', () => {
    const a = readWaysOut({
      ai: false,
      why: 'off',
      cards: [
        { id: 7, op: { t: 'move', off: 'o2', w: 8, we: 10 }, check: { clears: 2, hol: ['Harvest Day'] }, against: [{ ask: 3, code: 'DE 602', weeks: [[5, 6]] }], source: 'board' },
        { id: 8, source: 'wrenna' },
      ],
    });
    expect(a.cards).toHaveLength(1);
    expect(a.cards[0]).toMatchObject({ id: '7', clears: 2, hol: ['Harvest Day'], against: [{ ask: '3', code: 'DE 602', weeks: [[5, 6]] }], wrenna: false });
    expect(readWaysOut({ why: 'sunspots' }).why).toBe('');
    expect(staleBoard(new Error('The Board Changed since then'))).toBe(true);
    expect(staleBoard(new Error('Forbidden'))).toBe(false);
  });
});
