import { describe, expect, it } from 'vitest';
import { cellKey, cellWordKey, claimGroup, claimRefusal, firstClaimable, flipOf, matrixChanges, mayAnswer, readMatrix } from '../../../../src/modules/Office/more/roles';

describe('claims', () => {
  it('groups claims and never offers Confirm on the caller’s own', () => {
    const cases: [Record<string, unknown>, string, boolean][] = [
      [{ name: 'Asha', mine: true, state: 'open', can: true }, 'mine', false],
      [{ name: 'Asha', state: 'open', can: true }, 'mine', false],
      [{ name: 'Ravi', state: 'open', can: true }, 'answer', true],
      [{ name: 'Ravi', state: 'open', can: 'A claim to this role is confirmed by the Head.' }, 'answer', false],
      [{ name: 'Ravi', state: 'confirmed', can: true }, 'done', false],
      [{ name: 'Ravi', state: 'open', acting: true, byMe: true }, 'recorded', false],
      [{ name: 'Ravi', state: 'open', acting: true, can: true }, 'answer', true],
      [{ name: 'Ravi', state: 'open', acting: true, can: 'no' }, 'recorded', false],
    ];
    for (const [c, group, answer] of cases) {
      expect(claimGroup(c, 'Asha')).toBe(group);
      expect(mayAnswer(c, 'Asha')).toBe(answer);
    }
  });

  it('checks the claim form in order', () => {
    const claimable = { coord: true as const, head: 'The department has a Head.' };
    expect(claimRefusal({ role: 'head', programme: '', reason: 'x' }, claimable)).toEqual({ text: 'The department has a Head.' });
    expect(claimRefusal({ role: 'office', programme: '', reason: 'x' }, claimable)).toEqual({ key: 'om.cl.askLead' });
    expect(claimRefusal({ role: 'coord', programme: '', reason: '  ' }, claimable)).toEqual({ key: 'om.cl.sayWhy' });
    expect(claimRefusal({ role: 'coord', programme: '', reason: 'I run BDes' }, claimable)).toEqual({ key: 'om.cl.pickProgramme' });
    expect(claimRefusal({ role: 'coord', programme: 'BDes', reason: 'I run BDes' }, claimable)).toBeNull();
    expect(firstClaimable({ office: true, head: true })).toBe('office');
    expect(firstClaimable({})).toBe('coord');
  });
});

describe('the permission matrix', () => {
  const raw = {
    roles: ['head', 'coord'],
    caps: ['send', 'publish'],
    cells: {
      head: { send: { v: 0, base: 0, flip: 'The Head always publishes.' }, publish: { v: 1, base: 1, flip: 'The Head always publishes.' } },
      coord: { send: { v: 0, base: 1, changed: { on: false, by: 'Asha', at: '2026-08-10 10:00:00' } }, publish: { v: 'deleg', base: 'deleg' } },
    },
  };
  it('reads cells, their words and what was changed', () => {
    const m = readMatrix(raw);
    expect(m.cells.coord!.send!.changed).toEqual({ on: false, by: 'Asha', at: '2026-08-10 10:00:00' });
    expect(matrixChanges(m)).toEqual([{ cap: 'send', role: 'coord', on: false, by: 'Asha', at: '2026-08-10 10:00:00' }]);
    expect([1, 0, 'own', 'deleg', 'nohead'].map(cellKey)).toEqual(['om.mx.yes', 'om.mx.no', 'om.mx.own', 'om.mx.deleg', 'om.mx.nohead']);
    expect(cellWordKey(0)).toBe('om.mx.noWord');
  });
  it('flips a cell only where its flip sentence allows', () => {
    const m = readMatrix(raw);
    expect(flipOf(m.cells.coord!.send!)).toEqual({ on: true, refusal: null });
    expect(flipOf(m.cells.coord!.publish!)).toEqual({ on: false, refusal: null });
    expect(flipOf(m.cells.head!.publish!)).toEqual({ on: false, refusal: 'The Head always publishes.' });
  });
  it('reads a missing matrix as empty', () => {
    expect(readMatrix(undefined)).toEqual({ roles: [], caps: [], cells: {} });
  });
});
