import { describe, expect, it } from 'vitest';
import {
  addJury,
  addRound,
  allRoundLines,
  batchesWithout,
  boxDisabled,
  canAddJury,
  canAddRound,
  chosenBatch,
  currentTerm,
  dayCount,
  groupProblems,
  groupValid,
  monthName,
  openAtFirst,
  panelsSummary,
  peopleShown,
  removeRound,
  roundRows,
  roundsBody,
  roundsSavable,
  rowTag,
  spreadRanges,
  takeHandOver,
  handOver,
  weekOf,
  weekRuns,
  weeksWords,
  type RoundRow,
} from '../../../../src/modules/Office/batch/rules';

const review = (n: number, starts = '', ends = ''): RoundRow => ({ kind: 'review', n, starts, ends });
const jury = (starts = '', ends = ''): RoundRow => ({ kind: 'jury', n: 1, starts, ends });

describe('weeks in words', () => {
  it.each([
    [[5], { key: 'tt.b.week1', vars: { w: 5 } }],
    [[1, 2, 3, 5, 7, 8], { key: 'tt.b.weeksN', vars: { w: '1–3, 5, 7–8' } }],
    [[4, 6], { key: 'tt.b.weeksN', vars: { w: '4, 6' } }],
    [[9, 10, 2], { key: 'tt.b.weeksN', vars: { w: '9–10, 2' } }],
  ])('%j', (ws, words) => expect(weeksWords(ws)).toEqual(words));

  it('spreads week ranges before writing them', () => {
    expect(spreadRanges([[1, 3], [6, 6], [8]])).toEqual([1, 2, 3, 6, 8]);
    expect(weekRuns(spreadRanges([[1, 3], [4, 5], [9, 10]]))).toBe('1–5, 9–10');
  });

  it('writes months and day counts', () => {
    expect(monthName('2026-08', 'en-IN')).toBe('August 2026');
    expect(monthName('soon', 'en-IN')).toBe('soon');
    expect(dayCount(null)).toEqual({ key: 'tt.b.d.noCredit', vars: {} });
    expect(dayCount(6)).toEqual({ key: 'tt.b.d.days', vars: { n: 6 } });
    expect(dayCount(2.6667)).toEqual({ key: 'tt.b.d.days', vars: { n: 2.7 } });
  });

  it('finds the week that holds a round start, or the week starting up to 6 days before it', () => {
    const weeks = [
      { n: 1, start: '2026-08-03', end: '2026-08-08', days: 4 },
      { n: 2, start: '2026-08-10', end: '2026-08-15', days: 4 },
    ];
    expect(weekOf('2026-08-11', weeks)).toBe(2);
    expect(weekOf('2026-08-16', weeks)).toBe(2);
    expect(weekOf('2026-08-17', weeks)).toBeNull();
  });
});

describe('the rounds dialog', () => {
  it('starts with the batch rounds, or one review round without dates', () => {
    expect(roundRows([])).toEqual([review(1)]);
    expect(roundRows([{ kind: 'jury', n: 1, starts: '2026-11-20', ends: null }])).toEqual([jury('2026-11-20')]);
  });

  it('renumbers the later review rounds when one is removed', () => {
    expect(removeRound([review(1, 'a'), review(2, 'b'), review(3, 'c'), jury('d')], 1)).toEqual([review(1, 'a'), review(2, 'c'), jury('d')]);
  });

  it('adds a round before the jury, and at most one jury', () => {
    expect(addRound([review(1), jury()])).toEqual([review(1), review(2), jury()]);
    expect(addJury([review(1)])).toEqual([review(1), jury()]);
    expect(canAddJury([review(1), jury()])).toBe(false);
    expect(addJury([review(1), jury()])).toEqual([review(1), jury()]);
  });

  it('stops at nine review rounds', () => {
    let rows = [review(1)];
    for (let i = 0; i < 12; i++) rows = addRound(rows);
    expect(rows.length).toBe(9);
    expect(canAddRound(rows)).toBe(false);
    expect(rows.map((r) => r.n)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
  });

  it.each([
    [[review(1, '2026-09-01', '')], true],
    [[review(1, '2026-09-01', '2026-09-01')], true],
    [[review(1, '2026-09-02', '2026-09-01')], false],
    [[review(1, '', '')], false],
    [[review(1, '2026-09-01'), jury('')], false],
  ])('%j can be saved: %s', (rows, ok) => expect(roundsSavable(rows)).toBe(ok));

  it('sends an empty end as one day and the jury as number 1', () => {
    expect(roundsBody([review(1, '2026-09-01', ''), { kind: 'jury', n: 7, starts: '2026-11-20', ends: '2026-11-21' }])).toEqual([
      { kind: 'review', n: 1, starts: '2026-09-01', ends: null },
      { kind: 'jury', n: 1, starts: '2026-11-20', ends: '2026-11-21' },
    ]);
  });
});

describe('the group dialog', () => {
  it.each([
    ['panels', 3, '6', null, null, true],
    ['panels', 2, '6', 'tt.b.g.badT', null, false],
    ['panels', 5, '9', null, 'tt.b.g.badS', false],
    ['panels', 4, '4', null, 'tt.b.g.badS', false],
    ['panels', 4, '', null, null, false],
    ['coguides', 1, '3', 'tt.b.g.badTCog', null, false],
    ['coguides', 2, '0', null, 'tt.b.g.badSCog', false],
    ['coguides', 2, '21', null, 'tt.b.g.badSCog', false],
    ['coguides', 2, '20', null, null, true],
    ['coguides', 2, '2.5', null, 'tt.b.g.badSCog', false],
  ] as const)('%s with %i teachers and "%s" students', (kind, t, s, badT, badS, ok) => {
    expect(groupProblems(kind, t, s)).toEqual({ teachers: badT, students: badS });
    expect(groupValid(kind, t, s)).toBe(ok);
  });

  it('disables the unticked boxes once the maximum is picked', () => {
    const five = ['A', 'B', 'C', 'D', 'E'];
    expect(boxDisabled('panels', five, 'F')).toBe(true);
    expect(boxDisabled('panels', five, 'A')).toBe(false);
    expect(boxDisabled('panels', five.slice(0, 4), 'F')).toBe(false);
    expect(boxDisabled('coguides', ['A', 'B'], 'C')).toBe(true);
  });

  it('finds teachers by any part of the name and keeps those picked', () => {
    const people = ['Asha Rao', 'Bala Iyer', 'Chitra Rao', ...Array.from({ length: 80 }, (_, i) => `T${i}`)];
    expect(peopleShown(people, 'rao', ['Bala Iyer'])).toEqual(['Asha Rao', 'Bala Iyer', 'Chitra Rao']);
    expect(peopleShown(people, '', []).length).toBe(60);
  });
});

describe('the batch page', () => {
  it('falls back to the first batch when the stored one is no longer the caller’s', () => {
    const batches = [{ id: 'b1' }, { id: 'b2' }];
    expect(chosenBatch(batches, 'b2')).toBe('b2');
    expect(chosenBatch(batches, 'gone')).toBe('b1');
  });

  it('opens the sections that need the coordinator and the clashes while some are open', () => {
    expect([...openAtFirst({ needs: ['list'], clashes: [{ hard: true }] })].sort()).toEqual(['clashes', 'list']);
    expect([...openAtFirst({ needs: [], clashes: [{ hard: false }, { accepted: true }] })]).toEqual([]);
  });

  it('counts co-guided students while the panels stay not set', () => {
    expect(panelsSummary({ panels: [], coguides: [{ n: 1, students: 3 }, { n: 2, students: 2 }] }).set).toBe(false);
  });

  it('names the committee a new course waits for', () => {
    expect(rowTag({ source: 'new', newCourse: { state: 'waiting', committee: 'DUGC' } })).toEqual({ key: 'tt.b.l.waitingCommittee', vars: { c: 'DUGC' } });
    expect(rowTag({ source: 'new', newCourse: { state: 'approved' } }).key).toBe('tt.b.l.approved');
    expect(rowTag({ source: 'past' }).key).toBe('tt.ls.src.past');
  });

  it('takes the current term: started, not history, not ended, earliest start', () => {
    const terms = [
      { key: 'spring', start: '2027-01-04', end: '2027-05-01', started: true },
      { key: 'autumn', start: '2026-08-03', end: '2026-11-13', started: true },
      { key: 'old', start: '2026-01-04', end: '2026-05-01', started: true, history: true },
    ];
    expect(currentTerm(terms, '2026-09-01')).toBe('autumn');
    expect(currentTerm(terms, '2026-12-01')).toBe('spring');
    expect(currentTerm([], '2026-12-01')).toBeNull();
  });

  it('hands an offering over to the board once', () => {
    handOver({ off: 'o3', term: 'autumn-2026' });
    expect(takeHandOver()).toEqual({ off: 'o3', term: 'autumn-2026' });
    expect(takeHandOver()).toBeNull();
  });
});

describe('the Project rounds place', () => {
  it('orders every round by start, then batch name, and names the batches without rounds', () => {
    const answer = {
      batches: [
        { name: 'M1', rounds: [{ kind: 'review', n: 1, starts: '2026-09-01' }] },
        { name: 'B3', rounds: [{ kind: 'review', n: 1, starts: '2026-09-01' }, { kind: 'jury', n: 1, starts: '2026-11-20', ends: '2026-11-21' }] },
        { name: 'B1', rounds: [] },
      ],
    };
    expect(allRoundLines(answer).map((l) => `${l.starts} ${l.batch} ${l.kind}`)).toEqual(['2026-09-01 B3 review', '2026-09-01 M1 review', '2026-11-20 B3 jury']);
    expect(batchesWithout(answer)).toEqual(['B1']);
  });
});
