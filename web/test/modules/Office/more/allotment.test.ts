import { describe, expect, it } from 'vitest';
import {
  askNewCourses,
  catalogueTabs,
  firstProgramme,
  inviteAction,
  lanesWithoutCoordinator,
  notAllotted,
  readyToInvite,
  sampleStudents,
  semesterRow,
  takeNewCoursesAsk,
  whoTeachesWhat,
} from '../../../../src/modules/Office/more/allotment';
import { evaluate, type Person } from '../../../../src/modules/Office/model';
import { dataOf, off } from '../model/fixture';

const person = (name: string, invite: Person['invite'], unclear = false): Person => ({ id: name, name, unclear, spellings: [], invite });

describe('invitations', () => {
  it.each([
    [person('A', 'none'), false, 'invite'],
    [person('A', 'none'), true, 'invite'],
    [person('A', 'none', true), false, null],
    [person('A', 'invited'), true, 'markJoined'],
    [person('A', 'invited'), false, null],
    [person('A', 'joined'), false, 'unlink'],
    [person('A', 'joined'), true, null],
  ])('%j in the sample %s offers %s', (p, sample, act) => {
    expect(inviteAction(p, sample)).toBe(act);
  });
  it('invites only clear names not invited yet', () => {
    expect(readyToInvite([person('A', 'none'), person('B', 'none', true), person('C', 'invited'), person('D', 'joined')]).map((p) => p.name)).toEqual(['A']);
  });
});

describe('who teaches what', () => {
  const data = dataOf([
    off('o1', 'DE 601', { fac: ['Zoë'], groups: ['B1'], w: 1, we: 3 }),
    off('o2', 'DE 602', { fac: ['Zoë'], groups: ['B2'], w: 2, we: 4 }),
    off('o3', 'DE 603', { fac: [], groups: ['B2'], w: 6, we: 7 }),
    off('o4', 'DE 604', { fac: ['ajay'], hidden: true }),
  ]);
  const model = evaluate(data, []);
  it('lists every person in name order with their codes and flags', () => {
    const rows = whoTeachesWhat(['Zoë', 'ajay', 'Bela'], model, [person('Bela', 'none', true)]);
    expect(rows).toEqual([
      { name: 'ajay', codes: [], twoPlaces: false, unclear: false },
      { name: 'Bela', codes: [], twoPlaces: false, unclear: true },
      { name: 'Zoë', codes: ['DE 601', 'DE 602'], twoPlaces: true, unclear: false },
    ]);
  });
  it('finds the offerings without a teacher', () => {
    expect(notAllotted(model).map((o) => o.id)).toEqual(['o3']);
  });
  it('names the lanes no coordinator drafts', () => {
    const d = dataOf([off('o1', 'DE 601')], { coordinators: [{ name: 'C', group: 'x', groups: ['B1', 'B2'] }] });
    expect(lanesWithoutCoordinator(d)).toEqual(d.lanes.filter((l) => l !== 'B1' && l !== 'B2'));
  });
  it.each([
    [4, '120'],
    [40, '1,200'],
    [4000, '1,20,000'],
  ])('%i lanes make %s sample students', (lanes, text) => {
    expect(sampleStudents(lanes)).toBe(text);
  });
});

describe('the catalogue', () => {
  it.each([
    [{ stated: 24, sum: 22, codes: [] }, true],
    [{ stated: 24, sum: 24, codes: [] }, false],
    [{ stated: null, sum: 22, codes: [] }, false],
    [{ stated: 24, sum: null, codes: [] }, false],
  ])('%j differs: %s', (s, differs) => {
    expect(semesterRow(s).differs).toBe(differs);
  });
  it('shows the first 8 codes, then how many more', () => {
    const r = semesterRow({ stated: null, sum: null, codes: Array.from({ length: 11 }, (_, i) => `C${i}`) });
    expect([r.codes.length, r.more]).toEqual([8, 3]);
  });
  it.each([
    [['mdes-2025', 'bdes-2025'], 'bdes-2025'],
    [['mdes-2025'], 'mdes-2025'],
    [[], ''],
  ])('%j opens at %s', (ids, id) => {
    expect(firstProgramme(ids)).toBe(id);
  });
  it.each([
    [true, true, ['progs', 'courses', 'questions', 'new'], 'new'],
    [true, false, ['progs', 'courses', 'questions', 'new'], 'progs'],
    [false, true, ['progs', 'courses', 'questions'], 'progs'],
  ])('newcourses %s, asked %s', (canNew, asked, tabs, first) => {
    expect(catalogueTabs(canNew, asked)).toEqual({ tabs, first });
  });
  it('hands the New courses ask over once', () => {
    askNewCourses();
    expect([takeNewCoursesAsk(), takeNewCoursesAsk()]).toEqual([true, false]);
  });
});
