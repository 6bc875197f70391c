import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { navStore, resetPerson, studioStore } from '../../../src/frame/kit3';
import { chooseView } from '../../../src/frame/nav';
import { Home } from '../../../src/modules/Home';
import { readBeta } from '../../../src/modules/Home/beta';
import { accessMemberships, rebuildAccess, timetableAccess, unitAccess, weekUnit } from '../../../src/frame/timetableAccess';
import { makeFakeCore } from '../../frame/fakeCore';
import { translate } from '../../../src/i18n/lang';
import { officeState } from '../../../src/modules/Office/model';

const membership = (slug: string, role: string, over: Record<string, unknown> = {}) => ({ unit: { slug, short: slug.toUpperCase() }, role, state: 'active', ...over });
const identity = (roles: string[]) => ({ me: { roles, dept: { key: 'd', short: 'D' }, today: '2026-09-01' }, terms: null });

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  resetPerson();
});

describe('reading the beta answer', () => {
  it.each([
    ['missions with a round', { tester: true, round: 2, missions: [{ id: 'm1', title: 'Catch a moment', about: 'In any lesson', url: '/app/x/', done: true }] }, { round: 2, titles: ['Catch a moment'], done: [true] }],
    ['a bare list, names and states', [{ name: 'Pin up', state: 'done' }, { title: 'Write a week page' }], { round: null, titles: ['Pin up', 'Write a week page'], done: [true, false] }],
    ['items instead of missions, untitled entries skipped', { items: [{ id: 3, title: 'Ask the AI' }, { id: 4 }, 'x'] }, { round: null, titles: ['Ask the AI'], done: [false] }],
  ])('%s', (_, answer, want) => {
    const b = readBeta(answer)!;
    expect(b.round).toBe(want.round);
    expect(b.missions.map((m) => m.title)).toEqual(want.titles);
    expect(b.missions.map((m) => m.done)).toEqual(want.done);
  });

  it.each([
    ['not a tester', { tester: false, missions: [{ title: 'A' }] }],
    ['no missions', { tester: true, missions: [] }],
    ['nothing', null],
  ])('shows nothing for %s', (_, answer) => expect(readBeta(answer)).toBeNull());
});

describe('the timetable access', () => {
  it('reads active memberships, home unit first, each unit once', () => {
    const me = {
      memberships: [membership('arch', 'faculty'), membership('des', 'student', { home: true }), membership('old', 'faculty', { state: 'ended' }), membership('arch', 'staff'), membership('x', 'guest')],
    };
    expect(accessMemberships(me).map((m) => [m.slug, m.role])).toEqual([
      ['des', 'student'],
      ['arch', 'faculty'],
    ]);
  });

  it.each([
    ['a teacher of the unit', 'faculty', identity(['viewer']), { state: 'ok', myTimetable: true, myWeek: false }],
    ['office staff holding faculty in the timetable', 'office', identity(['office', 'faculty']), { state: 'ok', myTimetable: true, myWeek: false }],
    ['office staff without it', 'office', identity(['office']), { state: 'ok', myTimetable: false, myWeek: false }],
    ['a student', 'student', identity([]), { state: 'none', myTimetable: false, myWeek: true }],
    ['a unit whose identity failed', 'faculty', null, { state: 'error', myTimetable: false, myWeek: false }],
  ])('%s', (_, role, id, want) => {
    expect(unitAccess({ slug: 'u', short: 'U', role, home: false }, id, (me) => officeState(me, null).kind)).toMatchObject(want);
  });

  it('takes the student week first, then a timetable that reads', () => {
    const u = (slug: string, over: object) => ({ slug, short: slug, home: false, unitRole: 'faculty', state: 'ok' as const, myTimetable: false, myWeek: false, ...over });
    expect(weekUnit([u('a', { myTimetable: true, state: 'error' }), u('b', { myTimetable: true })])?.slug).toBe('b');
    expect(weekUnit([u('a', { myTimetable: true }), u('s', { myWeek: true })])?.slug).toBe('s');
    expect(weekUnit([u('a', {})])).toBeNull();
  });

  it('keeps only the newest read and announces it; a person reset empties it', async () => {
    const gates: Record<string, (v: unknown) => void> = {};
    setBridge(
      makeFakeCore((_cmd, args) => {
        const path = String(args.path ?? '');
        if (path === '/v1/units/me') return new Promise((r) => (gates[`me${Object.keys(gates).length}`] = r));
        if (path.endsWith('/me')) return { roles: ['viewer'], dept: { key: 'd', short: 'D' } };
        return { terms: [] };
      }).bridge,
    );
    const heard = vi.fn();
    window.addEventListener('kelm-timetable-access', heard);
    const first = rebuildAccess();
    const second = rebuildAccess();
    gates.me1!({ memberships: [membership('new', 'faculty')] });
    await second;
    gates.me0!({ memberships: [membership('old', 'faculty')] });
    await first;
    expect(timetableAccess()?.map((u) => u.slug)).toEqual(['new']);
    expect(heard).toHaveBeenCalledTimes(1);
    resetPerson();
    expect(timetableAccess()).toBeNull();
    window.removeEventListener('kelm-timetable-access', heard);
  });
});

describe('Home with missions, the week row and the footer', () => {
  const answer = (beta: unknown) => (cmd: string, args: Record<string, unknown>) => {
    const path = String(args.path ?? '');
    if (cmd === 'caught_due') return [];
    if (path === '/v1/beta') return beta;
    if (path === '/v1/units/me') return { memberships: [membership('arch', 'student', { home: true })] };
    if (path.startsWith('/v1/office/arch/terms/t1/week?group=A1&date=2026-08-20'))
      return { week: 3, published: '2026-08-01 10:00:00', blocks: [{ id: 'o1', code: 'AR 101', title: 'Studio One', block: 'studio_calendar', w: 1, we: 4, venues: ['Room 1'], fac: ['Teacher A'] }] };
    if (path.startsWith('/v1/office/'))
      return path.endsWith('/me') ? { roles: [], groups: [{ id: 'A1', short: 'A1' }], today: '2026-08-20', term: { key: 't1', name: 'Autumn' } } : { terms: [] };
    if (path.startsWith('/v1/home')) return { coming: [] };
    return null;
  };

  it('shows the missions, folds them for the person, and opens the week from its row', async () => {
    setBridge(makeFakeCore(answer({ tester: true, round: 1, missions: [{ id: 'a', title: 'Catch a moment', done: true }, { id: 'b', title: 'Write a week page', url: 'https://x/app/y/' }] })).bridge);
    studioStore.set({ signedIn: true, courses: [], desk: { coming: [] }, inbox: [], myThings: [], state: { version: '0.5.10' } });
    const opened = vi.fn();
    window.addEventListener('kelm-open-lessons-at', opened);
    render(<Home />);
    expect(await screen.findByText('Write a week page')).toBeTruthy();
    expect(screen.getByText(/Round 1 · 1 of 2 done/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: translate('beta.open') }));
    expect((opened.mock.calls[0]![0] as CustomEvent).detail).toBe('https://x/app/y/');
    fireEvent.click(screen.getByRole('button', { name: translate('beta.fold') }));
    expect(screen.queryByText('Write a week page')).toBeNull();
    expect(localStorage.getItem('kelm-beta-folded')).toBe('1');
    window.removeEventListener('kelm-open-lessons-at', opened);

    fireEvent.click(await screen.findByRole('button', { name: /My week/ }));
    expect(screen.getByRole('button', { name: /Home/ })).toBeTruthy();
    // The student's week: their batch's published blocks of the week that holds the Office's today.
    expect(await screen.findByText('AR 101 Studio One · weeks 1–4 · Room 1 · Teacher A', undefined, { timeout: 10_000 })).toBeTruthy();
    expect(screen.getByText(/^Week 3 · /)).toBeTruthy();
    expect(screen.queryByText('Your beta missions')).toBeNull();
    // Home chosen in the sidebar from the week shows Home again.
    navStore.set({ view: { kind: 'home' } });
    act(() => chooseView({ kind: 'home' }));
    expect(screen.queryByText(/^Week 3 · /)).toBeNull();
    expect(screen.getByRole('button', { name: /My week/ })).toBeTruthy();
  }, 15_000);

  it('leaves the missions out for a person the server does not count as a tester, and ends with the footer links', async () => {
    const core = makeFakeCore(answer({ tester: false }));
    setBridge(core.bridge);
    studioStore.set({ signedIn: true, courses: [], desk: { coming: [] }, inbox: [], myThings: [], state: { version: '0.5.10' } });
    const { container } = render(<Home />);
    await act(() => vi.waitFor(() => expect(core.named('gateway').some((a) => a.path === '/v1/beta')).toBe(true)));
    expect(screen.queryByText('Your beta missions')).toBeNull();
    const foot = container.querySelector('.home-foot')!;
    expect(foot.textContent).toContain(translate('start.findAnother'));
    expect(foot.textContent).toContain('Kelm Studio 0.5.10');
    // The room file's button comes with its module, after the first drawing.
    expect(await screen.findByText(translate('rf.open'), {}, { timeout: 10_000 })).toBeTruthy();
  }, 15_000);
});
