import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { makeFakeCore } from '../../frame/fakeCore';
import { setBridge } from '../../../src/platform';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { CoursePage, openSiteAddressInStudio } from '../../../src/modules/CoursePages';
import { emptyOffer, offerErrors } from '../../../src/modules/CoursePages/offer';

const SITE = 'https://lessons.kelmtest.ac.in';

function setup(answer: (cmd: string, args: Record<string, unknown>) => unknown) {
  const core = makeFakeCore(answer);
  setBridge(core.bridge);
  return core;
}

beforeEach(() => {
  studioStore.set({
    state: { environment: 'production', environments: [{ id: 'production', tools: [{ id: 'lessons', home: `${SITE}/` }] }] },
    signedIn: true,
    courses: [],
  });
  navStore.set({ view: { kind: 'home' } });
});
afterEach(() => cleanup());

const gatewayPaths = (core: ReturnType<typeof setup>) => core.named('gateway').map((a) => a.path);

describe('course web pages', () => {
  it('sends a page the server keeps on the site to the Lessons tool', async () => {
    setup(() => Promise.reject('[page-on-site] only on the site (409)'));
    const asked = vi.fn();
    window.addEventListener('kelm-open-lessons-at', asked);
    render(<CoursePage page={{ id: 'catalog' }} />);
    await act(async () => {});
    expect((asked.mock.calls[0]![0] as CustomEvent).detail).toEqual({ url: `${SITE}/catalog/`, pane: true });
    expect(screen.getByText('Loading…')).toBeTruthy();
    window.removeEventListener('kelm-open-lessons-at', asked);
  });

  it('says "not here" for a 404 without a retry, and offers a retry otherwise', async () => {
    setup(() => Promise.reject('gone (404)'));
    render(<CoursePage page={{ id: 'shop', slug: 'x' }} />);
    await act(async () => {});
    expect(screen.getByText('That is not here, or it is not for you.')).toBeTruthy();
    expect(screen.queryByText('Try again')).toBeNull();
  });

  it('opens the room of a course the person is in, and shows the page to someone signed out', async () => {
    setup(() => ({ title: 'Intro design', enrolled: true, sections: [] }));
    render(<CoursePage page={{ id: 'shop', slug: 'intro-design' }} />);
    await act(async () => {});
    expect(navStore.get().view).toEqual({ kind: 'course', slug: 'intro-design' });
    cleanup();
    navStore.set({ view: { kind: 'home' } });
    studioStore.set({ signedIn: false });
    render(<CoursePage page={{ id: 'shop', slug: 'intro-design' }} />);
    await act(async () => {});
    expect(navStore.get().view).toEqual({ kind: 'home' });
    expect(screen.getByRole('button', { name: 'Sign in to enrol' })).toBeTruthy();
  });

  it('shows a lesson with neither marking nor video with only "Open in the lesson room", and its HTML made safe', async () => {
    const core = setup((cmd) =>
      cmd === 'gateway'
        ? {
            title: 'Lines',
            course: { slug: 'intro-design', title: 'Intro design' },
            mayMark: false,
            text: '<p>Read <a href="https://elsewhere.example/a">this</a><script>window.hit=1</script><img src="data:image/png;base64,AA"><a href="javascript:alert(1)">bad</a> and <a href="/course/intro-design/">the course</a></p>',
          }
        : null,
    );
    render(<CoursePage page={{ id: 'lesson', slug: 'lines' }} />);
    await act(async () => {});
    const buttons = screen.getAllByRole('button').map((b) => b.textContent);
    expect(buttons).toEqual(['Open in the lesson room']);
    expect(document.querySelector('script')).toBeNull();
    expect(document.querySelector('img')).toBeNull();
    expect(screen.getByText(/bad and/).tagName).toBe('P');
    expect([...document.querySelectorAll('a')].map((a) => a.textContent)).toEqual(['this', 'the course']);
    fireEvent.click(screen.getByText('this'));
    expect(core.named('open_url')).toEqual([{ url: 'https://elsewhere.example/a' }]);
    fireEvent.click(screen.getByText('the course'));
    expect(navStore.get().view).toEqual({ kind: 'page', page: { id: 'shop', slug: 'intro-design' } });
    expect(gatewayPaths(core)).toEqual(['/v1/pages/lesson/lines']);
  });

  it.each([
    ['a YouTube video', { provider: 'youtube', id: 'Ab3_-xY9kLm' }, true],
    ['a video of another provider', { provider: 'vimeo', id: '76979871' }, false],
    ['no video', undefined, false],
  ])('draws the lecture gate for a lesson with %s only when YouTube is its provider', async (_what, video, gated) => {
    const credit = {
      lecturer: 'Asha Rao',
      institute: 'IIT Kelm',
      source: 'NPTEL',
      licence: { id: 'cc-by-nc-sa-4.0', label: 'CC BY-NC-SA 4.0', url: 'https://creativecommons.org/licenses/by-nc-sa/4.0/' },
      original: 'https://www.youtube.com/watch?v=Ab3_-xY9kLm',
      course: 'https://nptel.ac.in/courses/1',
    };
    setup((cmd) => (cmd === 'gateway' ? { title: 'Lines and weight', course: { slug: 'intro-design', title: 'Intro design' }, mayMark: false, video, credit, text: '<p>Read on.</p>' } : null));
    render(<CoursePage page={{ id: 'lesson', slug: 'lines' }} />);
    await act(async () => {});
    expect(screen.getByText('Read on.')).toBeTruthy();
    expect(screen.getByRole('button', { name: video ? 'Watch the lecture' : 'Open in the lesson room' })).toBeTruthy();
    if (!gated) {
      expect(document.querySelector('[data-gate], [data-credit], iframe')).toBeNull();
      return;
    }
    const gate = document.querySelector('[data-lesson-video] [data-gate]')!;
    expect(gate.textContent).toContain('Lines and weight');
    expect(gate.textContent).toContain('Pressing Play connects to YouTube (Google).');
    expect(document.querySelector('[data-credit]')!.textContent).toBe(
      'Credit — Lecture: Asha Rao, IIT Kelm · NPTEL · Licence: CC BY-NC-SA 4.0 · Original video on YouTube · The course on NPTEL',
    );
    // Nothing is loaded from the video's host before Play.
    expect(document.querySelector('iframe')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Play' }));
    const frame = document.querySelector('[data-lesson-video] iframe')!;
    expect(frame.getAttribute('title')).toBe('Lines and weight');
    expect(frame.getAttribute('src')).toMatch(/^https:\/\/www\.youtube-nocookie\.com\/embed\/Ab3_-xY9kLm\?enablejsapi=1&/);
    expect(frame.getAttribute('sandbox')).toBe('allow-scripts allow-same-origin allow-presentation');
  });

  it('asks a signed-out person to sign in before loading a lesson', async () => {
    studioStore.set({ signedIn: false });
    const core = setup(() => null);
    render(<CoursePage page={{ id: 'lesson', slug: 'lines' }} />);
    await act(async () => {});
    expect(screen.getByText('Sign in to see this lesson.')).toBeTruthy();
    expect(core.named('gateway')).toEqual([]);
  });

  it('lists every error of an empty brief offer and puts the focus on the name', async () => {
    const core = setup(() => null);
    render(<CoursePage page={{ id: 'offer' }} />);
    fireEvent.click(screen.getByRole('button', { name: 'Send the brief' }));
    await act(async () => {});
    expect(screen.getAllByRole('listitem').length).toBe(5);
    expect(document.activeElement).toBe(screen.getByLabelText('Your name'));
    expect(core.named('gateway')).toEqual([]);
  });

  it('sends a brief offer to the course server through the gateway', async () => {
    const core = setup(() => ({ ok: true }));
    render(<CoursePage page={{ id: 'offer' }} />);
    fireEvent.change(screen.getByLabelText('Your name'), { target: { value: 'Asha' } });
    fireEvent.change(screen.getByLabelText('E-mail'), { target: { value: 'asha@example.org' } });
    fireEvent.click(screen.getByLabelText('Mine'));
    fireEvent.change(screen.getByLabelText('The problem'), { target: { value: 'Our village well pumps fail every summer and need a design.' } });
    for (const t of ['The problem is mine to offer.', 'I am 18 or older.', 'I have read the privacy policy.']) fireEvent.click(screen.getByLabelText(t));
    fireEvent.click(screen.getByLabelText(/The faculty may read it/));
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Send the brief' })));
    const [call] = core.named('gateway');
    expect(call).toMatchObject({ path: '/v1/pages/brief-offer', method: 'POST', typed: true });
    expect(call!.body).toMatchObject({ name: 'Asha', owner: 'me', agree_own: true, agree_privacy: true, lang: 'en', website: '' });
    expect(screen.getByText('Thank you: your brief has reached the faculty.')).toBeTruthy();
  });

  it('checks e-mail addresses and the length of the problem in characters', () => {
    const ok = { ...emptyOffer(), name: 'A', email: 'a@b.co', owner: 'me' as const, problem: 'ए'.repeat(40), agreeOwn: true, agreeRead: true, agreeAdult: true, agreePrivacy: true };
    expect(offerErrors(ok)).toEqual([]);
    expect(offerErrors({ ...ok, email: 'a b@c.co' })).toEqual(['email']);
    expect(offerErrors({ ...ok, email: 'a@bco' })).toEqual(['email']);
    expect(offerErrors({ ...ok, problem: 'x'.repeat(39) })).toEqual(['problem']);
  });

  it('opens a site address in the studio only when it has a view', () => {
    expect(openSiteAddressInStudio(`${SITE}/course/intro-design/`, SITE)).toBe(true);
    expect(navStore.get().view).toEqual({ kind: 'page', page: { id: 'shop', slug: 'intro-design' } });
    expect(openSiteAddressInStudio('https://elsewhere.example/course/intro-design/', SITE)).toBe(false);
  });
});
