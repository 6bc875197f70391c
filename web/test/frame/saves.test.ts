import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFakeCore, type Answer } from './fakeCore';

type Saves = typeof import('../../src/frame/saves');

/** A save that settles after `ms` (never when ms is Infinity). */
const saveTaking = (ms: number, fails = false) =>
  new Promise<string>((resolve, reject) => {
    if (ms !== Infinity) setTimeout(() => (fails ? reject(new Error('disk full')) : resolve('saved')), ms);
  });

// The pending saves live as long as the page: each test gets a new page, so a save left hanging stays in its test.
let slowChanges: boolean[] = [];
let saves: Saves;
let core: ReturnType<typeof makeFakeCore>;
async function freshPage(answer?: Answer) {
  vi.resetModules();
  core = makeFakeCore(answer);
  (await import('../../src/platform')).setBridge(core.bridge);
  saves = await import('../../src/frame/saves');
  saves.on_slow_change((slow) => slowChanges.push(slow));
}

beforeEach(async () => {
  vi.useFakeTimers();
  slowChanges = [];
  await freshPage();
});
afterEach(() => vi.useRealTimers());

describe('waiting for saves', () => {
  const cases: { name: string; start: () => void; ask?: () => void; done: boolean; waited: number; slow: boolean[] }[] = [
    { name: 'nothing pending and no editor answering', start: () => {}, done: true, waited: 0, slow: [] },
    { name: 'a save of 500 ms', start: () => void saves.track_save(saveTaking(500)), done: true, waited: 500, slow: [] },
    { name: 'a save of 700 ms', start: () => void saves.track_save(saveTaking(700)), done: true, waited: 700, slow: [true, false] },
    { name: 'a failed save', start: () => void saves.track_save(saveTaking(200, true)).catch(() => {}), done: true, waited: 200, slow: [] },
    { name: 'a save that never settles', start: () => void saves.track_save(saveTaking(Infinity)), done: false, waited: 15_000, slow: [true, false] },
    { name: 'a save an editor starts on the ask', start: () => {}, ask: () => void saves.track_save(saveTaking(1000)), done: true, waited: 1000, slow: [true, false] },
    {
      name: 'a save started while the first one runs',
      start: () => void saves.track_save(saveTaking(300).then(() => void saves.track_save(saveTaking(400)))),
      done: true,
      waited: 700,
      slow: [true, false],
    },
  ];
  it.each(cases)('$name', async ({ start, ask, done, waited, slow }) => {
    start();
    const asked = vi.fn(ask);
    const result = saves.wait_for_saves({ ask: asked });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(await result).toEqual({ done, waited });
    expect(asked).toHaveBeenCalledTimes(1);
    expect(slowChanges).toEqual(slow);
  });

  it('asks every editor of the page to save now by default', async () => {
    const heard = vi.fn();
    window.addEventListener('kelm-before-close', heard);
    await saves.wait_for_saves();
    window.removeEventListener('kelm-before-close', heard);
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe('saves in order', () => {
  it('runs saves of one key one after another, also after a failure, and beside other keys', async () => {
    const log: string[] = [];
    const step = (name: string, ms: number, fails = false) => () => {
      log.push(`${name} starts`);
      return saveTaking(ms, fails).finally(() => log.push(`${name} ends`));
    };
    const first = saves.queue_save('easel:asha:r1', step('first', 300, true));
    const second = saves.queue_save('easel:asha:r1', step('second', 100));
    const third = saves.queue_save('easel:asha:r1', step('third', 100));
    const other = saves.queue_save('ideas:asha:r1', step('other', 50));
    const wait = saves.wait_for_saves({ ask: () => {} });
    await vi.advanceTimersByTimeAsync(1000);
    await expect(first).rejects.toThrow('disk full');
    await expect(Promise.all([second, third, other])).resolves.toEqual(['saved', 'saved', 'saved']);
    expect(log).toEqual(['first starts', 'other starts', 'other ends', 'first ends', 'second starts', 'second ends', 'third starts', 'third ends']);
    expect(await wait).toEqual({ done: true, waited: 500 });
  });

  it('sends the Easel and the ideas of a room through their own commands, each in its own order', async () => {
    await freshPage((cmd) => new Promise((resolve) => setTimeout(() => resolve(cmd), 100)));
    const started = [saves.save_easel('asha', 'r1', { v: 1 }), saves.save_easel('asha', 'r1', { v: 2 }), saves.save_ideas('asha', 'r1', ['idea'])];
    await vi.advanceTimersByTimeAsync(0);
    expect(core.calls).toEqual([
      ['easel_save', { user: 'asha', room: 'r1', json: { v: 1 } }],
      ['ideas_save', { user: 'asha', room: 'r1', json: ['idea'] }],
    ]);
    await vi.advanceTimersByTimeAsync(100);
    expect(core.calls[2]).toEqual(['easel_save', { user: 'asha', room: 'r1', json: { v: 2 } }]);
    await vi.advanceTimersByTimeAsync(100);
    expect(await Promise.all(started)).toEqual(['easel_save', 'easel_save', 'ideas_save']);
  });
});

describe('who waits, and how long', () => {
  it.each([
    ['the watchdog asks to save', 5000, 'watchdog_pong', async (): Promise<void> => {
      (await import('../../src/frame/watchdog')).answerWatchdog();
      core.emit('kelm-watchdog-save', 7);
    }],
    ['the person signs out', 15_000, 'sign_out', async (): Promise<void> => void (await import('../../src/frame/shell')).signOut()],
  ] as const)('when %s, a hanging save holds back the next step for %i ms', async (_name, cap, next, begin) => {
    void saves.track_save(saveTaking(Infinity));
    await begin();
    await vi.advanceTimersByTimeAsync(cap - 1);
    expect(core.named(next)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(core.named(next)).toHaveLength(1);
  });
});

describe('flushSaves', () => {
  it('asks the editors to save and answers not done at its cap, the slow flag raised at 600 ms meanwhile', async () => {
    const asked: number[] = [];
    window.addEventListener('kelm-before-close', () => asked.push(Date.now()), { once: true });
    void saves.trackSave(saveTaking(Infinity));
    const result = saves.flushSaves(5000);
    expect(asked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(600);
    expect(slowChanges).toEqual([true]);
    await vi.advanceTimersByTimeAsync(4400);
    expect(await result).toEqual({ done: false, waited: 5000 });
    expect(slowChanges).toEqual([true, false]);
  });

  it('keeps the saves of one sheet in order under its key', async () => {
    const order: string[] = [];
    core.setAnswer((cmd, args) => new Promise((resolve) => setTimeout(() => resolve(order.push(`${cmd} ${String(args.json)}`)), args.json === 'a' ? 300 : 10)));
    const both = [saves.saveEasel('asha', 'r1', 'a'), saves.saveEasel('asha', 'r1', 'b')];
    await vi.advanceTimersByTimeAsync(400);
    await Promise.all(both);
    expect(order).toEqual(['easel_save a', 'easel_save b']);
  });
});
