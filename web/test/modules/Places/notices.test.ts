import { describe, expect, it } from 'vitest';
import { cachedNotices, loadNotices } from '../../../src/modules/Places/notices';

describe('the notice list', () => {
  it('reads the first 24 courses, keeps live notices, newest first, and caches them by course list', async () => {
    const courses = Array.from({ length: 30 }, (_, i) => ({ slug: `c${i}`, title: `C${i}` }));
    const read: string[] = [];
    const notices = await loadNotices(courses, async (path) => {
      read.push(path);
      if (path === '/v1/wire/c3') throw new Error('gone');
      if (path === '/v1/wire/c0')
        return { things: [{ kind: 'notice', id: 7, title: 'Seven' }, { kind: 'brief', id: 9 }, { kind: 'notice', id: 8, takenDown: true }] };
      if (path === '/v1/wire/c1') return { things: [{ kind: 'notice', id: 12, title: 'Twelve' }, { kind: 'notice', id: 10, takenBack: true }] };
      return { things: [] };
    });
    expect(read).toHaveLength(24);
    expect(notices.map((n) => [n.id, n.slug])).toEqual([[12, 'c1'], [7, 'c0']]);
    expect(cachedNotices(courses)).toEqual(notices);
    expect(cachedNotices(courses.slice(0, 2))).toBeNull();
  });
});
