import { describe, expect, it } from 'vitest';
import { briefKeyLine, comingLines, forYouLine, weekLine, type DeskThing } from '../../../src/modules/Teaching/frontRoom';
import { critPhase, laterToday, topCard } from '../../../src/modules/Teaching/today';
import { lessonSections, namedLesson, readySteps, semesterViews, viewLine } from '../../../src/modules/Teaching/courses';
import { termList } from '../../../src/modules/Teaching/terms';

const at = (h: number, m: number) => new Date(2027, 1, 10, h, m); // Wed 10 Feb 2027
const thing = (kind: string, time: string, extra: Partial<DeskThing> = {}): DeskThing => ({ kind, title: `${kind} ${time}`, date: '2027-02-10', time, course: 'c', part: 'teach', ...extra });

describe('teaching today', () => {
  it.each([
    [at(9, 59), 'upcoming'],
    [at(10, 0), 'running'],
    [at(12, 59), 'running'],
    [at(13, 0), 'ended'],
  ] as const)('a crit at 10:00 at %s is %s', (now, phase) => {
    expect(critPhase(thing('crit', '10:00'), now)).toBe(phase);
  });

  it('keeps a due thing at 09:00 under Later today until an hour has passed', () => {
    const due = thing('due', '09:00');
    const other = thing('pinup', '15:00');
    expect(laterToday([due, other], at(9, 59), topCard([due, other], at(9, 59), null))).toEqual([other]);
    expect(laterToday([due, other], at(10, 1), topCard([due, other], at(10, 1), null))).toEqual([]);
    expect(topCard([due], at(9, 59), null)).toEqual({ kind: 'next', thing: due });
  });

  it('puts a live course on top, else the running crit before the next one', () => {
    const a = thing('crit', '09:00');
    const b = thing('crit', '11:00');
    expect(topCard([a, b], at(10, 0), 'c')).toEqual({ kind: 'live', course: 'c' });
    expect(topCard([a, b], at(10, 0), null)).toMatchObject({ kind: 'crit', thing: a, phase: 'running' });
    expect(topCard([a, b], at(12, 30), null)).toMatchObject({ kind: 'crit', thing: b, phase: 'running' });
  });
});

describe('the front room', () => {
  it('shows a crit today at 10:00 in the week line until 12:00', () => {
    const desk = { coming: [thing('crit', '10:00', { title: 'Studio crit' })] };
    expect(weekLine(desk, at(11, 59))).toContain('Studio crit (Today, ');
    expect(weekLine(desk, at(12, 1))).not.toContain('Studio crit');
  });

  it('says the teaching week or the break', () => {
    expect(weekLine({ term: { name: 'Spring 2027', week: 6, of: 15 }, coming: [] }, at(9, 0))).toBe('Week 6 of 15');
    expect(weekLine({ term: { name: 'Spring 2027' }, coming: [] }, at(9, 0))).toBe('Mid-semester break');
  });

  it('says Was due for a brief due yesterday and Your brief before 23:59 today', () => {
    const brief = { slug: 'c', thing: 4, title: 'Chair', courseTitle: 'C' };
    expect(briefKeyLine({ ...brief, due: '2027-02-09' }, { coming: [] }, at(9, 0))).toMatch(/^Was due /);
    expect(briefKeyLine({ ...brief, due: '2027-02-10' }, { coming: [] }, at(23, 58))).toBe('Your brief');
  });

  it('shows only the to-do line and the first two dated things', () => {
    expect(forYouLine([{ todo: true, author: 'Asha' }])).toBe('Things to do');
    const desk = { coming: [thing('due', '09:00'), thing('crit', '10:00'), thing('pinup', '11:00')] };
    expect(comingLines(desk, at(8, 0))).toHaveLength(2);
  });
});

describe('teaching courses', () => {
  it('opens on No semester set when none is this semester and some are unset', () => {
    const today = '2027-02-10';
    const terms = termList(today);
    const courses = [
      { slug: 'a', term: null },
      { slug: 'b', term: null },
      { slug: 'c', term: { key: 'autumn-2026' } },
      { slug: 'd', term: { key: 'autumn-2025' } },
      { slug: 'e', term: { key: 'summer-2027' } },
    ];
    const v = semesterViews(courses, today, terms, null);
    expect(v.chosen).toBe('unset');
    expect(v.archive.map((a) => a.key)).toEqual(['autumn-2026', 'autumn-2025']);
  });

  it.each([
    ['2027-03-19', 'Courses of Summer 2027.'], // 9 weeks
    ['2027-03-26', 'Summer 2027 is getting ready: these courses open soon.'], // 8 weeks
  ])('on %s the next semester reads %j', (today, line) => {
    expect(viewLine('next', today, termList(today), 0)).toBe(line);
  });

  it('keeps the lessons step undone while seed lessons wait', () => {
    const r = readySteps({ seed: 2, page: { checks: [{ id: 'lessons', ok: true }], desc: 'x' } });
    expect(r.steps[0]).toMatchObject({ id: 'lessons', done: false });
    expect(r.primary).toBe('lessons');
  });

  it('numbers lessons through sections and recognises a lesson address', () => {
    const lessons = [{ slug: 'l1', title: 'A', section: 'S1' }, { slug: 'l2', title: 'B' }, { slug: 'l3', title: 'C', section: 'S1' }];
    expect(lessonSections(lessons).map((s) => [s.section, s.lessons.map((l) => l.n)])).toEqual([['S1', [1, 2]], [null, [3]]]);
    expect(namedLesson(lessons, 'https://site/lesson/l3/')).toBe('l3');
    expect(namedLesson(lessons, 'l2')).toBe('l2');
  });
});
