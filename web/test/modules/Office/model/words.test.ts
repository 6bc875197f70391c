import { describe, expect, it } from 'vitest';
import { evaluate } from '../../../../src/modules/Office/model/board';
import { readCommand, nameMentions } from '../../../../src/modules/Office/model/command';
import { normPack } from '../../../../src/modules/Office/model/model';
import { addressOf, officeWords, publishWindowWords, shortName } from '../../../../src/modules/Office/model/words';
import { dataOf, off } from './fixture';

const pack = (week = 'Week') => normPack({ short: 'Tav', words: { week, head: 'Dean', prog: { BDes: 'B.Des.' }, disc: { AN: 'Animation Design' } } });
const data = dataOf([
  off('o1', 'DE 611', { fac: ['Prof. Asha Rao'], w: 1, we: 3 }),
  off('o2', 'DE 612', { fac: ['Asha Menon'], groups: ['B2'], w: 4, we: 5 }),
  off('o3', 'DE 620', { fac: ['Ravi Kumar'], groups: ['B2'], block: 'weekly_recurring', slot: 'Wed 14:00-15:00', w: null, we: null }),
]);
const model = evaluate(data, []);

describe('officeWords', () => {
  it.each([
    ['W', 3, 5, 'W3–5'],
    ['Week', 3, 5, 'Weeks 3–5'],
    ['Week', 4, 4, 'Week 4'],
    ['Week', null, 4, 'not placed yet'],
  ] as const)('week word %s reads %s to %s as %s', (word, a, b, want) => {
    expect(officeWords(pack(word), data).wks(a, b)).toBe(want);
  });

  it.each([
    [[], ''],
    [['A'], 'A'],
    [['A', 'B'], 'A and B'],
    [['A', 'B', 'C'], 'A, B and C'],
  ])('joins %j as %s', (xs, want) => {
    expect(officeWords(pack(), data).and(xs)).toBe(want);
  });

  it('labels batches in the unit\u2019s words', () => {
    const w = officeWords(pack(), data);
    expect(w.g('BDes 3rd Sem', true)).toBe('B.Des. 3rd Semester');
    expect(w.g('MDes 1st Year AN', true)).toBe('MDes 1st Year AN · Animation Design');
    expect(w.g('ALL')).toBe('All');
    expect(w.g('XYZ')).toBe('XYZ');
  });

  it('words a teacher clash and a change', () => {
    const w = officeWords(pack(), data);
    const m = evaluate(data, [{ t: 'move', off: 'o2', w: 2, we: 3 }, { t: 'swap', from: 'Asha Menon', to: 'Prof. Asha Rao', off: 'o2' }]);
    expect(m.clashes.map((c) => w.clash(c))).toEqual(['DE 611 and DE 612 at the same time: Prof. Asha Rao teaches both']);
    expect(w.opLabel({ t: 'move', off: 'o2', w: 6, we: 7 }, m)).toBe('DE 612 to Weeks 6–7');
    expect(w.opWords({ t: 'move', off: 'o2', w: 6, we: 7 }, m)).toBe('DE 612 Title DE 612: Weeks 4–5 → Weeks 6–7');
  });

  it('a refusal is worded with the unit\u2019s Head word and full batch labels', () => {
    const w = officeWords(pack(), data);
    expect(w.gate(true)).toBe('');
    expect(w.gate({ why: 'tt.why.notYourLane', vars: { lane: 'BDes 3rd Sem' } })).toBe('B.Des. 3rd Semester is not yours to change: ask the office.');
    expect(w.gate({ why: 'tt.why.turnedOff', vars: { cap: 'tt.cap.send', role: 'coord', by: 'X', at: '2026-08-01 10:00:00' } })).toBe(
      'The Dean turned “Send the draft to the Dean” off for programme coordinators on 1 Aug. Ask the Dean if you need it.',
    );
  });

  it.each([
    ['Prof. Asha Rao', false, 'Hello Prof. Asha Rao,'],
    ['dr Ravi Kumar', false, 'Hello dr Ravi Kumar,'],
    ['Asha Menon', false, 'Hello Asha,'],
    ['BDes 3rd Sem', true, 'Hello students of B.Des. 3rd Semester,'],
  ])('a notice to %s greets as it should', (target, group, greeting) => {
    const w = officeWords(pack(), data);
    const line = { kind: 'room' as const, off: 'o1', code: 'DE 611', title: 'Form', reason: 'room', people: [], groups: [], from: ['R1'], to: ['R2'] };
    const text = w.note(target, [line], group);
    expect(text.split('\n')[0]).toBe(greeting);
    expect(text).toContain('• DE 611 Form room: R1 → R2. Reason: Room.');
    expect(text).toContain('— Tav Office, for the Dean');
  });

  it.each([
    ['Prof. Asha Rao', 'Rao'],
    ['A. Kumar', 'Kumar'],
    ['Asha Menon', 'Asha'],
  ])('short name of %s is %s', (name, want) => {
    expect(shortName(name)).toBe(want);
  });

  it('addresses by first name unless an honorific leads', () => {
    expect(addressOf('Mrs Lata Iyer')).toBe('Mrs Lata Iyer');
    expect(addressOf('Lata Iyer')).toBe('Lata');
  });

  it('the publish confirmation promises the window the machine has', () => {
    expect(publishWindowWords(false)).toContain('7 seconds');
    expect(publishWindowWords(true)).toContain('10 minutes');
  });
});

describe('readCommand', () => {
  const read = (text: string, loads = false) => readCommand(text, data, model, loads);

  it.each([
    ['move DE 611 to week 7', { kind: 'propose', op: { t: 'move', off: 'o1', w: 7, we: 9 } }],
    ['move DE 611 to week 40', { kind: 'pastEnd', off: 'o1', wk: 40 }],
    ['shift de611', { kind: 'pickWeek', off: 'o1' }],
    ['move DE 620 to w3', { kind: 'notStudio', code: 'DE 620', weekly: true }],
    ['find a week for DE 612', { kind: 'findWeek', off: 'o2' }],
    ['de 612', { kind: 'open', off: 'o2' }],
    ['clashes', { kind: 'clashes', wk: null }],
    ['swap Ravi', { kind: 'swapWhom' }],
    ['is ravi kumar free in week 2', { kind: 'freePerson', name: 'Ravi Kumar', wk: 2, busy: false }],
    ['who is free', { kind: 'freeWhich' }],
    ['ravi kumar load', { kind: 'loadsRefused', name: 'Ravi Kumar' }],
    ['ravi kumar', { kind: 'teaches', name: 'Ravi Kumar' }],
    ['week 4', { kind: 'week', wk: 4 }],
    ['hello there friend, how are you', { kind: 'unknown' }],
  ])('%s', (text, want) => {
    expect(read(text)).toMatchObject(want);
  });

  it('with loads allowed a person answers their load', () => {
    expect(read('ravi kumar load', true)).toEqual({ kind: 'load', name: 'Ravi Kumar' });
  });

  it('who is free in week 2 in the afternoons leaves out the weekly class teacher', () => {
    expect(read('who is free in week 2 afternoons')).toEqual({ kind: 'free', wk: 2, part: 'afternoons', people: ['Asha Menon'] });
  });

  it('a first name two people share asks which one', () => {
    const two = dataOf([off('o1', 'DE 611', { fac: ['Asha Rao'] }), off('o2', 'DE 612', { fac: ['Asha Menon'], groups: ['B2'] })]);
    expect(readCommand('show asha', two, evaluate(two, []), false)).toEqual({
      kind: 'which',
      typed: 'asha',
      alts: ['Asha Rao', 'Asha Menon'],
      asks: ['show asha rao', 'show asha menon'],
    });
  });
});

describe('nameMentions', () => {
  it('a full name hides its own first name; a shared first name offers everyone', () => {
    const names = ['Asha Rao', 'Asha Menon', 'Ravi'];
    expect(nameMentions('asha rao and ravi', names).map((m) => [m.name, m.alts])).toEqual([
      ['Asha Rao', []],
      ['Ravi', []],
    ]);
    expect(nameMentions("asha's week", names).map((m) => [m.name, m.alts])).toEqual([['Asha Rao', ['Asha Rao', 'Asha Menon']]]);
  });
});
