import { describe, expect, it } from 'vitest';
import { openingLesson, sectionWeek, type Section } from '../../../src/modules/LessonRoom/opening';

const sec = (title: string, n: number): Section => ({ title, lessons: [{ url: `https://s/lesson/${n}/`, title: `L${n}` }] });
const sections = [sec('Introduction', 0), sec('Week 1: lines', 1), sec('Wk 3 – weight', 3), sec('सप्ताह 5', 5)];
const base = { last: null, sections, teacher: false, week: null, next: null, coursePage: 'https://s/course/c/' };

describe('the lesson the room opens on', () => {
  it('reads week numbers from section titles', () => {
    expect([sectionWeek('Week 12'), sectionWeek('wk.4 forms'), sectionWeek('सप्ताह 2'), sectionWeek('Weekly notes'), sectionWeek('Week 123')]).toEqual([12, 4, 2, null, null]);
  });

  it.each([
    [{ last: 'https://s/lesson/3/#kelm-t=5' }, 'https://s/lesson/3/#kelm-t=5'],
    [{ last: 'https://s/lesson/99/' }, 'https://s/lesson/0/'],
    [{ teacher: true, week: 3 }, 'https://s/lesson/3/'],
    [{ teacher: true, week: 4 }, 'https://s/lesson/3/'],
    [{ teacher: true, week: 5 }, 'https://s/lesson/5/'],
    [{ teacher: false, week: 5, next: 'https://s/lesson/1/' }, 'https://s/lesson/1/'],
    [{ sections: [] }, 'https://s/course/c/'],
  ])('%j opens %s', (facts, url) => {
    expect(openingLesson({ ...base, ...facts })).toBe(url);
  });
});
