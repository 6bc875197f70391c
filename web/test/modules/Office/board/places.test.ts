import { describe, expect, it } from 'vitest';
import { calendarWeeks, mondayOf } from '../../../../src/modules/Office/board/calendar';
import { poolLine, sendBlockedWhy } from '../../../../src/modules/Office/board/Board';
import { loadColumns } from '../../../../src/modules/Office/board/Places';
import { midWeekOf } from '../../../../src/modules/Office/board/Proposal';
import { evaluate } from '../../../../src/modules/Office/model/board';
import type { Calendar } from '../../../../src/modules/Office/model/model';
import { dataOf, off } from '../model/fixture';

const ALL = { institute: true, department: true, starts: true };
const cal = (events: Calendar['events'], dept: Calendar['dept'] = []): Calendar => ({
  terms: [],
  events,
  dept,
  source: { authoritative: '', holidays_gap: '' },
});
const ev = (s: string, e: string, title: string) => ({ s, e, title, kind: 'holiday', to: null });

describe('the term calendar', () => {
  // Term 2026-08-03 (a Monday) to 2026-11-13, fifteen sheet weeks (see the fixture).
  const data = dataOf([off('o1', 'DE 1', { w: 2, we: 3 }), off('o2', 'DE 2', { w: 2, we: 4, groups: ['B2'], block: 'weekly' })]);
  const model = evaluate(data, []);

  it('lists every sheet week, and a week before or after the term only when something falls in it', () => {
    const quiet = calendarWeeks(cal([]), data, model, { layers: ALL, prog: 'All' });
    expect(quiet.map((r) => r.week?.n)).toEqual(Array.from({ length: 15 }, (_, i) => i + 1));
    const busy = calendarWeeks(cal([ev('2026-07-29', '', 'Orientation'), ev('2026-12-02', '', 'Results')]), data, model, { layers: ALL, prog: 'All' });
    expect(busy[0]).toMatchObject({ mon: '2026-07-27', fri: '2026-07-31', week: null, side: 'before' });
    expect(busy.at(-1)).toMatchObject({ mon: '2026-11-30', week: null, side: 'after' });
    // Results on 2026-12-16 is more than four weeks after the end: no row.
    expect(calendarWeeks(cal([ev('2026-12-16', '', 'Late')]), data, model, { layers: ALL, prog: 'All' })).toHaveLength(15);
  });

  it('puts an event of more than a week in its first week only, and a one-day holiday in its week', () => {
    const rows = calendarWeeks(cal([ev('2026-08-12', '2026-08-25', 'Break'), ev('2026-09-02', '', 'Harvest')]), data, model, { layers: ALL, prog: 'All' });
    const weeksOf = (t: string) => rows.filter((r) => r.institute.some((e) => e.title === t)).map((r) => r.week?.n);
    expect(weeksOf('Break')).toEqual([2]);
    expect(weeksOf('Harvest')).toEqual([5]);
  });

  it('names the studio offerings starting in a week, of the chosen programme, and leaves out turned-off layers', () => {
    const d = dataOf([off('o1', 'DE 1', { w: 2, we: 3 }), off('o3', 'DE 3', { w: 2, we: 3, groups: ['MDes 1st Year AN'] })], {
      groups: [
        { id: 'B1', short: 'B1', prog: 'BDes', col: null },
        { id: 'MDes 1st Year AN', short: 'M1', prog: 'MDes', col: null },
      ],
    });
    const m = evaluate(d, []);
    const wk2 = (prog: string, layers = ALL) => calendarWeeks(cal([]), d, m, { layers, prog }).find((r) => r.week?.n === 2)!;
    expect(wk2('All').starting.map((o) => o.code)).toEqual(['DE 1', 'DE 3']);
    expect(wk2('MDes').starting.map((o) => o.code)).toEqual(['DE 3']);
    expect(wk2('All', { ...ALL, starts: false }).starting).toEqual([]);
  });

  it('skips placed slot events of three weeks or more among department events', () => {
    const dept = [
      { id: 'd1', title: 'Seminar', type: 'Talk', s: '2026-08-11', e: '2026-08-11', w: 2, we: 2, slot: 'pm', groups: [] },
      { id: 'd2', title: 'Weekly reading', type: 'Class', s: '2026-08-10', e: '2026-09-04', w: 2, we: 5, slot: 'am', groups: [] },
    ];
    const rows = calendarWeeks(cal([], dept), data, model, { layers: ALL, prog: 'All' });
    expect(rows.flatMap((r) => r.department.map((e) => e.title))).toEqual(['Seminar']);
  });

  it('finds the Monday of any day', () => {
    expect(['2026-08-03', '2026-08-05', '2026-08-09'].map(mondayOf)).toEqual(['2026-08-03', '2026-08-03', '2026-08-03']);
  });
});

describe('the board head and ruler words', () => {
  const base = { sent: null, head: 'Head', gateWords: '', checks: null, changes: 2 };
  it.each([
    ['sent to the Head', { sent: '2026-09-01' }, 'Already with the Head. Changes after this go with it.'],
    ['refused by the send gate', { gateWords: 'Only the coordinator sends.' }, 'Only the coordinator sends.'],
    [
      'blocked by the gated check list',
      { checks: { gated: true, blockers: [{ k: 'clash', n: 2 }, { k: 'clash', n: 1 }], warnings: [], done: [] } },
      /^Not yet: [^.]+; [^.]+$/,
    ],
    ['an empty draft with an ungated list', { changes: 0, checks: { gated: false, blockers: [], warnings: [], done: [] } }, 'The draft has no changes yet.'],
    ['ready to send', {}, ''],
  ])('send: %s', (_name, more, want) => {
    const why = sendBlockedWhy({ ...base, ...more });
    if (want instanceof RegExp) expect(why).toMatch(want);
    else expect(why).toBe(want);
  });

  it('says the studio pool as used or over', () => {
    expect(poolLine(3, 4)).toBe('Studios: 3 of 4');
    expect(poolLine(4, 4)).toBe('Studios: 4 of 4');
    expect(poolLine(6, 4)).toBe('Studios: over by 2');
  });

  it('names the mid-sem week, or week 8 when every week has studio days', () => {
    expect(midWeekOf([{ n: 1, days: 4 }, { n: 2, days: null }])).toBe(2);
    expect(midWeekOf([{ n: 1, days: 4 }])).toBe(8);
  });

  it('titles the loads columns from the answer, or by default', () => {
    expect(loadColumns({ people: [], year: '2026-27', columns: { autumn: { name: 'Autumn 2026', source: 'draft' }, spring: null } })).toEqual({
      first: 'Credits, Autumn 2026 (draft)',
      second: 'Credits, Spring',
      year: 'Credits, 2026-27',
    });
    expect(loadColumns({ people: [] })).toEqual({ first: 'Credits, Autumn', second: 'Credits, Spring', year: 'Credits this term' });
  });
});
