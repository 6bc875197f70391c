import { describe, expect, it } from 'vitest';
import { createPageQueue } from '../../../src/modules/Companion/pageQueue';

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((a, b) => ((resolve = a), (reject = b)));
  return { promise, resolve, reject };
}

describe('page queue', () => {
  it('runs the work of one key in order, after a failure too, and other keys alongside', async () => {
    const q = createPageQueue();
    const log: string[] = [];
    const first = deferred();
    const a = q.run('w1', () => (log.push('a'), first.promise));
    const b = q.run('w1', async () => void log.push('b'));
    const c = q.run('w2', async () => void log.push('c'));
    await c;
    expect(log).toEqual(['a', 'c']);
    first.reject(new Error('no disk'));
    await expect(a).rejects.toThrow('no disk');
    await b;
    expect(log).toEqual(['a', 'c', 'b']);
  });

  it('skips a save queued before a forget of its key or before forgetting all', async () => {
    const q = createPageQueue();
    const hold = deferred();
    const log: string[] = [];
    void q.run('w1', () => hold.promise);
    void q.run('w2', () => hold.promise);
    const saved = q.unlessForgotten('w1', async () => void log.push('save w1'));
    const other = q.unlessForgotten('w2', async () => void log.push('save w2'));
    q.forget('w1');
    const after = q.unlessForgotten('w1', async () => void log.push('save w1 again'));
    expect(q.stamp('w1')).toBe('0:1');
    hold.resolve();
    await Promise.all([saved, other, after]);
    expect(log).toEqual(['save w2', 'save w1 again']);

    const hold2 = deferred();
    void q.run('w2', () => hold2.promise);
    const skipped = q.unlessForgotten('w2', async () => void log.push('late'));
    q.forgetAll();
    expect(q.stamp('w2')).toBe('1:0');
    let idle = false;
    const waiting = q.idle().then(() => (idle = true));
    await Promise.resolve();
    expect(idle).toBe(false);
    hold2.resolve();
    await waiting;
    await skipped;
    expect(log).not.toContain('late');
  });
});
