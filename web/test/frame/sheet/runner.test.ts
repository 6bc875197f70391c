import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createRunner, FIRST_PASS_MS, PASS_EVERY_MS } from '../../../src/frame/sheet/runner';
import { pictureSize, sceneForPicture } from '../../../src/frame/sheet/picture';

type Call = [string, Record<string, unknown> | undefined];

function makeCore(answers: Record<string, (args?: Record<string, unknown>) => unknown>) {
  const calls: Call[] = [];
  const invoke = async (name: string, args?: Record<string, unknown>) => {
    calls.push([name, args]);
    const a = answers[name];
    return a ? a(args) : null;
  };
  return {
    calls,
    client: {
      sketchbookPending: () => invoke('sketchbook_pending'),
      easelLoad: (user: string, room: string) => invoke('easel_load', { user, room }),
      sketchbookPush: (room: string, picture: string | null) => invoke('sketchbook_push', { room, picture }),
    },
    named: (n: string) => calls.filter(([c]) => c === n),
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the sketchbook runner', () => {
  it('runs 15 s after sign-in, then every 60 s, and stops when the setting goes off', async () => {
    const core = makeCore({ sketchbook_pending: () => [] });
    const r = createRunner({ core: core.client, render: async () => null });
    r.set({ signedIn: true, sketchOn: true });
    await vi.advanceTimersByTimeAsync(FIRST_PASS_MS - 1);
    expect(core.named('sketchbook_pending')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(core.named('sketchbook_pending')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(PASS_EVERY_MS - FIRST_PASS_MS);
    expect(core.named('sketchbook_pending')).toHaveLength(2);
    r.set({ signedIn: true, sketchOn: false });
    await vi.advanceTimersByTimeAsync(10 * PASS_EVERY_MS);
    expect(core.named('sketchbook_pending')).toHaveLength(2);
    r.set({ signedIn: true, sketchOn: true });
    await vi.advanceTimersByTimeAsync(FIRST_PASS_MS);
    expect(core.named('sketchbook_pending')).toHaveLength(3);
  });

  it('does nothing while signed out or with the setting off', async () => {
    const core = makeCore({ sketchbook_pending: () => [] });
    const r = createRunner({ core: core.client, render: async () => null });
    r.set({ signedIn: false, sketchOn: true });
    r.online(true);
    await vi.advanceTimersByTimeAsync(5 * PASS_EVERY_MS);
    expect(core.calls).toEqual([]);
  });

  it('pushes each due sheet in turn with its picture, skips gone sheets and goes on after failures', async () => {
    const core = makeCore({
      sketchbook_pending: () => [
        { user: 'asha', room: 'a', slug: 'a', sheet: 'easel' },
        { user: 'asha', room: 'gone', slug: 'gone', sheet: 'easel' },
        { user: 'asha', room: 'bad', slug: 'bad', sheet: 'easel' },
        { user: 'asha', room: 'c', slug: 'c', sheet: 'easel' },
      ],
      easel_load: (args) => (args!.room === 'gone' ? null : `scene ${String(args!.room)}`),
      sketchbook_push: (args) => {
        if (args!.room === 'a') throw new Error('refused');
        return null;
      },
    });
    const r = createRunner({
      core: core.client,
      render: async (text) => {
        if (text === 'scene bad') throw new Error('no picture');
        return 'data:image/jpeg;base64,QUJD';
      },
    });
    await r.pass();
    expect(core.named('sketchbook_push').map(([, a]) => a)).toEqual([
      { room: 'a', picture: 'QUJD' },
      { room: 'bad', picture: null },
      { room: 'c', picture: 'QUJD' },
    ]);
    expect(r.busy()).toBe(false);
  });

  it('starts no second pass while one runs, and one at once when the page is online again', async () => {
    let release: () => void = () => {};
    const core = makeCore({ sketchbook_pending: () => new Promise<unknown[]>((res) => (release = () => res([]))) });
    const r = createRunner({ core: core.client, render: async () => null });
    r.set({ signedIn: true, sketchOn: true });
    const first = r.pass();
    void r.pass();
    expect(core.named('sketchbook_pending')).toHaveLength(1);
    release();
    await first;
    r.online(true);
    expect(core.named('sketchbook_pending')).toHaveLength(2);
    r.stop();
  });
});

describe('the sheet picture', () => {
  const scene = (elements: unknown[]) => JSON.stringify({ elements, appState: { viewBackgroundColor: '#000' }, files: {} });
  it('leaves out deleted elements and the hidden trace sheets', () => {
    const s = sceneForPicture(
      scene([
        { id: 'base', type: 'image', locked: true, customData: { layers: [{ id: 't1', hidden: true }, { id: 't2' }] } },
        { id: 'a', type: 'line', customData: { layer: 't1' } },
        { id: 'b', type: 'line', customData: { layer: 't2' } },
        { id: 'c', type: 'line', isDeleted: true },
      ]),
    );
    expect(s!.elements.map((e) => e.id)).toEqual(['base', 'b']);
    expect(s!.appState).toMatchObject({ exportBackground: true, viewBackgroundColor: '#ffffff' });
  });
  it('draws nothing for an empty or all-hidden sheet, and fails on text that is not JSON', () => {
    expect(sceneForPicture(scene([{ id: 'c', type: 'line', isDeleted: true }]))).toBeNull();
    expect(() => sceneForPicture('nope')).toThrow();
  });
  it('scales only a drawing larger than 2400 on its longest side', () => {
    expect(pictureSize(4800, 1200)).toEqual({ width: 2400, height: 600, scale: 0.5 });
    expect(pictureSize(800, 600)).toEqual({ width: 800, height: 600, scale: 1 });
  });
});
