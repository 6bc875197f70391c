import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { act } from 'react';
import { CourseView, nextLessonOf, RoutedScreens, routeTable, shownRoutes, teachesCourse, type Route, type RouteFacts } from '../../../src/modules/App/routes';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { betaShown, BETA_ENDS, currentEnvironment, envBadge, lessonsAddress } from '../../../src/modules/App/frameModel';
import type { View } from '../../../src/frame/kit3';

afterEach(cleanup);

const facts = (view: View, more: Partial<RouteFacts> = {}): RouteFacts => ({
  view,
  signedIn: true,
  user: 'ana',
  officeStaff: false,
  teaching: false,
  coursesLoaded: true,
  companion: false,
  roomFile: false,
  proofCall: false,
  sheet: false,
  lookOpen: false,
  playing: false,
  critOpen: false,
  studioBar: false,
  ...more,
});

const table = routeTable({ home: () => <p>home screen</p>, you: (page) => <p>you at {page}</p>, toolSlot: () => <div data-tool-slot="" /> });

describe('the routing table', () => {
  it('draws a screen for every view kind the frame routes to', () => {
    const kinds = ['home', 'office', 'you', 'page', 'wire', 'library', 'qovi', 'place', 'album', 'aimap', 'studio', 'course', 'proof', 'defences', 'newcourse', 'room', 'sealed', 'tool', 'pkg', 'kelmhub'];
    for (const kind of kinds) {
      const f = facts({ kind, id: 'x', room: 'r1', page: 'you' }, { officeStaff: true, companion: true });
      expect(shownRoutes(table, f).length, kind).toBeGreaterThan(0);
    }
  });

  it.each<[string, View, Partial<RouteFacts>, string[]]>([
    ['a spinner while a teacher\'s courses load', { kind: 'home' }, { teaching: true, coursesLoaded: false }, ['loading']],
    ['the office for office staff', { kind: 'office' }, { officeStaff: true }, ['own']],
    ['a spinner while the office identity is unknown', { kind: 'office' }, { officeStaff: null }, ['loading']],
    ['nothing of the office for others', { kind: 'office' }, { officeStaff: false }, []],
    ['the accounts screen for you/join', { kind: 'you', page: 'join' }, {}, ['own']],
    ['why accounts are not shown while signed out', { kind: 'you', page: 'accounts' }, { signedIn: false }, ['signedOut']],
    ['sign-ups only signed in', { kind: 'you', page: 'signups' }, { signedIn: false }, []],
    ['teaching places for t- ids', { kind: 'place', id: 't-today' }, {}, ['own']],
    ['the Reviews screen', { kind: 'place', id: 't-reviews' }, {}, ['own']],
    ['an unknown teaching place says so', { kind: 'place', id: 't-wall' }, {}, ['teachPlace']],
    ['an unknown studio place says so', { kind: 'place', id: 'nowhere' }, {}, ['place']],
    ['a closed layer over a teaching place', { kind: 'place', id: 't-wall' }, { lookOpen: true }, ['teachPlace', 'layer']],
    ['an album without its course says so', { kind: 'album' }, { roomFile: true }, ['layer', 'album']],
    ['a proof view with a room says where talks open', { kind: 'proof', slug: 'c', room: 'r1' }, {}, ['proofRoom']],
    ['a course site page', { kind: 'page', page: { id: 'bugs' } }, {}, ['own']],
    ['the course view draws the person\'s course', { kind: 'course', slug: 'c' }, {}, ['own']],
    ['the sealed system for office staff', { kind: 'sealed', id: 's1', url: 'https://erp.example.ac.in/' }, { officeStaff: true }, ['own']],
    ['the crit room instead of the lesson room', { kind: 'room', slug: 'c' }, { critOpen: true }, ['own']],
    ['the studio bar last, not with a crit open', { kind: 'album' }, { studioBar: true }, ['album', 'own']],
    ['the Library and the wire draw their own screens', { kind: 'library' }, {}, ['own']],
    ['the AI map, a place of its own', { kind: 'aimap' }, {}, ['own']],
    ['the Kelmhub project pages', { kind: 'kelmhub' }, {}, ['own']],
  ])('%s', (_n, view, more, want) => {
    const got = shownRoutes(table, facts(view, more)).map((r) => {
      const el = r.screen(facts(view, more)) as { props?: { reason?: string }; type?: unknown };
      return el?.props?.reason ?? (typeof el?.type === 'function' && (el.type as { name: string }).name === 'Loading' ? 'loading' : 'own');
    });
    expect(got).toEqual(want);
  });

  it('the office view opens the Office page at its place, old place names included', () => {
    const page = (view: Record<string, unknown>) =>
      (shownRoutes(table, facts({ kind: 'office', ...view } as never, { officeStaff: true }))[0]!.screen(facts({ kind: 'office', ...view } as never, { officeStaff: true })) as { props: { place: string; unit: string } }).props;
    expect(page({ place: 'timetable' })).toMatchObject({ place: 'tt-board' });
    expect(page({ place: 'tt-review', unit: 'tavrel' })).toMatchObject({ place: 'tt-review', unit: 'tavrel' });
    expect(page({})).toMatchObject({ place: 'tt-today' });
    expect(page({ place: 'my-timetable' })).toMatchObject({ place: 'tt-my' });
  });

  it('keeps a failing screen inside its boundary: the rows beside it still draw', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const Boom = () => {
      throw new Error('boom');
    };
    const t: Route[] = [
      { kind: 'wire', screen: () => <Boom /> },
      { kind: '*', scope: 'part' as const, screen: () => <p>still here</p> },
    ];
    render(<RoutedScreens table={t} facts={facts({ kind: 'wire' })} />);
    expect(screen.getByText('still here')).toBeTruthy();
    expect(screen.getByText('This page stopped working. The rest of Kelm Studio still works.')).toBeTruthy();
  });

  it('says why a view is not drawn and offers the way back', () => {
    render(<RoutedScreens table={table} facts={facts({ kind: 'place', id: 'nowhere' })} />);
    expect(screen.getByRole('heading').textContent).toBe('Not shown here');
    expect(screen.getByText('There is no such place in your studio.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Go to Home' })).toBeTruthy();
    expect(screen.queryByText('This screen is not built yet.')).toBeNull();
  });
});

describe('the course view', () => {
  it.each<[string, unknown, boolean | null]>([
    ['a course the person teaches', [{ slug: 'c', teaching: true }], true],
    ['a course the person studies', [{ slug: 'c', teaching: false }, { slug: 'd', teaching: true }], false],
    ['a course not in the list', [{ slug: 'd', teaching: true }], false],
    ['a list not loaded yet', null, null],
  ])('%s', (_n, courses, want) => {
    expect(teachesCourse(courses, 'c')).toBe(want);
  });

  it('for a student the course is its room, and Back skips the course view', async () => {
    const back = [{ kind: 'place', id: 'learn' }] as View[];
    navStore.set({ view: { kind: 'course', slug: 'c' }, hist: { back, fwd: [] } });
    studioStore.set({ courses: null });
    render(<CourseView slug="c" />);
    expect(navStore.get().view).toEqual({ kind: 'course', slug: 'c' });
    await act(async () => studioStore.set({ courses: [{ slug: 'c', teaching: false }] }));
    expect(navStore.get().view).toEqual({ kind: 'room', slug: 'c' });
    expect(navStore.get().hist.back).toEqual(back);
  });

  it('for its teacher the course view stays, drawing the course page', async () => {
    navStore.set({ view: { kind: 'course', slug: 'c' }, hist: { back: [], fwd: [] } });
    studioStore.set({ courses: [{ slug: 'c', teaching: true }] });
    await act(async () => void render(<CourseView slug="c" />));
    expect(navStore.get().view).toEqual({ kind: 'course', slug: 'c' });
  });
});

describe('the frame\'s facts', () => {
  const state = (box: unknown, id = 'b1') => ({
    environment: id,
    environments: [
      { id: 'production', name: 'Vaxo', tools: [{ id: 'lessons', name: 'Lessons', start: 'https://kelmhub.in/' }] },
      { id: 'b1', name: 'Test school', tools: [{ id: 'lessons', name: 'Lessons', start: 'https://lessons.kelmtest.ac.in/' }, { id: 'swayam', outside: true }], box },
      { id: 'dev', name: 'Development', tools: [] },
    ],
  });

  it.each<[unknown, string, string | null]>([
    [null, 'production', null],
    [{ domain: 'kelmtest.ac.in', verified: false, fingerprint: 'ab12' }, 'b1', 'kelmtest.ac.in · not verified'],
    [{ domain: 'kelmtest.ac.in', verified: true, fingerprint: 'ab12' }, 'b1', 'kelmtest.ac.in'],
    [null, 'dev', 'Development'],
  ])('the badge for %j on %s', (box, id, text) => {
    expect(envBadge(currentEnvironment(state(box, id)))?.text ?? null).toBe(text);
  });

  it('the unverified badge names the domain and key', () => {
    const b = envBadge(currentEnvironment(state({ domain: 'kelmtest.ac.in', verified: false, fingerprint: 'ab12' })));
    expect(b?.title).toBe('Connected to kelmtest.ac.in (not verified) · key ab12');
  });

  it('the beta chip goes with the page loaded after 2026 in India', () => {
    expect(betaShown(BETA_ENDS)).toBe(true);
    expect(betaShown(BETA_ENDS + 1000)).toBe(false);
    expect(new Date(BETA_ENDS).toISOString()).toBe('2026-12-31T18:29:59.000Z');
  });

  it.each<[unknown, string | null]>([
    ['/report-a-bug/?from=app', 'https://lessons.kelmtest.ac.in/report-a-bug/?from=app'],
    [{ url: 'https://lessons.kelmtest.ac.in/c1', pane: true }, 'https://lessons.kelmtest.ac.in/c1'],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    [42, null],
  ])('the lessons address %j opens as %s', (detail, want) => {
    expect(lessonsAddress(detail, currentEnvironment(state(null)))).toBe(want);
  });
});

describe("a course room's head", () => {
  it('is the course\'s title as the studio knows it, and the room\'s address until it is known', () => {
    const room = (slug: string) => shownRoutes(table, facts({ kind: 'room', slug })).find((r) => r.kind === 'room')!.screen(facts({ kind: 'room', slug }));
    studioStore.set({ courses: [{ slug: 'form', title: 'Form and Space' }] });
    expect((room('form') as { props: { title: string } }).props.title).toBe('Form and Space');
    expect((room('gone') as { props: { title: string } }).props.title).toBe('');
    studioStore.set({ courses: null });
  });
});

describe("a course room's next lesson", () => {
  const courses = [
    { slug: 'form', nextLesson: { title: 'Planes', url: 'https://lessons.kelmtest.ac.in/lesson/t1/' } },
    { slug: 'odd', nextLesson: { title: 'x', url: 'javascript:alert(1)' } },
    { slug: 'none', nextLesson: null },
  ];
  it.each([
    ['form', courses, 'https://lessons.kelmtest.ac.in/lesson/t1/'],
    ['odd', courses, null],
    ['none', courses, null],
    ['gone', courses, null],
    ['form', null, null],
  ])('%s in %j opens on %s', (slug, list, want) => {
    expect(nextLessonOf(slug, list)).toBe(want);
  });
});
