import { describe, expect, it } from 'vitest';
import { eventState, pinPath } from '../../src/frame/live';
import { marksCrop } from '../../src/frame/pins';

const at = (h: number, m: number) => new Date(2026, 11, 16, h, m);

describe('the state of a dated item', () => {
  it.each([
    ['crit', '12:00', at(10, 59), 'later'],
    ['crit', '12:00', at(11, 1), 'soon'],
    ['crit', '12:00', at(12, 0), 'now'],
    ['crit', '12:00', at(14, 59), 'now'],
    ['crit', '09:00', at(12, 1), 'ended'],
    ['pinup', '10:00', at(11, 59), 'now'],
    ['pinup', '10:00', at(12, 0), 'ended'],
    ['charrette', '10:00', at(10, 0), 'ended'],
    ['charrette', '10:00', at(9, 30), 'soon'],
  ])('a %s at %s', (kind, time, now, state) => {
    expect(eventState({ date: '2026-12-16', time, kind }, now)).toBe(state);
  });
  it.each([
    ['2026-12-15', 'ended'],
    ['2026-12-16', 'day'],
    ['2026-12-17', 'later'],
  ])('an all-day item on %s', (date, state) => {
    expect(eventState({ date, time: '', kind: 'jury' }, at(10, 0))).toBe(state);
  });
});

describe('a pin path', () => {
  it('keeps an owner with a slash or a question mark inside one segment', () => {
    expect(pinPath({ owner: 'a/b?c', course: 'design-101', id: 7 }, true)).toBe('/v1/pins/a%2Fb%3Fc/design-101/7/picture');
    expect(pinPath({ owner: 'sam', course: 'design-101', id: 'p1' })).toBe('/v1/pins/sam/design-101/p1');
  });
});

describe('the crop of a pin-up picture around its marks', () => {
  const image = { type: 'image', x: 100, y: 100, width: 1000, height: 500 };
  const sheet = (...els: object[]) => JSON.stringify({ elements: [image, ...els] });
  it.each([
    ['marks in the middle', sheet({ type: 'rectangle', x: 500, y: 300, width: 100, height: 50 }), { x: 0.3, y: 0.3, w: 0.3, h: 0.3 }],
    ['an arrow drawn leftwards near the corner', sheet({ type: 'arrow', x: 150, y: 150, width: -40, height: 20 }), { x: 0, y: 0, w: 0.15, h: 0.24 }],
    ['no marks', sheet(), null],
    ['a deleted mark only', sheet({ type: 'ellipse', x: 500, y: 300, width: 10, height: 10, isDeleted: true }), null],
    ['marks outside the picture', sheet({ type: 'text', x: 2000, y: 2000, width: 10, height: 10 }), null],
    ['no picture', JSON.stringify({ elements: [{ type: 'text', x: 0, y: 0, width: 10, height: 10 }] }), null],
    ['text that is not JSON', 'not a sheet', null],
  ])('%s', (_, text, crop) => {
    const got = marksCrop(text);
    if (crop === null) return expect(got).toBeNull();
    for (const k of ['x', 'y', 'w', 'h'] as const) expect(got?.[k]).toBeCloseTo(crop[k], 5);
  });
});
