import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { listenShell, menuRepeat, shellHooks } from '../../../src/frame/shell';
import { installMenuKey, useAppMenu } from '../../../src/frame/menu';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { makeFakeCore } from '../fakeCore';

let core: ReturnType<typeof makeFakeCore>;
let stop: () => void;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'performance'] });
  core = makeFakeCore();
  setBridge(core.bridge);
  stop = listenShell();
  // Each test starts a new fake clock: the last accepted choice must not count as a repeat of this test's first.
  menuRepeat('', performance.now());
});

afterEach(() => {
  stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
  navStore.set({ view: { kind: 'home' }, hist: { back: [], fwd: [] } });
});

async function choose(id: string, after = 0): Promise<void> {
  await vi.advanceTimersByTimeAsync(after);
  core.emit('menu-cmd', id);
}

describe('menu commands reaching the page', () => {
  it.each([
    [100, 1],
    [200, 2],
  ])('"find" chosen twice %i ms apart opens the palette %i time(s)', async (gap, times) => {
    const find = vi.spyOn(shellHooks, 'openFind');
    await choose('find');
    await choose('find', gap);
    await vi.advanceTimersByTimeAsync(10);
    expect(find).toHaveBeenCalledTimes(times);
    expect(core.named('shell_focus')).toHaveLength(times);
  });

  it('runs two different ids within 150 ms both', async () => {
    const step = vi.fn();
    const { navHooks } = await import('../../../src/frame/kit3');
    const before = navHooks.goHist;
    navHooks.goHist = step;
    await choose('back');
    await choose('forward', 50);
    await vi.advanceTimersByTimeAsync(10);
    navHooks.goHist = before;
    expect(step.mock.calls).toEqual([[-1], [1]]);
  });

  it('leaves a package in front before opening the palette 60 ms later', async () => {
    navStore.set({ view: { kind: 'pkg', id: 'sketch' } });
    const order: string[] = [];
    vi.spyOn(shellHooks, 'closePackage').mockImplementation(() => (order.push('left'), true));
    vi.spyOn(shellHooks, 'openFind').mockImplementation(() => void order.push('find'));
    await choose('find');
    await vi.advanceTimersByTimeAsync(10);
    expect(order).toEqual(['left']);
    await vi.advanceTimersByTimeAsync(60);
    expect(order).toEqual(['left', 'find']);
  });

  it('undo in a text field undoes the typing, not the page\'s last action', async () => {
    const field = document.createElement('input');
    document.body.append(field);
    field.focus();
    const exec = vi.fn(() => true);
    (document as unknown as { execCommand: typeof exec }).execCommand = exec;
    const easel = vi.spyOn(shellHooks, 'easelUndo');
    await choose('undo');
    await vi.advanceTimersByTimeAsync(10);
    expect(exec).toHaveBeenCalledWith('undo');
    expect(easel).not.toHaveBeenCalled();
    field.remove();
  });

  it('an unknown id does nothing', async () => {
    await choose('no-such-command');
    await vi.advanceTimersByTimeAsync(10);
    expect(core.calls).toEqual([]);
  });
});

describe('F10 on hosts without a menu bar', () => {
  it('pops the menu up under the menu button, or near the top left corner without one', async () => {
    const off = installMenuKey();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F10' }));
    const button = document.createElement('button');
    button.setAttribute('data-app-menu', '');
    button.getBoundingClientRect = () => ({ left: 12.4, bottom: 37.6, top: 5, right: 40, width: 28, height: 32, x: 12.4, y: 5, toJSON: () => ({}) });
    document.body.append(button);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F10' }));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F10', shiftKey: true }));
    off();
    button.remove();
    expect(core.named('app_menu_popup')).toEqual([
      { x: 8, y: 40 },
      { x: 12, y: 38 },
    ]);
  });
});

function MenuHost() {
  useAppMenu();
  return null;
}

describe('the menu hook', () => {
  it('sends the whole model on sign-in and only enabled states when the history moves', async () => {
    render(<MenuHost />);
    await act(async () => studioStore.set({ signedIn: true }));
    await act(async () => navStore.set({ view: { kind: 'wire' }, hist: { back: [{ kind: 'home' }], fwd: [] } }));
    expect(core.calls.map(([c]) => c).filter((c) => c.includes('menu'))).toEqual(['set_app_menu', 'set_app_menu', 'app_menu_state']);
    expect(core.named('app_menu_state')[0]).toMatchObject({ enabled: { back: true, home: true } });
    studioStore.set({ signedIn: false });
  });
});
