import { describe, expect, it } from 'vitest';
import { HIDDEN_CHECK_MS, startVisibility, type VisibilityDeps } from '../../src/frame/visibility';

describe('the window visibility watch', () => {
  it('announces each change, checks every 3 s while hidden and stops checking when shown', () => {
    let hidden = false;
    const sent: unknown[] = [];
    const handlers = new Map<string, () => void>();
    const checks: { ms: number; fn: () => void; on: boolean }[] = [];
    const deps: VisibilityDeps = {
      hidden: () => hidden,
      emit: (d) => sent.push(d),
      on: (t, fn) => (handlers.set(t, fn), () => handlers.delete(t)),
      every: (ms, fn) => {
        const c = { ms, fn, on: true };
        checks.push(c);
        return () => void (c.on = false);
      },
    };
    const stop = startVisibility(deps);
    expect(sent).toEqual([]);
    hidden = true;
    handlers.get('blur')?.();
    expect(sent).toEqual([{ visible: false, minimised: true }]);
    expect(checks).toHaveLength(1);
    expect(checks[0]!.ms).toBe(HIDDEN_CHECK_MS);
    checks[0]!.fn();
    expect(sent).toHaveLength(1);
    hidden = false;
    checks[0]!.fn();
    expect(sent).toEqual([{ visible: false, minimised: true }, { visible: true, minimised: false }]);
    expect(checks[0]!.on).toBe(false);
    stop();
    expect(handlers.size).toBe(0);
  });
});
