import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createRoomMoments } from '../../../src/modules/MomentsAndTrash/roomMoments';

const stored = { v: 1, id: 'm1-aaaa', at: 1, course: 'form', courseTitle: 'Form', origin: 'easel', place: { tool: 'easel', title: 'Easel', url: '', t: null }, captions: [], captionsLang: '', pins: [], words: '', kind: null, guess: '', kept: null } as const;

function keeper(fail: Record<string, boolean> = {}) {
  const calls: [string, Record<string, unknown>][] = [];
  const errors: string[] = [];
  const ask = async (cmd: string, args: Record<string, unknown>) => {
    calls.push([cmd, args]);
    if (fail[cmd]) throw new Error('Error: disk full');
    return cmd === 'caught_list' ? [structuredClone(stored)] : null;
  };
  const k = createRoomMoments({
    user: 'sam',
    course: 'form',
    courseTitle: 'Form',
    onError: (t) => errors.push(t),
    onChange: () => {},
    core: {
      caughtList: (user, room) => ask('caught_list', { user, room }),
      caughtPicture: (key) => ask('caught_picture', { ...key }),
      caughtSave: (key, moment, picture) => ask('caught_save', { ...key, json: JSON.stringify(moment), picture }),
      caughtTrash: (key) => ask('caught_trash', { ...key }),
      caughtRestore: (key) => ask('caught_restore', { ...key }),
    },
  });
  const saves = () => calls.filter(([c]) => c === 'caught_save').map(([, a]) => JSON.parse(a.json as string).words);
  return { k, calls, errors, saves };
}

describe('the room moments keeper', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('saves typing once after a 600 ms pause, and a choice at once', async () => {
    const { k, saves } = keeper();
    await k.load();
    const m = k.get().list[0]!;
    k.update({ ...m, words: 'w' }, false);
    await vi.advanceTimersByTimeAsync(400);
    k.update({ ...m, words: 'wo' }, false);
    await vi.advanceTimersByTimeAsync(599);
    expect(saves()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves()).toEqual(['wo']);
    k.update({ ...m, words: 'wo', kind: 'stuck' }, true);
    await vi.advanceTimersByTimeAsync(0);
    expect(saves()).toEqual(['wo', 'wo']);
  });

  it('flushes a waiting edit at once, and every waiting edit when it goes away', async () => {
    const { k, saves } = keeper();
    await k.load();
    const m = k.get().list[0]!;
    k.update({ ...m, words: 'first' }, false);
    await k.flushNow(m.id);
    expect(saves()).toEqual(['first']);
    k.update({ ...m, words: 'last' }, false);
    k.dispose();
    await vi.advanceTimersByTimeAsync(0);
    expect(saves()).toEqual(['first', 'last']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()).toEqual(['first', 'last']);
  });

  it('trashes a moment as last stored, dropping its waiting words', async () => {
    const { k, calls, saves } = keeper();
    await k.load();
    const m = k.get().list[0]!;
    k.update({ ...m, words: 'not yet saved' }, false);
    await k.remove(m.id);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()).toEqual([]);
    expect(calls.map(([c]) => c)).toContain('caught_trash');
    expect(k.get().list).toEqual([]);
  });

  it('ignores a catch while one runs, and reports a failed save', async () => {
    const { k, errors } = keeper({ caught_save: true });
    let release!: () => void;
    const slow = () => new Promise<never>((_, reject) => (release = () => reject(new Error('no picture'))));
    const first = k.catchNow(slow as never);
    expect(await k.catchNow(slow as never)).toBeNull();
    release();
    expect(await first).toBeNull();
    expect(errors).toEqual(['Nothing was caught: no picture']);
    await k.load();
    k.update({ ...k.get().list[0]!, words: 'x' }, true);
    await vi.advanceTimersByTimeAsync(0);
    expect(errors[1]).toBe('This moment could not be kept on this computer: disk full');
  });
});
