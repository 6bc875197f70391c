import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { paneKeyAction, menuRepeat, signOut, onAuthChanged, runPaneKey, shellHooks, openOutside, toolsCheckDue } from '../../src/frame/shell';
import { makeFakeCore } from './fakeCore';
import { api } from '../../src/frame/apiCore';
import { markDirty } from '../../src/frame/dirty';
import { go } from '../../src/frame/nav';
import { translate } from '../../src/i18n/lang';
import { createPreview } from '../../src/frame/preview';
import { corePreview, setBridge, guardedInvoke, PREVIEW_REFUSAL, type Bridge } from '../../src/platform';
import { navStore, resetPerson, studioStore, onPersonReset, type View } from '../../src/frame/kit3';

function fakeCore(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const calls: [string, Record<string, unknown>][] = [];
  const bridge: Bridge = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      const a = answers[cmd];
      return a ? a(args) : null;
    },
    listen: async () => () => {},
    channel: () => ({ id: 1, onmessage: () => {}, toJSON: () => '__CHANNEL__:1' }),
  };
  setBridge(bridge);
  return calls;
}

describe('keys from child views', () => {
  const tool: View = { kind: 'tool', id: 'lessons' };
  const room: View = { kind: 'room', slug: 'c1' };
  const pkg: View = { kind: 'pkg', id: 'p' };
  const home: View = { kind: 'home' };
  it.each([
    ['alt-left', home, false, { do: 'back' }],
    ['alt-right', home, false, { do: 'forward' }],
    ['alt-a', home, false, { do: 'raise', name: 'kelm-ask' }],
    ['alt-j', tool, false, { do: 'raise', name: 'kelm-briefs' }],
    ['esc', pkg, false, { do: 'closePackage' }],
    ['esc', tool, false, null],
    ['ctrl-k', tool, false, { do: 'find' }],
    ['alt-k', tool, false, { do: 'find' }],
    ['alt-up', pkg, false, { do: 'closePackage' }],
    ['alt-up', tool, false, { do: 'home' }],
    ['alt-up', room, true, { do: 'leaveTool' }],
    ['alt-up', room, false, null],
    ['f11', home, false, { do: 'focus' }],
    ['alt-backslash', home, false, { do: 'side' }],
    ['alt-s', tool, false, { do: 'side' }],
    ['alt-e', room, true, { do: 'raise', name: 'kelm-easel' }],
    ['alt-e', room, false, null],
    ['alt-m', room, true, { do: 'raise', name: 'kelm-markup' }],
    ['ctrl-shift-c', room, true, { do: 'catch', pane: 'pane-c1-lessons' }],
    ['ctrl-shift-c', tool, false, null],
    ['alt-q', home, false, null],
  ] as const)('%s in %o (tool pane %s) does %o', (key, view, roomTool, action) => {
    expect(paneKeyAction(key, 'pane-c1-lessons', { view, roomTool })).toEqual(action);
  });

  it('does not catch a moment while the person types in the pane', async () => {
    const caught = vi.spyOn(shellHooks, 'catchFromPane');
    let typing = true;
    fakeCore({ pane_typing: () => typing });
    navStore.set({ view: { kind: 'room', slug: 'c1' } });
    await runPaneKey({ key: 'ctrl-shift-c', pane: 'p1' });
    expect(caught).not.toHaveBeenCalled();
    typing = false;
    await runPaneKey({ key: 'ctrl-shift-c', pane: 'p1' });
    expect(caught).toHaveBeenCalledWith('p1');
    navStore.set({ view: { kind: 'home' } });
  });

  it('asks whether the person types in the pane by its room key, not its view label', async () => {
    const asked: unknown[] = [];
    fakeCore({ pane_typing: (args) => (asked.push(args), true) });
    studioStore.set({ state: { environment: 'production' } });
    navStore.set({ view: { kind: 'room', slug: 'c1' } });
    await runPaneKey({ key: 'ctrl-shift-c', pane: 'pane-production-c1-lessons' });
    expect(asked).toEqual([{ key: 'c1-lessons' }]);
    navStore.set({ view: { kind: 'home' } });
  });
});

describe('open-outside', () => {
  it('opens the tool at the address and shows it; a refusal goes to the error line', async () => {
    const calls = fakeCore();
    await openOutside(['lessons', 'https://lessons.example/x']);
    expect(calls).toEqual([['open_tool_at', { toolId: 'lessons', url: 'https://lessons.example/x' }]]);
    expect(navStore.get().view).toEqual({ kind: 'tool', id: 'lessons' });
    fakeCore({
      open_tool_at: () => {
        throw 'no such tool';
      },
    });
    await openOutside(['nope', 'https://x.example/']);
    expect(navStore.get().error).toBe('no such tool');
    await openOutside('not a pair');
    navStore.set({ view: { kind: 'home' }, error: '' });
  });

  it.each(['javascript:alert(1)', 'file:///etc/passwd', 'kelmtool://pkg/x', 'not an address'])('never opens %s from a tool page', async (url) => {
    const calls = fakeCore();
    navStore.set({ view: { kind: 'home' }, error: '' });
    await openOutside(['lessons', url]);
    expect(calls).toEqual([]);
    expect(navStore.get().view).toEqual({ kind: 'home' });
  });
});

describe('application menu', () => {
  it('drops a repeat of the same command within 150 ms of the last one run', () => {
    expect(menuRepeat('back', 1000)).toBe(false);
    expect(menuRepeat('back', 1100)).toBe(true);
    expect(menuRepeat('back', 1200)).toBe(false);
    expect(menuRepeat('forward', 1250)).toBe(false);
  });
});

describe('sign-in state and sign-out', () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
  });
  afterEach(() => studioStore.set({ sharedPC: false }));

  it('a silent auth change marks only the tools', () => {
    fakeCore();
    studioStore.set({ signedIn: true, toolsSignedOut: false });
    onAuthChanged({ silent: true, signedIn: false });
    expect(studioStore.get()).toMatchObject({ signedIn: true, toolsSignedOut: true });
  });

  const fill = () => {
    for (const [k, v] of Object.entries({
      'kelm-theme': 'dark',
      'kelm-office.mine': 'notes',
      'kelm-desk:prod:c1': JSON.stringify({ split: 1, last: 'easel' }),
      'kelm-course': 'c1',
      'kelm-viewas': '{}',
      'kelm-comfort': '{"size":"large"}',
    }))
      localStorage.setItem(k, v);
    sessionStorage.setItem('kelm-view-restored', '1');
  };

  it('a plain sign-out keeps the computer\'s and the work keys, resets the person and goes Home afresh', async () => {
    fill();
    const calls = fakeCore();
    const reset = vi.fn();
    const off = onPersonReset(reset);
    studioStore.set({ signedIn: true, myName: 'Ana' });
    navStore.set({ view: { kind: 'you', page: 'you' }, hist: { back: [{ kind: 'home' }], fwd: [] } });
    await signOut();
    off();
    expect(reset).toHaveBeenCalledOnce();
    expect(calls.map(([c]) => c)).toContain('sign_out');
    expect(Object.keys({ ...localStorage }).sort()).toEqual(['kelm-desk:prod:c1', 'kelm-office.mine', 'kelm-theme']);
    expect(JSON.parse(localStorage.getItem('kelm-desk:prod:c1')!)).toEqual({ split: 1 });
    expect(sessionStorage.getItem('kelm-view-restored')).toBe('1');
    expect(studioStore.get()).toMatchObject({ signedIn: false, myName: null, signingOut: false });
    expect(navStore.get()).toMatchObject({ view: { kind: 'home' }, hist: { back: [], fwd: [] }, error: '' });
  });

  it('on a shared computer it signs out everywhere and takes the work, the display settings and the session', async () => {
    fill();
    const calls = fakeCore({
      sign_out_everywhere: () => {
        throw 'the keyring is locked';
      },
    });
    studioStore.set({ sharedPC: true });
    await signOut();
    expect(calls.find(([c]) => c === 'sign_out_everywhere')?.[1]).toEqual({ removeWork: true });
    expect(Object.keys({ ...localStorage }).sort()).toEqual(['kelm-desk:prod:c1', 'kelm-theme']);
    expect(sessionStorage.length).toBe(0);
    expect(navStore.get().error).toBe('Signing out did not finish: the keyring is locked');
  });

  it('stays signed in when the core could not sign out, and a second try signs out', async () => {
    let refuse = true;
    fakeCore({
      sign_out_everywhere: () => {
        if (refuse) throw 'the browser did not finish clearing';
        return null;
      },
    });
    studioStore.set({ sharedPC: true, signedIn: true, myName: 'Ana' });
    navStore.set({ view: { kind: 'you', page: 'you' }, hist: { back: [], fwd: [] } });
    await signOut();
    expect(studioStore.get()).toMatchObject({ signedIn: true, signingOut: false });
    expect(navStore.get()).toMatchObject({ view: { kind: 'you' }, error: 'Signing out did not finish: the browser did not finish clearing' });
    refuse = false;
    await signOut();
    expect(studioStore.get()).toMatchObject({ signedIn: false, signingOut: false });
    expect(navStore.get()).toMatchObject({ view: { kind: 'home' }, error: '' });
  });
});

describe('student preview', () => {
  afterEach(() => resetPerson());

  it('keeps the course the server confirmed as the student view; refuses sends meanwhile', async () => {
    const read = vi.fn(async () => ({ slug: 'c1', preview: true }));
    const p = createPreview(read);
    await p.start('c1');
    expect(p.store.get()).toMatchObject({ slug: 'c1', course: { preview: true }, note: '' });
    await expect(guardedInvoke(async () => null, 'outbox_put', {})).rejects.toEqual(PREVIEW_REFUSAL);
    read.mockResolvedValueOnce({ slug: 'c1' } as never);
    await p.end();
    expect(corePreview()).toBe('');
    expect(p.store.get()).toMatchObject({ slug: '', course: { slug: 'c1' } });
  });

  it('an unconfirmed or failed read turns the guard off and says why; a late answer is dropped', async () => {
    const p = createPreview(async () => ({ slug: 'c1' }));
    await p.start('c1');
    expect(corePreview()).toBe('');
    expect(p.store.get().note).toMatch(/did not confirm the student view/);

    let answer: (v: unknown) => void = () => {};
    const slow = createPreview(() => new Promise((r) => (answer = r)));
    const first = slow.start('c1');
    resetPerson();
    answer({ preview: true });
    await first;
    expect(slow.store.get()).toMatchObject({ slug: '', course: null });

    const failing = createPreview(async () => {
      throw 'Not found (404)';
    });
    await failing.start('c2');
    expect(failing.store.get().error).toBe('Not found (404)');
    expect(corePreview()).toBe('');
  });
});

describe("the tools' background sign-in check", () => {
  it.each([
    [false, 'prod', true, 'prod', true],
    [true, 'prod', true, 'prod', false],
    [true, 'prod', true, 'dev', true],
    [false, 'prod', false, 'dev', false],
    [true, 'prod', false, 'prod', false],
  ] as const)('signed in %s at %s, then %s at %s: check %s', (was, envBefore, now, envNow, due) => {
    expect(toolsCheckDue({ signedIn: was, environment: envBefore }, { signedIn: now, environment: envNow })).toBe(due);
  });

  it('is never started while the person signs in or steps up, since they share the one sign-in view', async () => {
    vi.resetModules();
    const core = makeFakeCore();
    (await import('../../src/platform')).setBridge(core.bridge);
    const shell = await import('../../src/frame/shell');
    const { studioStore: store } = await import('../../src/frame/kit3');
    const { stepUpSignIn } = await import('../../src/frame/apiCore');
    const flush = () => new Promise((r) => setTimeout(r, 0));
    const silentChecks = () => core.named('sign_in').filter((a) => a.silent === true).length;
    store.set({ state: { environment: 'prod' }, signedIn: false });
    const stop = shell.listenShell();
    await flush();

    shell.startSignIn();
    await flush();
    expect(core.named('sign_in')).toEqual([{}]);
    core.emit('auth-changed', { signedIn: true, error: null, silent: false });
    expect(store.get().signedIn).toBe(true);
    expect(silentChecks()).toBe(1);

    const stepUp = stepUpSignIn();
    await flush();
    store.set({ state: { environment: 'dev' } });
    expect(silentChecks()).toBe(1);
    core.emit('auth-changed', { signedIn: true, error: null, silent: false });
    expect(await stepUp).toBe(true);
    store.set({ state: { environment: 'prod' } });
    expect(silentChecks()).toBe(2);
    stop();
  });
});

describe('a server read that finds the sign-in ended', () => {
  afterEach(() => {
    markDirty('unsaved-note', false);
    studioStore.set({ signedIn: false, toolsSignedOut: false });
    navStore.set({ error: '' });
  });

  it.each([
    ['unsaved work, a read', true, 'GET', { stays: true, signedIn: true, error: 'err.signedOutUnsaved' }],
    ['nothing unsaved, a read', false, 'GET', { stays: false, signedIn: false, error: '' }],
    ['unsaved work, a send', true, 'POST', { stays: true, signedIn: true, error: '' }],
    ['nothing unsaved, a send', false, 'POST', { stays: true, signedIn: true, error: '' }],
  ] as const)('with %s', async (_n, dirty, method, want) => {
    fakeCore({
      gateway: () => {
        throw new Error('signed-out');
      },
    });
    studioStore.set({ signedIn: true, signingOut: false, myUser: 'asha' });
    go({ kind: 'place', id: 'learn' });
    markDirty('unsaved-note', dirty);
    await expect(api('/v1/courses', { method })).rejects.toMatchObject({ kind: 'signed_out' });
    expect(navStore.get().view.kind).toBe(want.stays ? 'place' : 'home');
    expect(studioStore.get().signedIn).toBe(want.signedIn);
    expect(navStore.get().error).toBe(want.error ? translate(want.error) : '');
    if (want.error) expect(studioStore.get().toolsSignedOut).toBe(true);
  });
});
