import { describe, expect, it, vi } from 'vitest';
import {
  daysBetween,
  officeAvailable,
  officeUnits,
  readAddress,
  readAddresses,
  readLink,
  readPeopleList,
  refusalKey,
  addressInUnit,
  shownPlaces,
  personPages,
  institutionOf,
  invitationProblem,
  type Membership,
  type UnitsMe,
} from '../../../../src/modules/Office/units/units';
import { ensureUnitsMe, unitsMe } from '../../../../src/modules/Office/units/api';
import { READ_AGAIN_MS } from '../../../../src/frame/apiCore';
import { studioStore } from '../../../../src/frame/kit3';
import { setBridge } from '../../../../src/platform';
import { makeFakeCore } from '../../../frame/fakeCore';

const full = (slug: string) => ({ slug, name: `Unit ${slug}`, institution: { slug: 'inst', name: 'Varo Institute' }, domains: [{ domain: 'varo.edu', subdomains: true }] });
const m = (slug: string, role: Membership['role'], extra: Partial<Membership> = {}): Membership => ({ unit: full(slug), role, state: 'active', address: { email: 'a@varo.edu' }, ...extra });
const me = (memberships: Membership[]): UnitsMe => ({ on: true, memberships, units: [], addresses: [] });

describe('the units model', () => {
  it('gives no Office to a person who is only a student', () => {
    expect(officeAvailable(me([m('a', 'student'), m('b', 'student')]))).toBe(false);
    expect(officeAvailable(me([m('a', 'student'), m('b', 'staff')]))).toBe(true);
    expect(officeAvailable({ ...me([m('b', 'head')]), on: false })).toBe(false);
  });

  it('lists Office units home first, without partial unit records or repeats', () => {
    const partial: Membership = { unit: { slug: 'p', name: 'P' }, role: 'faculty', state: 'active' };
    const list = officeUnits(me([m('a', 'faculty'), partial, m('b', 'head', { home: true }), m('c', 'staff', { state: 'ended' })]));
    expect(list.map((u) => u.slug)).toEqual(['b', 'a']);
  });

  it('finds the institution from the home unit, then linked units, then addresses', () => {
    expect(institutionOf(me([m('a', 'faculty')]))?.name).toBe('Varo Institute');
    expect(institutionOf({ on: true, memberships: [], units: [], addresses: [{ institution: 'Lumen College' }] })).toEqual({ name: 'Lumen College' });
  });

  it.each([
    ['  Asha.K@Varo.EDU ', 'asha.k@varo.edu'],
    [`${'a'.repeat(182)}@varo.edu`, null],
    [`${'a'.repeat(181)}@varo.edu`, `${'a'.repeat(181)}@varo.edu`],
    ['asha@varo.e', null],
    ['asha@-varo.edu', null],
    ['asha varo.edu', null],
  ])('reads %s as an address: %s', (text, want) => {
    expect(readAddress(text)).toBe(want);
  });

  it('matches a domain to a unit, with subdomains only when allowed', () => {
    expect(addressInUnit('x@dept.varo.edu', full('a'))).toBe(true);
    expect(addressInUnit('x@dept.varo.edu', { domains: [{ domain: 'varo.edu' }] })).toBe(false);
    expect(addressInUnit('x@notvaro.edu', full('a'))).toBe(false);
  });

  it('reads a pasted list of people and counts the skipped lines', () => {
    const got = readPeopleList('Asha Kiran <asha@varo.edu>,\nRavi\tMenon\travi@varo.edu\nno address here\nmeena@varo.edu; Meena S');
    expect(got.rows).toEqual([
      { name: 'Asha Kiran', email: 'asha@varo.edu' },
      { name: 'Ravi Menon', email: 'ravi@varo.edu' },
      { name: 'Meena S', email: 'meena@varo.edu' },
    ]);
    expect(got.skipped).toBe(1);
  });

  it('takes addresses out of free text once each', () => {
    expect(readAddresses('"a@varo.edu", <b@varo.edu>; a@varo.edu bad@x')).toEqual({ emails: ['a@varo.edu', 'b@varo.edu'], skipped: 1 });
  });

  it.each([
    ['varo.edu/library', 'https://varo.edu/library'],
    ['http://varo.edu', 'http://varo.edu/'],
    ['ftp://varo.edu', null],
    ['https://me:pw@varo.edu', null],
    ['localhost', null],
  ])('keeps the link %s as %s', (text, want) => {
    expect(readLink(text)).toBe(want);
  });

  it('counts whole days and never below zero', () => {
    expect(daysBetween('2026-03-01', '2026-03-15')).toBe(14);
    expect(daysBetween('2026-03-15', '2026-03-01')).toBe(0);
  });

  it.each([
    ['unit-code-wrong', 'ofc.e.code-wrong'],
    ['office-agency-not-head', 'ag.why.not-head'],
    ['office-pack-none', 'ofc.x.pack-none'],
    ['room-clash', 'rms.x.clash'],
    ['lib-offline', null],
  ])('shows the refusal %s as %s', (code, key) => {
    expect(refusalKey(code)).toBe(key);
  });
});

describe('places and tabs', () => {
  it('drops batch when more than eight places show and keeps its tabs under the timetable', () => {
    const all = ['tt-today', 'tt-batch', 'tt-juries', 'tt-lists', 'tt-board', 'tt-whatif', 'tt-review', 'tt-calendar', 'tt-allot', 'tt-people', 'tt-setup'];
    const { places, setup } = shownPlaces(personPages({ role: 'head', pages: all }));
    const names = places.map((p) => p.place);
    expect(names).not.toContain('batch');
    expect(names.length).toBe(8);
    expect(places.find((p) => p.place === 'timetable')?.tabs).toEqual(['lists', 'board', 'batch', 'juries', 'whatif', 'review']);
    expect(setup).toEqual(['names', 'school']);
  });

  it('keeps batch with few places and takes its tabs out of the timetable', () => {
    const { places } = shownPlaces(new Set(['today', 'tt-batch', 'tt-board', 'tt-juries']));
    expect(places.map((p) => p.place)).toContain('batch');
    expect(places.find((p) => p.place === 'timetable')?.tabs).toEqual(['board']);
  });
});

describe('invitations', () => {
  const unit = { domains: [{ domain: 'varo.edu', subdomains: false }] };
  it.each([
    [{ email: 'asha@varo', name: 'Asha', role: 'faculty' }, 'head', 'ofc.e.not-address'],
    [{ email: 'asha@gmail.com', name: 'Asha', role: 'faculty' }, 'head', 'ofc.v.onlyDomains'],
    [{ email: 'asha@varo.edu', name: '  ', role: 'faculty' }, 'head', 'ofc.e.name-needed'],
    [{ email: 'asha@varo.edu', name: 'A'.repeat(161), role: 'faculty' }, 'head', 'ofc.e.name-needed'],
    [{ email: 'asha@varo.edu', name: 'Asha', role: 'faculty' }, 'office', 'ofc.e.bad-role'],
    [{ email: 'asha@varo.edu', name: 'Asha', role: 'head' }, 'head', 'ofc.e.bad-role'],
    [{ email: 'asha@varo.edu', name: 'Asha', role: 'student' }, 'office', null],
    [{ email: 'Asha@Varo.edu', name: 'Asha', role: 'office' }, 'head', null],
  ] as const)('%o from a %s gives %s', (i, inviter, key) => {
    expect(invitationProblem(i, unit, inviter)?.key ?? null).toBe(key);
  });

  it('names the unit domains when an address is outside them', () => {
    expect(invitationProblem({ email: 'a@b.org', name: 'A', role: 'student' }, { domains: [{ domain: 'varo.edu' }, { domain: 'varo.ac.in' }] }, 'head')?.values).toEqual({ domains: 'varo.edu, varo.ac.in' });
  });
});

describe('the person record', () => {
  it('is loaded once, told by "kelm-units-me", and dropped at sign-out', async () => {
    const fake = makeFakeCore((cmd) => (cmd === 'gateway' ? me([m('a', 'head')]) : null));
    setBridge(fake.bridge);
    let told = 0;
    window.addEventListener('kelm-units-me', () => told++);
    studioStore.set({ signedIn: true });
    await ensureUnitsMe();
    await ensureUnitsMe();
    expect(fake.calls.filter(([c, a]) => c === 'gateway' && a.path === '/v1/units/me')).toHaveLength(1);
    expect(told).toBe(1);
    expect(officeAvailable(unitsMe().me)).toBe(true);
    studioStore.set({ signedIn: false });
    expect(unitsMe()).toEqual({ me: null, loaded: false });
  });

  it('read again by the next screen that needs it when a load failed', async () => {
    let fail = true;
    const fake = makeFakeCore((cmd) => {
      if (cmd !== 'gateway') return null;
      if (fail) throw { kind: 'network', status: 0, code: 'network', message: 'unreachable' };
      return me([m('a', 'head')]);
    });
    setBridge(fake.bridge);
    studioStore.set({ signedIn: true });
    expect(await ensureUnitsMe()).toBeNull();
    expect(unitsMe().loaded).toBe(true);
    fail = false;
    expect(officeAvailable(await ensureUnitsMe())).toBe(true);
    await ensureUnitsMe();
    expect(fake.calls.filter(([c, a]) => c === 'gateway' && a.path === '/v1/units/me')).toHaveLength(2);
    studioStore.set({ signedIn: false });
  });

  it('read again by itself after a failed load, so a screen already shown hears of the units', async () => {
    vi.useFakeTimers();
    const [first = 0, second = 0] = READ_AGAIN_MS;
    try {
      let fails = 2;
      const fake = makeFakeCore((cmd) => {
        if (cmd !== 'gateway') return null;
        if (fails-- > 0) throw { kind: 'network', status: 0, code: 'network', message: 'unreachable' };
        return me([m('a', 'head')]);
      });
      setBridge(fake.bridge);
      let told = 0;
      const hear = () => told++;
      window.addEventListener('kelm-units-me', hear);
      studioStore.set({ signedIn: true });
      expect(await ensureUnitsMe()).toBeNull();
      await vi.advanceTimersByTimeAsync(first);
      expect(told).toBe(0);
      await vi.advanceTimersByTimeAsync(second);
      expect(told).toBe(1);
      expect(officeAvailable(unitsMe().me)).toBe(true);
      // signed out meanwhile: a failed load is not tried again for the next person
      studioStore.set({ signedIn: false });
      fails = 5;
      studioStore.set({ signedIn: true });
      await ensureUnitsMe();
      studioStore.set({ signedIn: false });
      await vi.advanceTimersByTimeAsync(first + second);
      expect(fake.calls.filter(([c, a]) => c === 'gateway' && a.path === '/v1/units/me')).toHaveLength(4);
      window.removeEventListener('kelm-units-me', hear);
    } finally {
      vi.useRealTimers();
    }
  });
});
