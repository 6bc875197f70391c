import { describe, expect, it } from 'vitest';
import { eventState, pinPath } from '../../../src/modules/Places/live';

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
