import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFakeCore, type Answer } from './fakeCore';

type ApiCore = typeof import('../../src/frame/apiCore');

// The page keeps its online flag, its step-up and its sign-in slot for its lifetime: each test gets a new page.
async function freshPage(answer: Answer = () => null) {
  vi.resetModules();
  const platform = await import('../../src/platform');
  const core = makeFakeCore(answer);
  platform.setBridge(core.bridge);
  const apiCore: ApiCore = await import('../../src/frame/apiCore');
  return { core, apiCore, platform };
}

const flush = () => vi.advanceTimersByTimeAsync(0);
const typed = (code: string, status = 403) => ({ kind: 'http', status, code, message: code, retryAfter: null });
const STEP_UP = typed('step-up-required');

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('api and the step-up', () => {
  interface Case {
    name: string;
    /** Answers of the gateway, one per call. */
    gateway: unknown[];
    /** What happens once the step-up's sign-in was asked for. */
    outcome?: 'signedIn' | 'declined' | 'signInFails' | 'silentOnly';
    want: { value?: unknown; code?: string; gatewayCalls: number; signIns: number };
  }
  const cases: Case[] = [
    { name: 'answers the value', gateway: [{ ok: 1 }], want: { value: { ok: 1 }, gatewayCalls: 1, signIns: 0 } },
    { name: 'throws other codes without a sign-in', gateway: [typed('not-found', 404)], want: { code: 'not-found', gatewayCalls: 1, signIns: 0 } },
    { name: 'repeats once after a step-up', gateway: [STEP_UP, { ok: 2 }], outcome: 'signedIn', want: { value: { ok: 2 }, gatewayCalls: 2, signIns: 1 } },
    { name: 'throws the first error when the step-up is declined', gateway: [STEP_UP], outcome: 'declined', want: { code: 'step-up-required', gatewayCalls: 1, signIns: 1 } },
    { name: 'throws the first error when sign_in fails', gateway: [STEP_UP], outcome: 'signInFails', want: { code: 'step-up-required', gatewayCalls: 1, signIns: 1 } },
    { name: 'throws a second step-up-required instead of signing in again', gateway: [STEP_UP, typed('step-up-required', 401)], outcome: 'signedIn', want: { code: 'step-up-required', gatewayCalls: 2, signIns: 1 } },
    { name: 'waits 300 s, ignoring silent answers, then gives up', gateway: [STEP_UP], outcome: 'silentOnly', want: { code: 'step-up-required', gatewayCalls: 1, signIns: 1 } },
  ];

  it.each(cases)('$name', async ({ gateway, outcome, want }) => {
    const answers = [...gateway];
    const { core, apiCore } = await freshPage((cmd) => {
      if (cmd === 'sign_in' && outcome === 'signInFails') throw 'could not open the sign-in view';
      if (cmd !== 'gateway') return null;
      const a = answers.shift();
      if (a && typeof a === 'object' && 'kind' in a) throw a;
      return a;
    });
    const result = apiCore.api('/v1/courses', { method: 'POST', body: { a: 1 }, key: 'send-0001' }).then(
      (value) => ({ value }),
      (error: unknown) => ({ error }),
    );
    await flush();
    if (outcome === 'signedIn') core.emit('auth-changed', { signedIn: true, error: null, silent: false });
    if (outcome === 'declined') core.emit('auth-changed', { signedIn: false, error: 'cancelled', silent: false });
    if (outcome === 'silentOnly') {
      core.emit('auth-changed', { signedIn: true, error: null, silent: true });
      await vi.advanceTimersByTimeAsync(apiCore.STEP_UP_WAIT_MS - 1);
      expect(core.named('gateway')).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(1);
    }
    const got = await result;
    if ('error' in got) {
      expect(got.error).toBeInstanceOf(apiCore.ApiError);
      expect((got.error as InstanceType<ApiCore['ApiError']>).code).toBe(want.code);
    } else expect(got.value).toEqual(want.value);
    expect(core.named('gateway')).toEqual(Array(want.gatewayCalls).fill({ path: '/v1/courses', method: 'POST', body: { a: 1 }, key: 'send-0001', typed: true }));
    expect(core.named('sign_in')).toEqual(Array(want.signIns).fill({ stepUp: true }));
    expect(core.listening('auth-changed')).toBe(0);
  });

  it('shares one step-up between calls that meet it together, and repeats each call once', async () => {
    const seen = new Map<string, number>();
    const { core, apiCore } = await freshPage((cmd, args) => {
      if (cmd !== 'gateway') return null;
      const n = (seen.get(args.path as string) ?? 0) + 1;
      seen.set(args.path as string, n);
      if (n === 1) throw STEP_UP;
      return args.path;
    });
    const both = Promise.all([apiCore.api('/v1/a'), apiCore.api('/v1/b')]);
    await flush();
    core.emit('auth-changed', { signedIn: true, error: null, silent: false });
    expect(await both).toEqual(['/v1/a', '/v1/b']);
    expect(core.named('sign_in')).toHaveLength(1);
    expect([...seen.values()]).toEqual([2, 2]);
    // The shared attempt is forgotten: a later one asks again.
    const later = apiCore.stepUpSignIn();
    await flush();
    core.emit('auth-changed', { signedIn: false, error: null, silent: false });
    expect(await later).toBe(false);
    expect(core.named('sign_in')).toHaveLength(2);
  });
});

describe('the sign-in slot', () => {
  const silentChecks = (core: ReturnType<typeof makeFakeCore>) => core.named('sign_in').filter((a) => a.silent === true).length;

  it.each([
    // The shell's listener ends a full sign-in when its outcome arrives; a step-up ends itself.
    ['a full sign-in', (a: ApiCore) => a.signInInteractively(), (a: ApiCore) => a.signInFinished()],
    ['a step-up', (a: ApiCore) => a.stepUpSignIn(), () => {}],
  ] as const)('no silent check starts while %s waits for its outcome', async (_name, start, shellEnds) => {
    const { core, apiCore } = await freshPage();
    void start(apiCore);
    await flush();
    expect(apiCore.signInSilently()).toBe(false);
    core.emit('auth-changed', { signedIn: false, error: null, silent: true });
    expect(apiCore.signInSilently()).toBe(false);
    expect(silentChecks(core)).toBe(0);
    core.emit('auth-changed', { signedIn: true, error: null, silent: false });
    shellEnds(apiCore);
    await flush();
    expect(apiCore.signInSilently()).toBe(true);
    expect(silentChecks(core)).toBe(1);
  });

  it.each([
    ['sign_in fails', true, 0],
    ['the step-up gives up after 300 s', false, 300_000],
  ] as const)('frees the slot when %s', async (_name, fails, wait) => {
    const { apiCore } = await freshPage((cmd, args) => {
      if (cmd === 'sign_in' && fails && args.silent !== true) throw 'no view';
      return null;
    });
    const outcome = apiCore.stepUpSignIn();
    await vi.advanceTimersByTimeAsync(wait);
    expect(await outcome).toBe(false);
    expect(apiCore.signInSilently()).toBe(true);
  });
});

describe('the online watch', () => {
  const offlineError = { kind: 'offline', status: null, code: null, message: 'could not reach the server', retryAfter: null };
  it.each([
    ['an answer', true, () => ({ id: 1 })],
    ['signed out', true, () => Promise.reject({ kind: 'signed_out', message: 'signed-out' })],
    ['401', true, () => Promise.reject(typed('not-signed-in', 401))],
    ['a typed network failure', false, () => Promise.reject(offlineError)],
    ['an untyped network failure', false, () => Promise.reject('error sending request for url')],
  ] as const)('a probe answered with %s: online %s', async (_name, want, me) => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const { core, apiCore } = await freshPage((cmd) => (cmd === 'gateway' ? me() : null));
    expect(apiCore.isOnline()).toBe(false);
    const stop = apiCore.watchOnline();
    await vi.advanceTimersByTimeAsync(apiCore.PROBE_EVERY_MS);
    expect(core.named('gateway')).toEqual([{ path: '/v1/me', typed: true }]);
    expect(apiCore.isOnline()).toBe(want);
    expect(core.named('sketchbook_now')).toHaveLength(want ? 1 : 0);
    stop();
  });

  it('probes every 20 s while offline, stops when the server answers, and starts again on a network failure', async () => {
    let reachable = false;
    const { core, apiCore } = await freshPage((cmd) => {
      if (cmd === 'sketchbook_now') throw 'sketchbook off';
      if (cmd === 'gateway' && !reachable) throw offlineError;
      return null;
    });
    const events: unknown[] = [];
    const note = (e: Event) => events.push((e as CustomEvent).detail);
    window.addEventListener('kelm-online', note);
    const stop = apiCore.watchOnline();
    const probes = () => core.named('gateway').length;
    expect(apiCore.isOnline()).toBe(true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(probes()).toBe(0);

    expect(apiCore.noteNetworkError('No such course (404)')).toBe(false);
    expect(apiCore.noteNetworkError(new Error('Error: dns error: no such host'))).toBe(true);
    expect(events).toEqual([false]);
    await vi.advanceTimersByTimeAsync(19_999);
    expect(probes()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(probes()).toBe(1);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(probes()).toBe(2);
    expect(apiCore.isOnline()).toBe(false);

    reachable = true;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(apiCore.isOnline()).toBe(true);
    expect(events).toEqual([false, true]);
    expect(core.named('sketchbook_now')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(100_000);
    expect(probes()).toBe(3);

    // The browser's own events: going offline marks the page, coming back runs one probe at once.
    window.dispatchEvent(new Event('offline'));
    expect(apiCore.isOnline()).toBe(false);
    window.dispatchEvent(new Event('online'));
    await flush();
    expect(probes()).toBe(4);
    expect(apiCore.isOnline()).toBe(true);
    expect(events).toEqual([false, true, false, true]);
    stop();
    window.removeEventListener('kelm-online', note);
  });
});

describe('the answer cache', () => {
  it('keeps one owner per environment; a second person empties it before anything of theirs is kept', async () => {
    const { apiCore } = await freshPage();
    localStorage.setItem('kelm-cache:courses:old', '[1]');
    localStorage.setItem('kelm-cache:other:courses', '"other environment"');
    apiCore.claimAnswerCache('prod', 'asha');
    expect(localStorage.getItem('kelm-cache:courses:old')).toBeNull();
    expect(apiCore.putCachedAnswer('prod', 'courses', [{ slug: 'c1' }])).toBe(true);
    expect(apiCore.putCachedAnswer('prod', 'room:c1', { name: 'Room' })).toBe(true);
    expect(apiCore.getCachedAnswer('prod', 'courses')).toEqual([{ slug: 'c1' }]);

    apiCore.claimAnswerCache('prod', 'asha');
    expect(apiCore.getCachedAnswer('prod', 'room:c1')).toEqual({ name: 'Room' });

    apiCore.claimAnswerCache('prod', 'ravi');
    expect(localStorage.getItem('kelm-cache-who:prod')).toBe('ravi');
    expect(apiCore.getCachedAnswer('prod', 'courses')).toBeNull();
    expect(localStorage.getItem('kelm-cache:prod:room:c1')).toBeNull();
    expect(localStorage.getItem('kelm-cache:other:courses')).toBe('"other environment"');
  });

  it('writes without a known person only into an owned cache, and reads only the page\'s own person', async () => {
    const { apiCore } = await freshPage();
    expect(apiCore.putCachedAnswer('prod', 'library', { tools: [] })).toBe(false);
    localStorage.setItem('kelm-cache-who:prod', 'asha');
    expect(apiCore.putCachedAnswer('prod', 'library', null)).toBe(true);
    expect(localStorage.getItem('kelm-cache:prod:library')).toBe('null');
    localStorage.setItem('kelm-cache:prod:courses', '{not json');
    expect(apiCore.getCachedAnswer('prod', 'courses')).toBeNull();

    apiCore.claimAnswerCache('prod', 'asha');
    localStorage.setItem('kelm-cache-who:prod', 'ravi');
    expect(apiCore.getCachedAnswer('prod', 'library')).toBeNull();
    // Signing out forgets the page's person; the stored owner decides again.
    apiCore.claimAnswerCache('prod', null);
    expect(apiCore.getCachedAnswer('prod', 'library')).toBeNull();
    expect(localStorage.getItem('kelm-cache:prod:library')).toBe('null');
  });

  it('keeps nothing while View as is on', async () => {
    const { apiCore, platform } = await freshPage();
    apiCore.claimAnswerCache('prod', 'asha');
    platform.setCoreViewAs('student');
    apiCore.claimAnswerCache('prod', 'sample-student');
    expect(apiCore.putCachedAnswer('prod', 'courses', [1])).toBe(false);
    expect(localStorage.getItem('kelm-cache-who:prod')).toBe('asha');
    expect(localStorage.getItem('kelm-cache:prod:courses')).toBeNull();
    platform.setCoreViewAs(null);
  });

  it('answers false and null when storage fails', async () => {
    const { apiCore } = await freshPage();
    apiCore.claimAnswerCache('prod', 'asha');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(apiCore.putCachedAnswer('prod', 'courses', [1])).toBe(false);
    expect(apiCore.getCachedAnswer('prod', 'courses')).toBeNull();
  });
});
