import { describe, expect, it } from 'vitest';
import { allWaiting, shownCourse, waitingOf, type Waiting } from '../../../src/modules/Teaching/today';
import { NEW_STARTS, mentionsOutcomes, seedCourses } from '../../../src/modules/Teaching/courses';
import { defaultStartKind, type Source } from '../../../src/modules/CoursePrep/shape';
import { libraryTools, readLibrary } from '../../../src/frame/libraryItems';

const none: Waiting = { messages: 0, forum: 0, handins: 0, walk: 0, proof: 0 };

describe('what waits for the teacher', () => {
  it('reads counts and whether the hand-ins are read with names hidden', () => {
    expect(waitingOf({ messages: { count: 2, url: '/m' }, handins: { count: 3, masked: true }, walk: 1 })).toEqual({ ...none, messages: 2, handins: 3, walk: 1, masked: true });
    expect(waitingOf({ handins: 4 })).toEqual({ ...none, handins: 4 });
    expect(waitingOf(null)).toEqual(none);
  });

  it('lists everything waiting kind by kind, in the list order, leaving out what is empty', () => {
    const rows = [
      { slug: 'a', title: 'A', waiting: { ...none, walk: 2, messages: 1 } },
      { slug: 'b', title: 'B', waiting: { ...none, messages: 4, forum: 1, proof: 2 } },
      { slug: 'c', title: 'C', waiting: none },
    ];
    expect(allWaiting(rows).map((r) => `${r.kind}:${r.slug}:${r.n}`)).toEqual(['messages:a:1', 'messages:b:4', 'proof:b:2', 'forum:b:1', 'walk:a:2']);
    expect(allWaiting([])).toEqual([]);
  });

  it.each<[string | null, string | null, string | null]>([
    ['b', 'c', 'b'],
    [null, 'c', 'c'],
    [null, 'gone', 'a'],
    ['gone', null, 'a'],
  ])('the course shown (picked %s, last opened %s) is %s', (picked, last, want) => {
    expect(shownCourse([{ slug: 'a' }, { slug: 'b' }, { slug: 'c' }], picked, last)?.slug).toBe(want);
  });
});

describe('starting and adapting courses', () => {
  it('offers the five starts in order and finds the seed courses', () => {
    expect(NEW_STARTS).toEqual(['mine', 'nptel', 'seed', 'blank', 'moodle']);
    expect(seedCourses([{ slug: 'a', seed: true }, { slug: 'b' }, { slug: 'c', seed: 'yes' }]).map((c) => c.slug)).toEqual(['a']);
  });

  const src = (kind: string): Source => ({ id: kind, title: kind, kind, weeks: [] }) as unknown as Source;
  it.each<[string, Source[], string]>([
    ['seed', [src('mine'), src('seed')], 'seed'],
    ['nptel', [src('mine'), src('nptel')], 'nptel'],
    ['nptel', [src('mine')], 'mine'],
    ['moodle', [src('mine')], 'moodle'],
    ['', [src('seed')], 'seed'],
    ['', [], 'blank'],
  ])('the creator opened with the start "%s" begins on %s', (start, list, want) => {
    expect(defaultStartKind(start, null, list)).toBe(want);
  });

  it("offers the Library's packages, else its pinnable items that are not sites, at most eight", () => {
    const items = readLibrary({ items: [{ id: 'p1', name: 'Grid', kind: 'package' }, { id: 's', name: 'Site', kind: 'site', pinnable: true }, { id: 'x' }] });
    expect(libraryTools(items).map((i) => i.id)).toEqual(['p1']);
    const pins = readLibrary({ items: [{ id: 's', name: 'Site', kind: 'site', pinnable: true }, { id: 't', name: 'Tool', kind: 'tool', pinnable: true }] });
    expect(libraryTools(pins).map((i) => i.id)).toEqual(['t']);
    const many = readLibrary({ items: Array.from({ length: 12 }, (_, i) => ({ id: `p${i}`, name: `P${i}`, kind: 'package' })) });
    expect(libraryTools(many)).toHaveLength(8);
    expect(readLibrary(null)).toEqual([]);
  });
});

describe('a design question about outcomes', () => {
  it.each<[string, boolean]>([
    ['Are my outcomes measurable?', true],
    ['Which Outcome is weakest', true],
    ['परिणाम कैसे लिखें?', true],
    ['என் விளைவுகள் சரியா?', true],
    ['నా ఫలితాలు సరిపోతాయా?', true],
    ['How long is week 3?', false],
    ['outcomesque wording', false],
  ])('%s: %s', (q, want) => expect(mentionsOutcomes(q)).toBe(want));
});
