import { describe, expect, it } from 'vitest';
import { liveCritOf, roomLectures } from '../../../src/modules/LessonRoom/roomBar';
import type { ComingItem } from '../../../src/frame/desk';

const lessons = [
  { title: 'North light', url: 'https://lessons.example/l/1' },
  { title: 'Plinth and base', url: 'https://lessons.example/l/2' },
];

describe('the room lectures for find', () => {
  it('finds a lecture by its number at a time, and by every word of its title', async () => {
    const opened: [string, number][] = [];
    const { lectures, lectureAt } = roomLectures(lessons, (url, t) => void opened.push([url, t]), 'Form One');
    const at = lectureAt!('form-1', 2, 750)!;
    expect(at).toMatchObject({ kind: 'lecture', sub: 'Form One' });
    expect(at.label).toContain('Plinth and base');
    at.run();
    expect(opened).toEqual([['https://lessons.example/l/2', 750]]);
    expect(lectureAt!('form-1', 3, 10)).toBeNull();
    expect(lectureAt!('form-1', 0, 10)).toBeNull();
    expect((await lectures!('form-1', 'PLINTH base')).map((r) => r.label)).toEqual(['Plinth and base']);
    expect(await lectures!('form-1', 'plinth light')).toEqual([]);
  });
});

describe('the live crit of the room', () => {
  const item = (over: Partial<ComingItem>): ComingItem => ({ id: 'c7k2', date: '2026-12-18', time: '10:00', kind: 'crit', course: 'form-1', courseTitle: 'Form One', title: 'Crit 3', ...over });
  it('is the crit or pin-up of this course on now, named by its id', () => {
    const now = new Date(2026, 11, 18, 10, 20);
    expect(liveCritOf([item({})], 'form-1', now)).toEqual({ course: 'form-1', date: 'c7k2', name: 'Crit 3' });
    expect(liveCritOf([item({ course: 'form-2' })], 'form-1', now)).toBeNull();
    expect(liveCritOf([item({ kind: 'lecture' })], 'form-1', now)).toBeNull();
    expect(liveCritOf([item({ time: '16:00' })], 'form-1', now)).toBeNull();
  });
});
