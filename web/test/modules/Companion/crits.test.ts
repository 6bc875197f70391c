import { describe, expect, it } from 'vitest';
import {
  cancelledCrits,
  critsFromDates,
  critTiming,
  dismissCrit,
  mergeRememberedCrits,
  newCritPage,
  offeredCrits,
  readCritMemory,
  refreshCritMemory,
  writeCritMemory,
  type CritRef,
} from '../../../src/modules/Companion/crit';

const crit = (id: string, date: string, time = '', course = 'design-101'): CritRef => ({ key: `${course}--${id}`, id, course, courseTitle: 'Design', date, time, title: `Crit ${id}` });
const entry = (o: Record<string, unknown>) => ({ kind: 'crit', course: 'design-101', courseTitle: 'Design', id: 'abcd', date: '2026-03-10', time: '14:00', title: 'Mid crit', ...o });

describe('crits from the key dates', () => {
  it.each([
    [{}, true],
    [{ kind: 'pinup' }, false],
    [{ own: true }, false],
    [{ date: '10-03-2026' }, false],
    [{ course: 'Design 101' }, false],
    [{ course: '-design' }, false],
    [{ id: 'abc' }, false],
    [{ title: '   ' }, false],
  ])('%j is a crit: %s', (o, ok) => {
    expect(critsFromDates([entry(o)]).length).toBe(ok ? 1 : 0);
  });

  it('keeps the time only as HH:MM and cuts the titles', () => {
    const [c] = critsFromDates([entry({ time: '2pm', title: 'x'.repeat(200), courseTitle: 'y'.repeat(400) })]);
    expect(c).toMatchObject({ key: 'design-101--abcd', time: '', title: 'x'.repeat(120), courseTitle: 'y'.repeat(300) });
  });
});

describe('crit timing', () => {
  it.each([
    // date, time, today, now -> ready, after
    ['2026-03-17', '', '2026-03-10', '09:00', true, false],
    ['2026-03-18', '', '2026-03-10', '09:00', false, false],
    ['2026-03-10', '14:00', '2026-03-10', '13:59', true, false],
    ['2026-03-10', '14:00', '2026-03-10', '14:00', true, true],
    ['2026-03-10', '', '2026-03-10', '08:00', true, true],
    ['2026-03-10', '14:00', '2026-03-10', 'soon', true, true],
    ['2026-03-10', '14:00', '2026-04-07', '09:00', false, true],
    ['2026-03-10', '14:00', '2026-04-08', '09:00', false, false],
  ])('%s %s on %s at %s', (date, time, today, now, ready, after) => {
    expect(critTiming(crit('abcd', date, time), today, now)).toEqual({ ready, after });
  });
});

describe('the crits offered', () => {
  it('coming ones by time, then past ones newest first, then the cancelled', () => {
    const list = [crit('past1', '2026-03-01'), crit('next', '2026-03-12', '10:00'), crit('soon', '2026-03-11', '09:00'), crit('past2', '2026-03-05'), crit('gone', '2026-03-13'), crit('far', '2026-04-30')];
    const got = offeredCrits(list, [], '2026-03-10', '12:00', ['design-101--gone']);
    expect(got.map((o) => [o.crit.id, o.ready, o.after, !!o.cancelled])).toEqual([
      ['soon', true, false, false],
      ['next', true, false, false],
      ['past2', false, true, false],
      ['past1', false, true, false],
      ['gone', false, false, true],
    ]);
  });

  it('still offers a crit whose page holds words, out of its time', () => {
    const got = offeredCrits([], [{ ...newCritPage(crit('old1', '2026-01-01')), feedback: 'Tighten the joint' }, newCritPage(crit('old2', '2026-01-02'))], '2026-03-10', '12:00', []);
    expect(got.map((o) => [o.crit.id, o.ready, o.after])).toEqual([['old1', false, true]]);
  });
});

describe('remembered crits', () => {
  it('merges current over remembered, drops the long past, and notices crits taken off the dates', () => {
    const a = crit('aaaa', '2026-03-12');
    const merged = mergeRememberedCrits([{ ...a, title: 'old title' }, crit('bbbb', '2026-02-01'), crit('cccc', '2026-03-14')], [a], '2026-03-10');
    expect(merged.map((c) => [c.id, c.title])).toEqual([['aaaa', 'Crit aaaa'], ['cccc', 'Crit cccc']]);
    expect(cancelledCrits(merged, [a], '2026-03-10', false, [])).toEqual([]);
    expect(cancelledCrits(merged, [a], '2026-03-10', true, [])).toEqual(['design-101--cccc']);
  });

  it('keeps the memory in local storage, and a dismissed crit stays away', () => {
    localStorage.clear();
    const c = crit('cccc', '2026-03-14');
    writeCritMemory(localStorage, 'dev', 'ana', refreshCritMemory(readCritMemory(localStorage, 'dev', 'ana'), [c], '2026-03-10', true));
    let m = refreshCritMemory(readCritMemory(localStorage, 'dev', 'ana'), [], '2026-03-10', true);
    expect(m.cancelled).toEqual(['design-101--cccc']);
    m = dismissCrit(m, 'design-101--cccc');
    writeCritMemory(localStorage, 'dev', 'ana', m);
    m = refreshCritMemory(readCritMemory(localStorage, 'dev', 'ana'), [], '2026-03-10', true);
    expect(m).toEqual({ list: [], cancelled: [], dismissed: ['design-101--cccc'] });
    localStorage.setItem('kelm-qovi-crits:dev:ana', '{"not":"a list"}');
    expect(readCritMemory(localStorage, 'dev', 'ana').list).toEqual([]);
  });
});
