import { describe, expect, it } from 'vitest';
import { classList, codeDigits, invitationChip, inviteList, maskedAddress, memberActBody, memberActs, membersInOrder, proofMinutes, roleChoices } from '../../../../src/modules/Office/units/members';

const varo = { domains: [{ domain: 'varo.edu', subdomains: true }] };

describe('code fields', () => {
  it.each([
    ['12 34-56', '123456'],
    ['1234567', '123456'],
    ['abc', ''],
    ['٣12', '12'],
  ])('%s keeps %s', (typed, kept) => {
    expect(codeDigits(typed)).toBe(kept);
  });

  it('lasts 10 minutes when the answer does not say', () => {
    expect(proofMinutes({})).toBe(10);
    expect(proofMinutes({ minutes: 15 })).toBe(15);
  });

  it('shows a proven address by its domain only', () => {
    expect(maskedAddress('varo.edu')).toBe('•••@varo.edu');
  });
});

describe('a member\'s menu and dialog', () => {
  it.each([
    [{ role: 'faculty', maySet: true }, ['student', 'staff', 'office']],
    [{ role: 'head', maySet: true }, ['student', 'faculty', 'staff', 'office']],
    [{ role: 'staff', maySet: false }, []],
  ])('%o offers %o', (m, roles) => {
    expect(roleChoices(m)).toEqual(roles);
  });

  it('lists working members before the students', () => {
    const r = membersInOrder([
      { id: '1', role: 'student' },
      { id: '2', role: 'head' },
      { id: '3', role: 'staff' },
    ]);
    expect(r.working.map((m) => m.id)).toEqual(['2', '3']);
    expect(r.students.map((m) => m.id)).toEqual(['1']);
  });

  it.each([
    [{ mayPause: true, mayMove: true, mayEnd: true, mayResume: true }, ['pause', 'move', 'end']],
    [{ mayPause: true, mayEnd: true, mayResume: true, state: 'paused' }, ['end', 'resume']],
    [{}, []],
  ])('%o offers %o', (rights, acts) => {
    expect(memberActs({ id: 'm', name: 'Asha', role: 'faculty', ...rights })).toEqual(acts);
  });

  it.each([
    ['pause', { reason: '' }, { key: 'ofc.j.reasonFirst' }],
    ['pause', { reason: ' leave ', until: '2026-09-01' }, { key: 'ofc.e.bad-date' }],
    ['pause', { reason: 'leave', until: '2026-09-10' }, { body: { reason: 'leave', until: '2026-09-10' } }],
    ['move', { reason: 'new school' }, { key: 'ofc.e.bad-move' }],
    ['move', { reason: 'new school', to: 'craft' }, { body: { to: 'craft', reason: 'new school' } }],
    ['end', { reason: 'left' }, { body: { reason: 'left' } }],
    ['resume', { reason: '' }, { body: {} }],
  ] as const)('%s with %o gives %o', (act, f, out) => {
    expect(memberActBody(act, f, '2026-09-01')).toEqual(out);
  });
});

describe('lists', () => {
  it('sends only the unit\'s addresses of a class list, counting the rest as left out', () => {
    const r = classList('a@varo.edu, b@mail.varo.edu; c@gmail.com\n"d@" a@varo.edu', varo);
    expect(r.emails).toEqual(['a@varo.edu', 'b@mail.varo.edu']);
    expect(r.leftOut).toBe(2);
  });

  it('reads an invitation list, skipping lines without an address', () => {
    const r = inviteList('Asha Rao <asha@varo.edu>\nRavi, ravi@varo.edu\nno address here\n');
    expect(r.rows).toEqual([
      { name: 'Asha Rao', email: 'asha@varo.edu' },
      { name: 'Ravi', email: 'ravi@varo.edu' },
    ]);
    expect(r.skipped).toBe(1);
  });

  it.each([
    [{ state: 'open', until: '2026-09-08' }, { key: 'ofc.v.openFor', values: { n: 7 } }],
    [{ state: 'open', until: '2026-08-20' }, { key: 'ofc.v.openFor', values: { n: 0 } }],
    [{ state: 'taken', taken: '2026-08-30' }, { key: 'ofc.v.takenOn', values: { day: '2026-08-30' } }],
    [{ state: 'lapsed' }, { key: 'ofc.st.lapsed' }],
  ])('invitation %o shows %o', (i, chip) => {
    expect(invitationChip(i, '2026-09-01')).toEqual(chip);
  });
});
