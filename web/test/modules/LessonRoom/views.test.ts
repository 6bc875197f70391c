import { describe, expect, it } from 'vitest';
import { isEaselKey, viewForKey, type RoomView } from '../../../src/modules/LessonRoom/views';
import { easelView, parseArrangement, toggledEaselView } from '../../../src/frame/desk/arrangement';
import { latestDesk, readDeskMoments } from '../../../src/modules/LessonRoom/RoomScreens';

const key = (k: Partial<KeyboardEvent>) => ({ key: '', code: '', altKey: false, ctrlKey: false, metaKey: false, shiftKey: false, ...k });

describe('room views', () => {
  it.each<[string, boolean, RoomView]>([
    ['{}', false, 'watch'],
    ['{"easel":true}', false, 'side'],
    ['{"easel":true}', true, 'make'],
    ['{"easel":true,"view":"make"}', false, 'make'],
  ])('layout %s on a narrow window %s shows %s', (text, narrow, view) => {
    expect(easelView(parseArrangement(text), narrow)).toBe(view);
  });

  it.each<[RoomView, boolean, RoomView]>([
    ['side', false, 'watch'],
    ['make', true, 'watch'],
    ['watch', false, 'side'],
    ['watch', true, 'make'],
  ])('the Easel key from %s (narrow %s) gives %s', (from, narrow, to) => {
    expect(toggledEaselView({ easel: from !== 'watch' }, narrow)).toBe(to);
  });

  it.each([
    [key({ altKey: true, code: 'Digit1', key: '1' }), 'watch'],
    [key({ altKey: true, code: 'Digit2', key: '@' }), 'side'],
    [key({ altKey: true, key: '3' }), 'make'],
    [key({ altKey: true, ctrlKey: true, code: 'Digit1' }), null],
    [key({ code: 'Digit1', key: '1' }), null],
  ])('Alt with a digit chooses a view (%#)', (e, view) => {
    expect(viewForKey(e)).toBe(view);
  });

  it.each([
    [key({ altKey: true, code: 'KeyE', key: 'e' }), false, true],
    [key({ altKey: true, ctrlKey: true, code: 'KeyE', key: 'e' }), false, false],
    [key({ altKey: true, ctrlKey: true, code: 'KeyE', key: '´' }), true, true],
    [key({ altKey: true, code: 'KeyE', key: 'e' }), true, false],
    [key({ altKey: true, shiftKey: true, code: 'KeyE', key: 'E' }), false, false],
  ])('the Easel key (%#)', (e, mac, is) => {
    expect(isEaselKey(e, mac)).toBe(is);
  });
});

describe('desk pictures', () => {
  it('keeps well-formed entries and finds the latest of a tool', () => {
    const desk = readDeskMoments([{ tool: 'lessons', at: 10 }, { tool: 'design', at: 30 }, { tool: 'lessons', at: 20 }, { tool: 1, at: 40 }, null, 'x']);
    expect(desk).toHaveLength(3);
    expect(latestDesk(desk, ['lessons'])).toEqual({ tool: 'lessons', at: 20 });
    expect(latestDesk(desk, ['sketch'])).toBeNull();
    expect(readDeskMoments('nope')).toEqual([]);
  });
});
