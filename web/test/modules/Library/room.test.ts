import { describe, expect, it } from 'vitest';
import { partFate, readItem, roomWith, taughtCourses } from '../../../src/modules/Library/model';

describe('pinning to a course room', () => {
  it('keeps the room first, adds new ids once and counts only those', () => {
    expect(roomWith(['sketch', 'notes'], ['notes', 'kit', 'kit'])).toEqual({ tools: ['sketch', 'notes', 'kit'], added: 1 });
    expect(roomWith([], ['kit'])).toEqual({ tools: ['kit'], added: 1 });
  });

  it.each([
    [{ id: 'kit', package: { version: '1.2' } }, 'pinned'],
    [{ id: 'web', kind: 'site' }, 'everyRoom'],
    [{ id: 'book', kind: 'material' }, 'fromLibrary'],
    [null, 'fromLibrary'],
  ])('a recipe part %j is %s', (raw, fate) => {
    expect(partFate(raw ? (readItem(raw) ?? undefined) : undefined)).toBe(fate);
  });

  it('offers only the courses the person teaches', () => {
    const courses = [{ slug: 'd1', title: 'Design 1', teaching: true }, { slug: 'd2', title: 'Design 2' }, { slug: '', teaching: true }, { slug: 'd3', teaching: true }];
    expect(taughtCourses(courses)).toEqual([{ slug: 'd1', title: 'Design 1' }, { slug: 'd3', title: 'd3' }]);
  });
});
