import { beforeEach, describe, expect, it, vi } from 'vitest';
import { coursesFields, inboxFields, listenCourseLists, loadCourseLists } from '../../src/frame/courseLists';
import { signedOutFields, studioStore } from '../../src/frame/kit3';
import { sourceEntries } from '../../src/frame/palette';

const COURSES = {
  known: true,
  courses: [
    { slug: 'form', title: 'Form Studio', teaching: false, teachers: [{ name: 'Asha Rao' }] },
    { slug: 'colour', title: '', teaching: true },
    { slug: '', title: 'No slug' },
    'junk',
  ],
};
const INBOX = {
  unseen: 1,
  items: [
    { id: 1, course: 'form', verb: 'published', thing: { id: 7, kind: 'brief', title: ' Chair for a reading room ' } },
    { id: 2, course: 'form', verb: 'asked', thing: { id: 9, kind: 'crit', title: 'Pin-up' } },
    { id: 3, course: 'form', verb: 'published', thing: { id: 'b8', kind: 'brief', title: '  ' } },
    { id: 4, verb: 'message', text: 'no thing' },
  ],
};

function answers(over: Record<string, () => Promise<unknown>> = {}) {
  const table: Record<string, () => Promise<unknown>> = {
    '/v1/courses': async () => COURSES,
    '/v1/inbox': async () => INBOX,
    ...over,
  };
  return vi.fn((path: string) => (table[path] ?? (() => Promise.reject(new Error(`no ${path}`))))());
}

describe('what the loader keeps of the answers', () => {
  it.each([
    ['a list', COURSES, ['form', 'colour'], { form: 'Form Studio', colour: 'colour' }],
    ['no list', { known: true }, [], {}],
    ['not a record', null, [], {}],
  ])('courses from %s', (_, answer, slugs, names) => {
    const f = coursesFields(answer);
    expect(f.courses!.map((c) => (c as { slug: string }).slug)).toEqual(slugs);
    expect(f.courseNames).toEqual(names);
  });

  it('names the briefs the inbox is about, by their thing id', () => {
    expect(inboxFields(INBOX)).toEqual({ inbox: INBOX, inboxErr: false, briefNames: { '7': 'Chair for a reading room' } });
    expect(inboxFields('nonsense')).toEqual({ inbox: { items: [] }, inboxErr: false, briefNames: {} });
  });
});

describe('loading into the studio store', () => {
  beforeEach(() => studioStore.set({ ...signedOutFields(), signedIn: true }));

  it('fills the courses, names and inbox, and the palette lists them without any screen shown', async () => {
    await loadCourseLists(answers());
    const s = studioStore.get();
    expect(s.courses).toHaveLength(2);
    expect(s.courseNames).toEqual({ form: 'Form Studio', colour: 'colour' });
    expect(s.inbox).toBe(INBOX);
    expect(s.inboxErr).toBe(false);
    const moves = { course: vi.fn(), brief: vi.fn(), project: vi.fn() };
    const entries = sourceEntries({ courses: s.courses, briefs: s.briefNames, projects: null }, moves, (c) => `Teaches ${c}`);
    expect(entries.map((e) => [e.kind, e.label])).toEqual([
      ['course', 'Form Studio'],
      ['course', 'colour'],
      ['person', 'Asha Rao'],
      ['brief', 'Chair for a reading room'],
    ]);
    entries[3]!.run();
    expect(moves.brief).toHaveBeenCalledWith('7');
  });

  it('a failed course read leaves the list unread; a failed inbox read is marked', async () => {
    const fail = () => Promise.reject(new Error('offline'));
    await loadCourseLists(answers({ '/v1/courses': fail, '/v1/inbox': fail }));
    expect(studioStore.get().courses).toBeNull();
    expect(studioStore.get().inboxErr).toBe(true);
  });

  it('a failed course read is tried again twice while it is the newest load, and no more', async () => {
    vi.useFakeTimers();
    try {
      studioStore.set({ signedIn: true, courses: null });
      let fails = 2;
      const read = answers({ '/v1/courses': async () => (fails-- > 0 ? Promise.reject(new Error('offline')) : COURSES) });
      await loadCourseLists(read);
      expect(studioStore.get().courses).toBeNull();
      await vi.advanceTimersByTimeAsync(3_000);
      expect(studioStore.get().courses).toBeNull();
      await vi.advanceTimersByTimeAsync(10_000);
      expect(studioStore.get().courseNames).toMatchObject({ form: 'Form Studio' });

      studioStore.set({ courses: null });
      const never = answers({ '/v1/courses': () => Promise.reject(new Error('offline')) });
      await loadCourseLists(never);
      await vi.advanceTimersByTimeAsync(60_000);
      expect(never.mock.calls.filter(([p]) => p === '/v1/courses')).toHaveLength(3);
      expect(studioStore.get().courses).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('an answer that arrives after the sign-out, or after a newer load, is dropped', async () => {
    let release: (v: unknown) => void = () => {};
    const slow = answers({ '/v1/courses': () => new Promise((r) => (release = r)) });
    const first = loadCourseLists(slow);
    studioStore.set(signedOutFields());
    release(COURSES);
    await first;
    expect(studioStore.get().courses).toBeNull();

    studioStore.set({ signedIn: true });
    const older = loadCourseLists(answers({ '/v1/courses': () => new Promise((r) => (release = r)) }));
    await loadCourseLists(answers({ '/v1/courses': async () => ({ courses: [{ slug: 'new', title: 'Joined' }] }) }));
    release(COURSES);
    await older;
    expect(studioStore.get().courseNames).toEqual({ new: 'Joined' });
  });

  it('"kelm-inbox" reads the inbox again while signed in, not after', async () => {
    const read = answers();
    const stop = listenCourseLists(read);
    window.dispatchEvent(new Event('kelm-inbox'));
    await vi.waitFor(() => expect(studioStore.get().inbox).toBe(INBOX));
    studioStore.set(signedOutFields());
    window.dispatchEvent(new Event('kelm-inbox'));
    stop();
    window.dispatchEvent(new Event('kelm-inbox'));
    expect(read.mock.calls.map(([p]) => p)).toEqual(['/v1/inbox']);
  });
});
