import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { aboutKindKey, createNotesPage, notesPath, notesText, readAnswer, type NotesView } from '../../../src/modules/TeachingNotes/notes';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

function page(answer: (args: Record<string, unknown>) => unknown = () => ({ count: 0, groups: [] })) {
  const calls: Record<string, unknown>[] = [];
  const views: NotesView[] = [];
  const events: string[] = [];
  const p = createNotesPage(
    async (path, options) => {
      const args = { path, ...options };
      calls.push(args);
      return answer(args);
    },
    (v) => views.push(v),
    (name) => {
      events.push(name);
      window.dispatchEvent(new Event(name));
    },
  );
  return { p, calls, views, events };
}

describe('loading the notes', () => {
  it('sends one request 250 ms after the last keystroke with the trimmed words, and loads at once when cleared', async () => {
    const { p, calls } = page();
    p.open();
    expect(calls.map((c) => c.path)).toEqual(['/v1/teaching-notes']);
    p.search('s');
    p.search('se');
    p.search(' sect cuts ');
    vi.advanceTimersByTime(249);
    expect(calls).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(calls.map((c) => c.path)).toEqual(['/v1/teaching-notes', '/v1/teaching-notes?q=sect%20cuts']);
    p.search('');
    expect(calls).toHaveLength(3);
    expect(calls[2]!.path).toBe('/v1/teaching-notes');
    p.close();
  });

  it('drops an answer that arrives after the words changed again', async () => {
    let release: (v: unknown) => void = () => {};
    const { p, views } = page((args) => (args.path === '/v1/teaching-notes' ? new Promise((r) => (release = r)) : { count: 1, groups: [{ title: 'B', notes: [{ id: 'n', at: 1, words: 'w' }] }] }));
    p.open();
    p.search('w');
    vi.advanceTimersByTime(250);
    await flush();
    release({ count: 0, groups: [] });
    await flush();
    expect(views[views.length - 1]!.answer?.count).toBe(1);
    p.close();
  });

  it('says so when the notes cannot be read, and reloads when a note was kept elsewhere', async () => {
    let fail = true;
    const { p, views, calls } = page(() => {
      if (fail) throw new Error('down (503)');
      return { count: 0, groups: [] };
    });
    p.open();
    await flush();
    expect(views[views.length - 1]!.failed).toBe(true);
    fail = false;
    window.dispatchEvent(new Event('kelm-teachnotes'));
    await flush();
    expect(calls).toHaveLength(2);
    expect(views[views.length - 1]!.failed).toBe(false);
    p.close();
  });

  it('deletes by the encoded id, shows a failed delete, and reads the list again either way', async () => {
    const { p, calls, views, events } = page((args) => {
      if (String(args.path).endsWith('/delete')) throw new Error('Error: not allowed (403)');
      return { count: 0, groups: [] };
    });
    p.open();
    await p.remove('a/b?c', (e) => String((e as Error).message).replace(/^Error: /, ''));
    await flush();
    expect(calls[1]).toEqual({ path: '/v1/teaching-notes/a%2Fb%3Fc/delete', method: 'POST', body: {} });
    expect(views[views.length - 1]!.deleteFailed).toBe('not allowed (403)');
    expect(events).toEqual(['kelm-teachnotes']);
    expect(calls).toHaveLength(3);
    p.close();
  });
});

describe('what a note shows', () => {
  it.each([
    ['brief', 'tn.k.brief'],
    ['lesson', 'tn.k.lesson'],
    ['watch', 'tn.k.lesson'],
    ['live', 'tn.k.live'],
    ['course', 'tn.k.course'],
    ['anything', 'tn.k.course'],
  ])('about a %s is labelled %s', (kind, key) => {
    expect(aboutKindKey(kind)).toBe(key);
  });

  it('reads only notes from the answer', () => {
    const read = readAnswer({ count: 2, groups: [{ course: 'c1', notes: [{ id: 'a', at: 1, words: 'x', about: { kind: 'live', label: 'Crit' }, lesson: 'L2' }, { id: 3 }] }] });
    expect(read.groups[0]!.notes).toEqual([{ id: 'a', at: 1, words: 'x', about: { kind: 'live', label: 'Crit' }, lesson: 'L2' }]);
  });

  it('encodes the search words in the query', () => {
    expect(notesPath('a&b=c')).toBe('/v1/teaching-notes?q=a%26b%3Dc');
  });

  it('writes the notes as words with CR LF between lines, notes and groups', () => {
    const text = notesText(
      {
        count: 2,
        groups: [
          { title: 'Form One', notes: [{ id: 'a', at: 0, about: { kind: 'brief', label: 'Brief 2' }, lesson: 'Week 3', words: 'Slow down' }] },
          { title: null, notes: [{ id: 'b', at: 0, about: null, words: 'Plain' }] },
        ],
      },
      'not a locale!!',
    );
    expect(text).toBe('# Form One\r\n\r\n1970-01-01T00:00:00.000Z - Brief 2 - Week 3\r\nSlow down\r\n\r\n\r\n# -\r\n\r\n1970-01-01T00:00:00.000Z\r\nPlain\r\n');
  });
});
