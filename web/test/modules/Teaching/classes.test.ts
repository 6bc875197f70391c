import { describe, expect, it } from 'vitest';
import { barOffers, classTab, findPeople, peopleOf, peopleSearchShown, prepThings, quickGroups, readPins, walkOf, type CourseSummary, type Waiting } from '../../../src/modules/Teaching/today';
import { prepOfLessons, stepStates } from '../../../src/modules/Teaching/courses';
import { fromHint, termList, termOptions } from '../../../src/modules/Teaching/terms';
import type { DeskThing } from '../../../src/modules/Teaching/frontRoom';

const at = (h: number, m: number) => new Date(2027, 1, 10, h, m); // Wed 10 Feb 2027
const thing = (kind: string, time: string, course = 'form'): DeskThing => ({ kind, title: `${kind} ${time}`, date: '2027-02-10', time, course, part: 'teach' });
const none: Waiting = { messages: 0, forum: 0, handins: 0, walk: 0, proof: 0 };
const say = (key: string, args?: Record<string, string | number>) => `${key}${args ? JSON.stringify(args) : ''}`;

describe('the class page', () => {
  it.each([
    [6, false],
    [7, true],
  ])('a class of %i students shows the search field: %s', (n, shown) => {
    expect(peopleSearchShown(n)).toBe(shown);
  });

  it('finds people by name or team, in any case, and keeps only named people', () => {
    const people = peopleOf({ people: [{ name: 'Asha Rao', team: 'Blue' }, { name: 'Ravi' }, { name: '  ' }, null] });
    expect(people).toHaveLength(2);
    expect(findPeople(people, 'asha').map((p) => p.name)).toEqual(['Asha Rao']);
    expect(findPeople(people, 'BLUE').map((p) => p.name)).toEqual(['Asha Rao']);
    expect(findPeople(people, '  ')).toHaveLength(2);
  });

  it.each([
    ['people', 'people'],
    ['proof', 'proof'],
    ['term', 'live'],
    ['nonsense', 'live'],
    [undefined, 'live'],
  ])('tab %s opens %s', (tab, shown) => {
    expect(classTab(tab)).toBe(shown);
  });

  it('reads pins and finds a course walk only when something is pinned', () => {
    const pins = readPins({ walks: [{ slug: 'form', pinned: 4, students: 3 }, { slug: 'type', pinned: 0, students: 0 }, { title: 'no slug' }], walls: 'bad' });
    expect(pins.walls).toEqual([]);
    expect(walkOf(pins, 'form')).toMatchObject({ pinned: 4, students: 3 });
    expect(walkOf(pins, 'type')).toBeNull();
    expect(walkOf(null, 'form')).toBeNull();
  });
});

describe("Today's quick groups and bar", () => {
  it('gathers what runs, what is later today and what waits per course', () => {
    const crit = thing('crit', '10:00');
    const due = thing('due', '16:00');
    const early = thing('pinup', '08:00');
    const groups = quickGroups([crit, due, early], at(10, 30), [{ slug: 'form', title: 'Form', live: false, waiting: { ...none, messages: 2, handins: 1 } }], say);
    expect(groups.map((g) => g.id)).toEqual(['now', 'today', 'waiting']);
    expect(groups[0]!.items).toEqual([{ label: 'crit 10:00', to: { course: 'form', tab: 'live' } }]);
    expect(groups[1]!.items.map((i) => i.to.thing)).toEqual([due]);
    expect(groups[2]!.items.map((i) => i.to)).toEqual([
      { course: 'form', site: 'messages' },
      { course: 'form', reviews: true },
    ]);
  });

  it('leaves out empty groups and ended crits', () => {
    expect(quickGroups([thing('crit', '06:00')], at(10, 0), [{ slug: 'form', title: 'Form', live: false, waiting: none }], say)).toEqual([]);
  });

  it.each([
    [{ kind: 'crit' as const, thing: thing('crit', '10:00'), phase: 'upcoming' as const }, { walks: [{ slug: 'form', pinned: 1, students: 1 }] }, ['crit', 'live', 'notice', 'walk', 'wall', 'inbox', 'dates']],
    [null, null, ['live', 'notice', 'wall', 'inbox', 'dates']],
  ])('offers the crit and the walk only when there is one', (top, pins, offers) => {
    expect(barOffers(top, pins ? readPins(pins) : null, [{ slug: 'form' }])).toEqual(offers);
  });
});

describe('prep things of a course', () => {
  it.each<[CourseSummary, string[]]>([
    [{}, []],
    [{ seed: 2, prep: { proposals: 1, drafts: 3, hindi: 1, noText: 4 }, review: { open: 2 } }, ['seed', 'proposals', 'drafts', 'review', 'hindi', 'noText']],
    [{ papers: { shaped: true, instructors: 1, bad: 2 }, design: { outcomes: 0 } }, ['teacher', 'papers', 'design']],
    [{ papers: { shaped: false, instructors: 1 }, design: { outcomes: 3 } }, []],
  ])('%j needs %j', (summary, ids) => {
    expect(prepThings(summary).map((t) => t.id)).toEqual(ids);
  });

  it('marks each thing and leads to its step', () => {
    expect(prepThings({ seed: 1, prep: { proposals: 2 } })).toEqual([
      { id: 'seed', n: 1, mark: 'check', step: 'lessons' },
      { id: 'proposals', n: 2, mark: 'decide', step: 'prepare' },
    ]);
  });
});

describe('building the course', () => {
  it('says Not started (null) where the summary has nothing', () => {
    expect(Object.values(stepStates({}))).toEqual([null, null, null, null, null, null, null]);
  });

  it('counts lessons with text from the prepare answer', () => {
    const prep = prepOfLessons({
      lessons: [
        { slug: 'a', title: 'A', text: { passages: 3, checked: true } },
        { slug: 'b', title: 'B', draft: true },
        { slug: 'c', title: 'C', text: { passages: 0 } },
      ],
    });
    expect(prep).toEqual({ lessons: 3, drafts: 1, noText: 2 });
    expect(stepStates({ prep }).lessons).toBe('1 of 3 have text');
    expect(stepStates({ prep, seed: 2 }).lessons).toBe('2 seed lessons wait to be checked');
    expect(stepStates({ page: { status: 'publish', students: 30 } }).page).toBe('Published · 30 enrolled');
    expect(stepStates({ review: { signedOff: true } }).review).toBe('Signed off');
  });
});

describe('the term-setting page', () => {
  const today = '2027-02-10';
  const terms = termList(today, []);

  it('offers automatic first, terms from two years back to one ahead, and the course own term', () => {
    const options = termOptions(today, terms, 'autumn-2020');
    expect(options[0]).toEqual({ value: '', label: 'As the course site finds it' });
    const keys = options.slice(1).map((o) => o.value);
    expect(keys[0]).toBe('summer-2025');
    expect(keys).toContain('spring-2028');
    expect(keys).not.toContain('summer-2028');
    expect(keys.at(-1)).toBe('autumn-2020');
    expect(options[1]!.label).toBe('Summer 2025 (estimated)');
  });

  it.each([
    ['set', 'Now: Spring 2027 (set by a teacher)'],
    ['dates', 'Now: Spring 2027 (from the key dates)'],
    [undefined, 'Now: Spring 2027 (nothing set)'],
    ['other', 'Now: Spring 2027 (nothing set)'],
  ])('names where the value came from (%s)', (from, hint) => {
    expect(fromHint('Spring 2027', from)).toBe(hint);
  });
});
