import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createViewAs, type ViewAsDeps } from '../../src/frame/viewAs';
import { coreViewAs, setCoreViewAs } from '../../src/platform';
import { resetPerson, type View } from '../../src/frame/kit3';
import type { Mode } from '../../src/frame/nav';

const H = 3_600_000;
const made: { dispose(): void }[] = [];
const T0 = 1_800_000_000_000;

function harness(over: { failLog?: boolean; failCore?: boolean; isShared?: boolean } = {}) {
  const calls: [string, Record<string, unknown>][] = [];
  let mode: Mode = 'teach';
  const said: string[] = [];
  const went: View[] = [];
  const deps: ViewAsDeps = {
    setViewAs: async (role) => {
      calls.push(['set_view_as', { role }]);
      if (over.failCore && role) throw 'no';
      return null;
    },
    logViewAs: async (role, on) => {
      calls.push(['gateway', { path: '/v1/viewas/log', method: 'POST', body: { role, on } }]);
      if (over.failLog && on) throw 'offline';
      return null;
    },
    now: () => Date.now(),
    storage: () => localStorage,
    shared: () => over.isShared === true,
    mode: () => mode,
    setMode: (m) => (mode = m),
    go: (v) => went.push(v),
    say: (k) => said.push(k),
    reloadUnits: () => {},
    changed: () => {},
  };
  const c = createViewAs(deps);
  made.push(c);
  return { c, calls, said, went, mode: () => mode };
}

const logs = (calls: [string, Record<string, unknown>][]) => calls.filter(([n]) => n === 'gateway').map(([, a]) => a.body);

describe('View-as controller', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
    localStorage.clear();
    setCoreViewAs('');
  });
  afterEach(() => {
    resetPerson();
    for (const c of made.splice(0)) c.dispose();
    vi.useRealTimers();
  });

  it('refuses until the person is allowed and for unknown roles', async () => {
    const h = harness();
    expect(await h.c.startViewAs('student')).toBe(false);
    await h.c.setViewAsAllowed(true);
    expect(await h.c.startViewAs('dean')).toBe(false);
    expect(h.calls).toEqual([]);
  });

  it('starts: logs, tells the core, stores, switches mode and goes to its home; ends back to the mode before', async () => {
    const h = harness();
    await h.c.setViewAsAllowed(true);
    expect(await h.c.startViewAs('hod')).toBe(true);
    expect(coreViewAs()).toBe('hod');
    expect(h.calls.map(([n]) => n)).toEqual(['gateway', 'set_view_as']);
    expect(JSON.parse(localStorage.getItem('kelm-viewas')!)).toEqual({ role: 'hod', at: T0 });
    expect(h.mode()).toBe('office');
    expect(h.went.at(-1)).toEqual({ kind: 'office', place: 'today' });
    expect(await h.c.startViewAs('hod')).toBe(true);
    h.c.endViewAs('back');
    expect(coreViewAs()).toBe('');
    expect(h.mode()).toBe('teach');
    expect(h.went.at(-1)).toEqual({ kind: 'you', page: 'you' });
    expect(localStorage.getItem('kelm-viewas')).toBeNull();
    await vi.runAllTimersAsync();
    expect(logs(h.calls)).toEqual([
      { role: 'hod', on: true },
      { role: 'hod', on: false },
    ]);
  });

  it('a switch that cannot be logged does not start, and says so', async () => {
    const h = harness({ failLog: true });
    await h.c.setViewAsAllowed(true);
    expect(await h.c.startViewAs('student')).toBe(false);
    expect(coreViewAs()).toBe('');
    expect(h.said).toEqual(['va.cantLog']);
    expect(h.calls.some(([n]) => n === 'set_view_as')).toBe(false);
    expect(h.mode()).toBe('teach');
  });

  it('a core that refuses the role logs it off again', async () => {
    const h = harness({ failCore: true });
    await h.c.setViewAsAllowed(true);
    expect(await h.c.startViewAs('faculty')).toBe(false);
    await vi.runAllTimersAsync();
    expect(logs(h.calls)).toEqual([
      { role: 'faculty', on: true },
      { role: 'faculty', on: false },
    ]);
    expect(coreViewAs()).toBe('');
  });

  it('resumes a stored record 7 h 59 min old, which then ends after one minute', async () => {
    localStorage.setItem('kelm-viewas', JSON.stringify({ role: 'student', at: T0 - 8 * H + 60_000 }));
    const h = harness();
    await h.c.setViewAsAllowed(true);
    expect(coreViewAs()).toBe('student');
    await vi.advanceTimersByTimeAsync(59_000);
    expect(coreViewAs()).toBe('student');
    await vi.advanceTimersByTimeAsync(1_000);
    expect(coreViewAs()).toBe('');
    expect(h.said).toEqual(['va.ended']);
  });

  it('removes a stored record 8 hours old, and never reads or writes one on a shared computer', async () => {
    localStorage.setItem('kelm-viewas', JSON.stringify({ role: 'student', at: T0 - 8 * H }));
    await harness().c.setViewAsAllowed(true);
    expect(localStorage.getItem('kelm-viewas')).toBeNull();
    expect(coreViewAs()).toBe('');
    for (const c of made.splice(0)) c.dispose();

    localStorage.setItem('kelm-viewas', JSON.stringify({ role: 'student', at: T0 }));
    const shared = harness({ isShared: true });
    await shared.c.setViewAsAllowed(true);
    expect(coreViewAs()).toBe('');
    expect(await shared.c.startViewAs('office')).toBe(true);
    expect(localStorage.getItem('kelm-viewas')).toBeNull();
  });

  it('expiry is checked on focus, also against a clock that went back', async () => {
    const h = harness();
    await h.c.setViewAsAllowed(true);
    await h.c.startViewAs('student', T0 + 2 * 60_000);
    h.c.checkViewAsExpiry(T0);
    expect(coreViewAs()).toBe('');
    expect(h.said).toEqual(['va.ended']);
  });

  it('losing the right, or the person reset, ends it; the reset quietly', async () => {
    const h = harness();
    await h.c.setViewAsAllowed(true);
    await h.c.startViewAs('student');
    await h.c.setViewAsAllowed(false);
    expect(coreViewAs()).toBe('');
    expect(await h.c.startViewAs('student')).toBe(false);

    await h.c.setViewAsAllowed(true);
    await h.c.startViewAs('faculty');
    const wentBefore = h.went.length;
    resetPerson();
    expect(coreViewAs()).toBe('');
    expect(h.c.allowed()).toBe(false);
    expect(h.went.length).toBe(wentBefore);
    expect(h.calls.at(-1)).toEqual(['set_view_as', { role: null }]);
  });
});
