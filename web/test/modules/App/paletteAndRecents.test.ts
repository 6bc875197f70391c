import { describe, expect, it, vi } from 'vitest';
import { rankEntries, sourceEntries } from '../../../src/frame/palette';
import { afterLesson, recentLesson, recentOf } from '../../../src/modules/App/useRecents';
import { withRecent } from '../../../src/frame/recents';
import { contentClasses } from '../../../src/modules/App/frameModel';

const courses = [
  { slug: 'form', title: 'Form Studio', teachers: [{ name: 'Asha Rao' }, { name: 'Ravi K' }] },
  { slug: 'colour', title: 'Colour Lab', teachers: ['Asha Rao', { name: '' }] },
  { slug: '', title: 'No slug' },
  null,
];

describe("the palette's courses, people, briefs and projects", () => {
  const moves = { course: vi.fn(), brief: vi.fn(), project: vi.fn() };
  const entries = sourceEntries(
    { courses, briefs: { b7: 'Chair for a reading room', b8: '  ' }, projects: [{ owner: 'asha', name: 'chairs', description: '' }, { owner: '', name: 'x' }] },
    moves,
    (course) => `Teaches ${course}`,
  );

  it('lists each teacher once, with their first course, found by any course they teach', () => {
    expect(entries.map((e) => [e.kind, e.label, e.sub])).toEqual([
      ['course', 'Form Studio', undefined],
      ['course', 'Colour Lab', undefined],
      ['person', 'Asha Rao', 'Teaches Form Studio'],
      ['person', 'Ravi K', 'Teaches Form Studio'],
      ['brief', 'Chair for a reading room', undefined],
      ['project', 'chairs', 'asha/chairs'],
    ]);
    expect(rankEntries(entries, 'colour').map((e) => e.label)).toEqual(['Colour Lab', 'Asha Rao']);
  });

  it('each entry moves to its place', () => {
    entries.find((e) => e.label === 'Ravi K')!.run();
    entries.find((e) => e.kind === 'brief')!.run();
    entries.find((e) => e.kind === 'project')!.run();
    expect(moves.course).toHaveBeenCalledWith('form');
    expect(moves.brief).toHaveBeenCalledWith('b7');
    expect(moves.project).toHaveBeenCalledWith('asha', 'chairs');
  });

  it('lists nothing for a person with no courses, briefs or projects loaded', () => {
    expect(sourceEntries({ courses: null, briefs: {}, projects: null }, moves, String)).toEqual([]);
  });
});

describe('recents follow lessons', () => {
  const lesson = (title: string, url = 'https://lessons.kelmtest.ac.in/l/1#t=3') => recentLesson({ slug: 'form', title, url })!;
  const course = recentOf({ kind: 'room', slug: 'colour' }, 'Colour Lab')!;

  it('an announced lesson is remembered by its address, opening the room on it', () => {
    expect(lesson('Week 1')).toEqual({ kind: 'lesson', id: 'https://lessons.kelmtest.ac.in/l/1', name: 'Week 1', view: { kind: 'room', slug: 'form', at: 'https://lessons.kelmtest.ac.in/l/1' } });
    expect(recentLesson({ slug: 'form', title: 'x', url: 'javascript:alert(1)' })).toBeNull();
    expect(recentLesson({ title: 'x', url: 'https://a.ac.in/' })).toBeNull();
  });

  it('one lesson is one entry, wherever in it the room stood', () => {
    let list = afterLesson([], lesson('Week 1', 'https://lessons.kelmtest.ac.in/l/1/'), null);
    list = afterLesson(list, course, 'other');
    list = afterLesson(list, lesson('Week 1', 'https://lessons.kelmtest.ac.in/l/1?t=42'), 'other');
    expect(list.map((r) => [r.kind, r.name])).toEqual([['lesson', 'Week 1'], ['course', 'Colour Lab']]);
    expect(list[0]!.view).toEqual({ kind: 'room', slug: 'form', at: 'https://lessons.kelmtest.ac.in/l/1?t=42' });
  });

  it('the lesson in front follows its new title in place; another lesson comes first', () => {
    let list = afterLesson([], lesson('Loading…'), null);
    list = afterLesson(list, course, 'other');
    list = afterLesson(list, lesson('Week 1: Looking closely'), lesson('').id);
    expect(list.map((r) => r.name)).toEqual(['Colour Lab', 'Week 1: Looking closely']);
    list = afterLesson(list, lesson('Week 1 again'), 'https://lessons.kelmtest.ac.in/l/9');
    expect(list.map((r) => r.name)).toEqual(['Week 1 again', 'Colour Lab']);
  });

  it('a lesson whose title is not known yet has no name of its own, and keeps the title once known', () => {
    expect(lesson('  ')).toEqual({ kind: 'lesson', id: 'https://lessons.kelmtest.ac.in/l/1', view: { kind: 'room', slug: 'form', at: 'https://lessons.kelmtest.ac.in/l/1' } });
    let list = afterLesson([], lesson(''), null);
    expect(list[0]!.name).toBeUndefined();
    list = afterLesson(list, lesson('Week 1'), lesson('').id);
    // announced again without its title, in front or after another place: the title stays
    list = afterLesson(list, lesson(''), lesson('').id);
    expect(list.map((r) => r.name)).toEqual(['Week 1']);
    list = afterLesson(withRecent(list, course), lesson(''), 'other');
    expect(list.map((r) => r.name)).toEqual(['Week 1', 'Colour Lab']);
  });
});

describe("the content area's classes", () => {
  it.each([
    [{ kind: 'home' }, false, false, false, 'content has-ground'],
    [{ kind: 'home' }, true, false, false, 'content has-bar'],
    [{ kind: 'room' }, true, false, false, 'content has-bar has-room'],
    [{ kind: 'room' }, true, false, true, 'content has-bar'],
    [{ kind: 'sealed' }, true, false, false, 'content has-bar has-room'],
    [{ kind: 'wire' }, true, true, false, 'content has-room'],
    [{ kind: 'tool' }, true, false, false, 'content has-bar'],
  ])('%j, signed in %s, crit open %s, panels full %s: %s', (view, signedIn, critOpen, panelFull, classes) => {
    expect(contentClasses({ view, signedIn, critOpen, panelFull })).toBe(classes);
  });
});
