import { describe, expect, it } from 'vitest';
import { batchOrder, checkCount, examWords, juryStart, kindKey, newCourseMark, readExams } from '../../../../src/modules/Office/more/exams';

const wk = (n: number) => `Week ${n}`;

describe('new-course marks', () => {
  it('marks only courses still waiting or refused', () => {
    const approvals = [
      { off: 'o1', state: 'waiting' },
      { off: 'o2', state: 'returned' },
      { off: 'o3', state: 'not_approved' },
      { off: 'o4', state: 'approved' },
    ];
    expect(['o1', 'o2', 'o3', 'o4', 'o5'].map((o) => newCourseMark(approvals, o))).toEqual([
      { key: 'om.nc.awaiting', bad: false },
      { key: 'om.nc.awaiting', bad: false },
      { key: 'om.nc.notApproved', bad: true },
      null,
      null,
    ]);
  });
});

describe('the exam panel', () => {
  const answer = readExams({
    may: true,
    endsem: { start: '2026-11-16', end: '2026-11-27' },
    weeks: [{ n: 15, start: '2026-11-09' }, { n: 16, start: '2026-11-16', inTerm: false }],
    checks: { unset: 2, items: [{ kind: 'teacher', week: 6, who: 'Teacher One', codes: ['DE 601', 'DE 611'] }] },
    exams: [
      { off: 'o9', code: 'DE 900', title: 'Thesis', groups: ['MDes 2'], w: 1, we: 14, kind: 'jury', week: 16 },
      { off: 'o1', code: 'DE 601', title: 'Form', groups: ['BDes 1', 'BDes 3'], w: 1, we: 3, kind: null },
      { off: 'o3', code: 'DE 611', title: 'Material', groups: ['BDes 3'], w: null, we: null, kind: 'endsem', may: false },
    ],
  });
  it('counts the unset courses as one more check', () => {
    expect(checkCount(answer)).toBe(2);
    expect(checkCount({ ...answer, checks: { unset: 0, items: [] } })).toBe(0);
  });
  it('words each check kind with the unit’s week word', () => {
    const cases: [Record<string, unknown>, string, Record<string, unknown>][] = [
      [{ kind: 'batch', week: 4, group: 'BDes 3', codes: ['A', 'B'] }, 'om.ex.batch', { week: 'Week 4', batch: 'BDes 3', codes: 'A, B' }],
      [{ kind: 'teacher', week: 6, who: 'T', codes: ['A'] }, 'om.ex.teacher', { week: 'Week 6', who: 'T', codes: 'A' }],
      [{ kind: 'pool', week: 7, n: 5, of: 4, codes: ['A'] }, 'om.ex.pool', { week: 'Week 7', n: 5, of: 4, codes: 'A' }],
      [{ kind: 'endsem', week: 16, from: 'a', to: 'b', codes: ['A'] }, 'om.ex.endsem', { week: 'Week 16', from: 'a', to: 'b', codes: 'A' }],
    ];
    for (const [item, key, vars] of cases) expect(examWords(item, wk)).toEqual({ key, vars });
  });
  it('lists the board’s lanes first, then other batches named first by an exam', () => {
    expect(batchOrder(['BDes 3', 'BDes 1', 'BDes 5'], answer.exams)).toEqual(['BDes 3', 'BDes 1', 'MDes 2']);
  });
  it('starts a jury at its week, else the last week, else week 1', () => {
    const [thesis, form, material] = answer.exams;
    expect(juryStart(thesis!)).toBe(16);
    expect(juryStart(form!)).toBe(3);
    expect(juryStart(material!)).toBe(1);
    expect(material!.may).toBe(false);
    expect(answer.weeks[1]!.inTerm).toBe(false);
    expect(kindKey(thesis!)).toEqual({ key: 'om.ex.kindJury', vars: { w: 16 } });
    expect(kindKey(form!).key).toBe('om.ex.kindUnset');
  });
});
