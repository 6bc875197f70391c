import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { track_save } from '../../../src/frame/saves';
import { studioStore } from '../../../src/frame/kit3';
import { OwnApp, answerOwnFlush } from '../../../src/modules/OwnApp';
import { panels, registerOwnScreen, type OwnScreenProps } from '../../../src/frame/panels';
import { makeFakeCore } from '../../frame/fakeCore';

let core: ReturnType<typeof makeFakeCore>;

function answers(cmd: string, args: Record<string, unknown>): unknown {
  if (cmd === 'studio_state') return { environment: 'production', language: 'en' };
  if (cmd === 'auth_state') return true;
  if (cmd === 'gateway' && args.path === '/v1/me') return { username: 'asha' };
  return null;
}

beforeEach(() => {
  core = makeFakeCore(answers);
  setBridge(core.bridge);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  studioStore.set({ signedIn: false });
});

async function open(query: string) {
  render(<OwnApp params={new URLSearchParams(query)} />);
  await act(async () => {});
}

describe('the flush answer', () => {
  it('answers at once when nothing is pending', async () => {
    await answerOwnFlush();
    expect(core.calls.map(([c]) => c)).toEqual(['own_flushed']);
  });

  it.each([
    ['a save that settles after 1 s', 1000, 1000],
    ['a save that never settles, at the 3.5 s cap', null, 3500],
  ])('waits for %s', async (_what, settles, answeredAt) => {
    vi.useFakeTimers();
    let settle = () => {};
    const saving = new Promise<void>((resolve) => {
      settle = resolve;
      if (settles !== null) setTimeout(resolve, settles);
    });
    track_save(saving);
    const asks = vi.fn();
    window.addEventListener('kelm-before-close', asks);
    let done = false;
    void answerOwnFlush().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(answeredAt - 1);
    expect(core.named('own_flushed')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(core.named('own_flushed')).toHaveLength(1);
    expect(asks).toHaveBeenCalledOnce();
    window.removeEventListener('kelm-before-close', asks);
    // Later flushes of this page must not wait for it.
    settle();
    await vi.advanceTimersByTimeAsync(0);
  });

  it('is what the window does on the core\'s "own-flush"', async () => {
    await open('own=wall&slug=c1');
    core.emit('own-flush', null);
    await act(async () => {});
    expect(core.named('own_flushed')).toHaveLength(1);
  });
});

describe('the own window', () => {
  it('flushes before it closes on an ordinary close request', async () => {
    await open('own=wall&slug=c1');
    core.emit('window-close-requested', null);
    await act(async () => {});
    const names = core.calls.map(([c]) => c);
    expect(names.slice(names.indexOf('window_close_pending'))).toEqual(['window_close_pending', 'window_destroy']);
  });

  it('tells the panels its width, that it has no sidebar and makes no windows of its own', async () => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 900 });
    await open('own=wall');
    expect(panels.store.get().env).toEqual({ viewport: 900, sidebar: 0, canWindow: false });
  });

  it('shows why it could not start', async () => {
    core.setAnswer((cmd) => {
      if (cmd === 'studio_state') throw new Error('no state');
      return null;
    });
    await open('own=wall');
    expect(screen.getByRole('alert').textContent).toBe('Kelm Studio could not start: no state');
  });

  it('names the screen it waits for, and shows a registered one with the query and the person', async () => {
    // A kind with no module to load: one that loads may already be registered by an earlier case.
    await open('own=easel&slug=c1');
    expect(screen.getByText(/^The .* screen is not in this version of Kelm Studio yet\.$/)).toBeTruthy();
    cleanup();
    const seen: unknown[] = [];
    registerOwnScreen('crit', ({ q, me, report }: OwnScreenProps) => {
      seen.push([q('slug'), q('id'), me?.username]);
      return (
        <button type="button" onClick={() => report('the crit room could not load')}>
          crit room
        </button>
      );
    });
    await open('own=crit&slug=c1');
    expect(seen.at(-1)).toEqual(['c1', '', 'asha']);
    await act(async () => screen.getByRole('button', { name: 'crit room' }).click());
    expect(screen.getByRole('alert').textContent).toContain('the crit room could not load');
    await act(async () => screen.getByRole('button', { name: 'Close this note' }).click());
    expect(screen.queryByRole('alert')).toBeNull();
    expect(document.querySelector('.studio.own-window')?.getAttribute('data-own')).toBe('crit');
  });

  it('loads the module of a screen it knows, such as the hand-in, instead of waiting', async () => {
    await open('own=handin&slug=c1&thing=4');
    await waitFor(() => expect(document.querySelector('.own-waiting')).toBeNull(), { timeout: 25_000 });
    expect(document.querySelector('.studio.own-window')?.getAttribute('data-own')).toBe('handin');
  }, 30_000);
});
