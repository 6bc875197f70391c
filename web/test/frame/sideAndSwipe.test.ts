import { describe, expect, it } from 'vitest';
import { createWheelSwipe, edgeSwipe, sideOpenPx, sideWidth, storeSideWidth, SWIPE_REST_MS } from '../../src/frame/layout';

describe("the sidebar's width", () => {
  it.each([
    ['199', 224],
    ['361', 224],
    ['wide', 224],
    ['', 224],
    [null, 224],
    ['200', 200],
    ['360', 360],
    ['287', 287],
  ])('the stored %j reads as %i', (stored, width) => {
    expect(sideWidth({ getItem: () => stored })).toBe(width);
  });

  it('reads the default when the storage fails, and a failing write is no error', () => {
    expect(sideWidth({ getItem: () => { throw new Error('denied'); } })).toBe(224);
    expect(() => storeSideWidth({ setItem: () => { throw new Error('full'); } }, 250)).not.toThrow();
  });

  it('is stored in whole pixels and drawn in the looks scale', () => {
    const kept: Record<string, string> = {};
    storeSideWidth({ setItem: (k, v) => void (kept[k] = v) }, 251.6);
    expect(kept).toEqual({ 'kelm-side-w': '252' });
    expect(sideOpenPx(252, 1.12)).toBe(282);
  });
});

describe('swipes', () => {
  it('a two-finger swipe moves once when it has gone far enough, and again only after a rest', () => {
    let t = 1000;
    const s = createWheelSwipe(() => t);
    const steps = [-40, -40, -40, -40, -40].map((dx) => ((t += 16), s.wheel(dx, 2)));
    expect(steps.map((x) => x.go)).toEqual([false, false, true, false, false]);
    expect(steps.every((x) => x.way === 'back')).toBe(true);
    t += SWIPE_REST_MS + 1;
    expect(s.wheel(130, 0)).toEqual({ way: 'forward', go: true });
  });

  it('mostly vertical scrolling is not a swipe', () => {
    const s = createWheelSwipe(() => 0);
    for (let i = 0; i < 10; i++) expect(s.wheel(-30, -60)).toEqual({ way: null, go: false });
  });

  it.each([
    [{ x: 5, y: 300 }, { x: 200, y: 320 }, 'back'],
    [{ x: 995, y: 300 }, { x: 800, y: 300 }, 'forward'],
    [{ x: 300, y: 300 }, { x: 500, y: 300 }, null],
    [{ x: 5, y: 300 }, { x: 60, y: 300 }, null],
    [{ x: 5, y: 300 }, { x: 200, y: 500 }, null],
  ])('a touch from %j to %j on a 1000-pixel page: %s', (from, to, way) => {
    expect(edgeSwipe(from, to, 1000)).toBe(way);
  });
});
