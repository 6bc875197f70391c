import { afterEach, describe, expect, it, vi } from 'vitest';
import { guardedInvoke, setCoreViewAs, setCorePreview, readStoredViewAs, viewAsExpired, withStudentView, withViewParam, VIEW_AS_REFUSAL, PREVIEW_REFUSAL } from '../../src/platform';

const core = () => vi.fn(async (name: string, args: Record<string, unknown>) => ({ name, args, email: 'real@x.org', name2: 'Real' }));

describe('View-as guard', () => {
  afterEach(() => {
    setCoreViewAs('');
    setCorePreview('');
  });

  it('refuses writes and refused commands, and tells the page each time', async () => {
    setCoreViewAs('student');
    const raw = core();
    const told = vi.fn();
    window.addEventListener('kelm-viewas-refused', told);
    await expect(guardedInvoke(raw, 'gateway', { path: '/v1/x', method: 'post' })).rejects.toBe('Not in View as: nothing you do here is real. (403)');
    await expect(guardedInvoke(raw, 'gateway', { path: '/v1/x', method: 'PUT', typed: true })).rejects.toEqual(VIEW_AS_REFUSAL);
    await expect(guardedInvoke(raw, 'open_tool', { id: 't' })).rejects.toBe('Not in View as: nothing you do here is real. (403)');
    await expect(guardedInvoke(raw, 'ask', {})).rejects.toBe('Not in View as: nothing you do here is real. (403)');
    expect(told).toHaveBeenCalledTimes(4);
    expect(raw).not.toHaveBeenCalled();
    window.removeEventListener('kelm-viewas-refused', told);
  });

  it('passes own settings and other commands, answers reads from the sample and merges the sample identity', async () => {
    setCoreViewAs('student');
    const raw = core();
    await guardedInvoke(raw, 'gateway', { path: '/v1/comfort?x=1' });
    await guardedInvoke(raw, 'set_language', { language: 'hi' });
    expect(raw).toHaveBeenCalledTimes(2);
    const me = (await guardedInvoke(raw, 'gateway', { path: '/v1/me' })) as Record<string, unknown>;
    expect(me).toMatchObject({ name: 'Lena Ortiz (sample)', shownLogin: 'lena.ortiz.sample', admin: false, staff: false, viewAs: 'student', courseGroups: [] });
    expect(await guardedInvoke(raw, 'project_file', {})).toBeNull();
    expect(await guardedInvoke(raw, 'project_pictures', {})).toEqual({ pictures: [] });
    const courses = (await guardedInvoke(raw, 'gateway', { path: '/v1/courses' })) as { courses: { slug: string; done: number }[] };
    expect(courses.courses.map((c) => [c.slug, c.done])).toEqual([
      ['sample-form-studio', 2],
      ['sample-colour-lab', 5],
    ]);
    await expect(guardedInvoke(raw, 'gateway', { path: '/v1/rooms/sample-school' })).rejects.toBe('Not in the sample unit. (404)');
    setCoreViewAs('hod');
    expect(await guardedInvoke(raw, 'gateway', { path: '/v1/rooms/sample-school' })).toMatchObject({ places: expect.any(Array) });
    expect(raw).toHaveBeenCalledTimes(3);
  });

  it('in the student preview refuses sends with the record and marks reads', async () => {
    setCorePreview('c1');
    const raw = core();
    await expect(guardedInvoke(raw, 'ask', { question: 'q' })).rejects.toEqual(PREVIEW_REFUSAL);
    await expect(guardedInvoke(raw, 'sketchbook_push', {})).rejects.toEqual(PREVIEW_REFUSAL);
    await guardedInvoke(raw, 'gateway', { path: '/v1/courses/x?y=1' });
    expect(raw).toHaveBeenLastCalledWith('gateway', { path: '/v1/courses/x?y=1&view=student' });
  });

  it('takes View-as decisions before the preview rules', async () => {
    setCoreViewAs('faculty');
    setCorePreview('c1');
    const raw = core();
    await expect(guardedInvoke(raw, 'ask', {})).rejects.toBe('Not in View as: nothing you do here is real. (403)');
    await guardedInvoke(raw, 'gateway', { path: '/v1/comfort' });
    expect(raw).toHaveBeenLastCalledWith('gateway', { path: '/v1/comfort?view=student' });
  });

  it('keeps a stored record only while it is young and well formed', () => {
    const now = 1_000_000_000_000;
    const h = 3_600_000;
    expect(readStoredViewAs(JSON.stringify({ role: 'hod', at: now - 8 * h + 60_000 }), now)).toEqual({ role: 'hod', at: now - 8 * h + 60_000 });
    expect(readStoredViewAs(JSON.stringify({ role: 'hod', at: now - 8 * h }), now)).toBeNull();
    expect(readStoredViewAs(JSON.stringify({ role: 'dean', at: now }), now)).toBeNull();
    expect(readStoredViewAs(JSON.stringify({ role: 'hod', at: now + 120_000 }), now)).toBeNull();
    expect(readStoredViewAs('{not json', now)).toBeNull();
    expect(viewAsExpired(now + 61_000, now)).toBe(true);
  });

  it('adds the student view to addresses once', () => {
    expect(withStudentView('/v1/c', true)).toBe('/v1/c?view=student');
    expect(withStudentView('/v1/c?view=student', true)).toBe('/v1/c?view=student');
    expect(withStudentView('/v1/c', false)).toBe('/v1/c');
    expect(withViewParam('https://l.example/x?a=1', true)).toBe('https://l.example/x?a=1&kelm_view=student');
    expect(withViewParam('not a url', true)).toBe('not a url');
  });
});
