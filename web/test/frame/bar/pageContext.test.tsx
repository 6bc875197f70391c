import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { StudioBar } from '../../../src/modules/StudioBar';
import { studioBar, useBarApp, useBarContext, viewCourse } from '../../../src/frame/bar';
import { readLeftLecture, leftLecture } from '../../../src/frame/bar/pageContext';
import { makeFakeCore } from '../fakeCore';

afterEach(() => {
  cleanup();
  studioBar.ops.reset();
  leftLecture.set({ lecture: null });
});

describe('the course a view is about', () => {
  it.each([
    [{ kind: 'room', slug: 'design-101' }, 'design-101'],
    [{ kind: 'course', slug: 'form-1' }, 'form-1'],
    [{ kind: 'wire', slug: 'form-1' }, 'form-1'],
    [{ kind: 'page', page: { id: 'shop', slug: 'form-1' } }, 'form-1'],
    [{ kind: 'page', page: { id: 'lesson', slug: 'joints-4' } }, null],
    [{ kind: 'room', slug: 'Design 101' }, null],
    [{ kind: 'home' }, null],
    [{ kind: 'studio', slug: 'form-1' }, null],
  ])('%j is about %s', (view, course) => {
    expect(viewCourse(view)).toBe(course);
  });
});

describe('the lecture left in a room', () => {
  it('keeps a lecture with an address and a course, and drops the rest', () => {
    expect(readLeftLecture({ slug: 'form-1', title: 'Joints', url: 'https://l.example/4', t: 75, d: null })).toEqual({
      slug: 'form-1',
      title: 'Joints',
      url: 'https://l.example/4',
      t: 75,
      d: null,
    });
    expect(readLeftLecture({ slug: 'form-1', title: 'Joints', url: '', t: 75 })).toBeNull();
    expect(readLeftLecture({ slug: '../x', url: 'https://l.example/4' })).toBeNull();
  });
});

function Page({ part, decl }: { part: Parameters<typeof useBarApp>[0]; decl: Parameters<typeof useBarContext>[0] }) {
  useBarApp(part);
  useBarContext(decl);
  return null;
}

describe('the shell page feeds the bar', () => {
  const signIn = () => {
    setBridge(makeFakeCore((cmd) => (cmd === 'outbox_list' ? [] : null)).bridge);
    studioStore.set({ signedIn: true, myUser: 'asha' });
  };

  it('takes the course from the view, a page\'s course and dock over it, and the lecture left in a room', () => {
    signIn();
    act(() => navStore.set({ view: { kind: 'room', slug: 'design-101' } }));
    render(<StudioBar />);
    expect(studioBar.course()).toBe('design-101');
    expect(typeof studioBar.get().app?.keepNote).toBe('function');
    expect(typeof studioBar.get().app?.join).toBe('function');

    const part = { course: 'form-1', dock: { make: { slug: 'form-1', kind: 'easel', title: 'Easel', sub: 'Form One' } } };
    const decl = { toDefault: 'teachme' };
    const shown = render(<Page part={part} decl={decl} />);
    expect(studioBar.course()).toBe('form-1');
    expect(studioBar.get().app?.dock?.make?.title).toBe('Easel');
    expect(studioBar.context().toDefault).toBe('teachme');

    act(() => window.dispatchEvent(new CustomEvent('kelm-room-left', { detail: { slug: 'design-101', title: 'Joints', url: 'https://l.example/4', t: 30, d: 600 } })));
    expect(studioBar.get().app?.dock?.watch).toMatchObject({ slug: 'design-101', title: 'Joints', t: 30, d: 600, opens: true });
    expect(studioBar.get().app?.dock?.make).toBeTruthy();

    shown.unmount();
    expect(studioBar.course()).toBe('design-101');
    expect(studioBar.get().app?.dock?.make).toBeUndefined();
    expect(studioBar.context().toDefault).toBeUndefined();
  });
});
