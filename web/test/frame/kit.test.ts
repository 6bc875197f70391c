import { describe, expect, it, beforeEach } from 'vitest';
import { keyTier, keptKeys, clearPersonKeys, onPersonReset, resetPerson, resetMap, recordMove, stepHistory, backTarget, rememberView, savedScroll, type View, type Hist } from '../../src/frame/kit3';
import { raisePending, whenPending } from '../../src/frame/pending';
import { dayKey } from '../../src/frame/day';
import { askPanel } from '../../src/frame/panelAsk';

describe('local keys', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['kelm-office.mine', 'work'],
    ['kelm-office.board', 'person'],
    ['kelm-desk:prod:c1', 'device'],
    ['kelm-mode', 'person'],
    ['kelm-mode:prod:ana', 'work'],
    ['kelm-after-crash', 'view'],
    ['kelm-something-new', 'person'],
  ])('%s is of tier %s', (key, tier) => expect(keyTier(key)).toBe(tier));

  const fill = () => {
    const values: Record<string, string> = {
      'kelm-theme': 'dark',
      'kelm-accent': 'blue',
      'kelm-office.mine': 'notes',
      'kelm-qovi-terms:prod:ana': '[]',
      'kelm-desk:prod:c1': JSON.stringify({ order: [1, 2], last: 'easel' }),
      'kelm-course': 'c1',
      'kelm-viewas': '{}',
      'kelm-recents:prod:ana': '[]',
      'kelm-mode': 'teach',
    };
    for (const [k, v] of Object.entries(values)) localStorage.setItem(k, v);
  };

  it('a plain sign-out keeps the computer\'s and the work keys, dropping the desk\'s last tool', () => {
    fill();
    const removed = clearPersonKeys(localStorage, false);
    expect(removed.sort()).toEqual(['kelm-course', 'kelm-mode', 'kelm-recents:prod:ana', 'kelm-viewas']);
    expect(localStorage.getItem('kelm-theme')).toBe('dark');
    expect(localStorage.getItem('kelm-office.mine')).toBe('notes');
    expect(JSON.parse(localStorage.getItem('kelm-desk:prod:c1')!)).toEqual({ order: [1, 2] });
  });

  it('a sign-out that removes work takes the work keys too', () => {
    fill();
    expect(Object.keys(keptKeys(localStorage, true)).sort()).toEqual(['kelm-accent', 'kelm-desk:prod:c1', 'kelm-theme']);
    clearPersonKeys(localStorage, true);
    expect(localStorage.getItem('kelm-office.mine')).toBeNull();
    expect(localStorage.getItem('kelm-qovi-terms:prod:ana')).toBeNull();
  });

  it('the person reset runs every registered function, skipping failures', () => {
    const m = resetMap<string, number>();
    m.set('a', 1);
    const off = onPersonReset(() => {
      throw new Error('boom');
    });
    const before = resetPerson();
    off();
    expect(resetPerson()).toBe(before);
    expect(m.size).toBe(0);
  });
});

describe('navigation history', () => {
  const home: View = { kind: 'home' };
  const roomA: View = { kind: 'room', slug: 'a' };
  const empty: Hist = { back: [], fwd: [] };

  it('records one step per real move and none for the same view', () => {
    let r = recordMove(empty, home, roomA, false);
    expect(r.kind).toBe('step');
    r = recordMove(r.hist, roomA, { ...roomA, opening: true }, false);
    expect(r.kind).toBe('same');
    expect(r.hist.back).toEqual([home]);
    expect(recordMove(empty, { kind: 'signin' }, home, false).hist.back).toEqual([]);
    const skipped = recordMove(empty, home, roomA, true);
    expect(skipped).toMatchObject({ kind: 'move', skip: false });
  });

  it('keeps at most 50 views behind', () => {
    let hist = empty;
    let cur: View = home;
    for (let i = 0; i < 60; i++) {
      const next: View = { kind: 'course', slug: `c${i}` };
      hist = recordMove(hist, cur, next, false).hist;
      cur = next;
    }
    expect(hist.back).toHaveLength(50);
    expect(hist.back[49]).toEqual({ kind: 'course', slug: 'c58' });
  });

  it('steps over views equal to the current one and sign-in entries', () => {
    const hist: Hist = { back: [home, roomA, roomA], fwd: [] };
    const r = stepHistory(hist, -1, roomA);
    expect(r.step).toEqual(home);
    expect(r.hist).toEqual({ back: [], fwd: [roomA] });
    const none = stepHistory({ back: [{ kind: 'signin' }, { kind: 'signin' }], fwd: [] }, -1, home);
    expect(none.step).toBeUndefined();
    expect(none.hist.back).toEqual([]);
  });

  it('a page offering "Back" after a room leads back to the room', () => {
    const you: View = { kind: 'you', page: 'keys' };
    const t = backTarget({ back: [roomA], fwd: [] }, you, { label: 'You', to: { kind: 'you', page: 'you' } }, (v) => (v.kind === 'room' ? 'Form Studio' : 'You'));
    expect(t).toEqual({ label: 'Form Studio', how: 'back', room: true, up: 'You' });
    expect(backTarget(empty, you, { label: 'You' }, () => '')).toEqual({ label: 'You', how: 'parent' });
  });

  it('remembers 120 views, the oldest leaving first', () => {
    for (let i = 0; i <= 120; i++) rememberView({ kind: 'course', slug: `m${i}` }, 't', i + 1);
    expect(savedScroll({ kind: 'course', slug: 'm0' })).toBe(0);
    expect(savedScroll({ kind: 'course', slug: 'm120' })).toBe(121);
  });
});

describe('small helpers', () => {
  it('a pending request waits for its first taker', () => {
    raisePending('kelm-signout-ask');
    let taken = 0;
    const off1 = whenPending('kelm-signout-ask', () => taken++);
    const off2 = whenPending('kelm-signout-ask', () => taken++);
    expect(taken).toBe(1);
    raisePending('kelm-signout-ask');
    expect(taken).toBe(2);
    off1();
    off2();
  });

  it('the day key is the local day', () => {
    expect(dayKey(new Date(2026, 2, 31, 23, 30))).toBe('2026-03-31');
    expect(dayKey(Number.NaN)).toBe('');
  });

  it('with no panel, a question answers null at once', async () => {
    expect(await askPanel('hello')).toBeNull();
  });
});
