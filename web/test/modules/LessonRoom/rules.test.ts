import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { addPin, isCatchKey, makeSaver, MOMENT_ID, momentId, newMoment, PIN_MAX, pinText, shortTitle, stepRing, takesTyping, type Moment } from '../../../src/modules/LessonRoom/moments';
import { fromCourse, queue, UP_NEXT_MAX, type UpNextEntry } from '../../../src/modules/LessonRoom/upnext';
import { atTime, defaultLoop, layoutPanes, lowSpecOn, readRoomLink, type LayoutInput } from '../../../src/modules/LessonRoom/panes';
import { applyReport, commandMessage, cornerAt, isPlayerMessage, keepInside, lessonIdOf, playerAddress, readPip, readReport, snapCorner } from '../../../src/frame/player';

const lesson = (n: number): UpNextEntry => ({ url: `https://lessons.kelmtest.ac.in/lesson/l${n}/`, title: `L${n}` });

describe('up next', () => {
  const full = Array.from({ length: UP_NEXT_MAX }, (_, i) => lesson(i));

  it('"Play next" on a full list drops its last entry', () => {
    const r = queue(full, lesson(99), 'next');
    expect(r.list.length).toBe(UP_NEXT_MAX);
    expect(r.list[0]!.title).toBe('L99');
    expect(r.list.at(-1)!.title).toBe('L38');
    expect(r.said).toBe('fx14.playsNext');
  });

  it('"Play later" on a full list says so and leaves the list as it was', () => {
    const r = queue(full, lesson(99), 'later');
    expect(r.said).toBe('fx14.queueFull');
    expect(r.list).toBe(full);
  });

  it('moves a queued lesson instead of listing it twice, ignoring fragment, query and slash', () => {
    const r = queue([lesson(1), lesson(2)], { url: 'https://lessons.kelmtest.ac.in/lesson/l1?x=1#kelm-t=5', title: 'L1' }, 'later');
    expect(r.list.map((e) => e.title)).toEqual(['L2', 'L1']);
    expect(r.said).toBe('fx14.playsLater');
  });

  it('offers the next five course lessons not already queued', () => {
    const all = Array.from({ length: 10 }, (_, i) => lesson(i));
    expect(fromCourse(all, all[1]!.url, [lesson(3)]).map((e) => e.title)).toEqual(['L2', 'L4', 'L5', 'L6', 'L7']);
  });
});

describe('moments', () => {
  it('makes ids of "m", the time, "-" and four base-36 characters', () => {
    const id = momentId(1_700_000_000_123, () => 0.999);
    expect(id).toBe('m1700000000123-zzzz');
    for (let i = 0; i < 50; i++) expect(momentId(Date.now())).toMatch(MOMENT_ID);
  });

  it('keeps at most 20 pins inside the picture, each text at most 300 characters', () => {
    let pins = addPin([], 0, 1.5);
    expect(pins[0]).toEqual({ x: 0.03, y: 0.97, text: '' });
    for (let i = 0; i < 25; i++) pins = addPin(pins, 0.5, 0.5);
    expect(pins.length).toBe(PIN_MAX);
    expect(pinText('ए'.repeat(301)).length).toBe(300);
    expect(stepRing({ x: 0.5, y: 0.5 }, 'ArrowRight', false)).toEqual({ x: 0.54, y: 0.5 });
    expect(stepRing({ x: 0.5, y: 0.03 }, 'ArrowUp', true)).toEqual({ x: 0.5, y: 0.03 });
  });

  it('cuts page titles before the first separator', () => {
    expect(shortTitle('Lines and weight – Week 2 | Kelm')).toBe('Lines and weight');
    expect(shortTitle('Plain')).toBe('Plain');
  });

  describe('saves', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());
    const m = (words: string): Moment => ({ ...newMoment({ now: 1, course: 'c', courseTitle: 'C', origin: 'lesson', place: { tool: 'lessons', title: '', url: '', t: null }, captions: [], captionsLang: 'en' }, () => 0), words });

    it('typing saves 600 ms after the last change; a pin saves at once', async () => {
      const saved: string[] = [];
      const saver = makeSaver(async (x) => void saved.push(x.words), () => {});
      saver.later(m('a'));
      await vi.advanceTimersByTimeAsync(500);
      saver.later(m('ab'));
      await vi.advanceTimersByTimeAsync(500);
      expect(saved).toEqual([]);
      await vi.advanceTimersByTimeAsync(100);
      expect(saved).toEqual(['ab']);
      await saver.now(m('pin'));
      expect(saved).toEqual(['ab', 'pin']);
      saver.later(m('abc'));
      await saver.flush();
      expect(saved).toEqual(['ab', 'pin', 'abc']);
      await vi.advanceTimersByTimeAsync(1000);
      expect(saved.length).toBe(3);
    });

    it('reports a failed save', async () => {
      const fail = vi.fn();
      const saver = makeSaver(() => Promise.reject(new Error('disk full')), fail);
      await saver.now(m('x'));
      expect(fail).toHaveBeenCalled();
    });
  });

  it('lets typing keep the catch key', () => {
    const make = (html: string) => {
      document.body.innerHTML = html;
      return document.body.firstElementChild;
    };
    expect(takesTyping(make('<input>'))).toBe(true);
    expect(takesTyping(make('<input type="checkbox">'))).toBe(false);
    expect(takesTyping(make('<textarea></textarea>'))).toBe(true);
    expect(takesTyping(make('<select></select>'))).toBe(true);
    expect(takesTyping(make('<button></button>'))).toBe(false);
    const k = { key: 'C', code: 'KeyC', shiftKey: true, altKey: false };
    expect(isCatchKey({ ...k, ctrlKey: true, metaKey: false }, false)).toBe(true);
    expect(isCatchKey({ ...k, ctrlKey: true, metaKey: false, altKey: true }, false)).toBe(false);
    expect(isCatchKey({ ...k, ctrlKey: true, metaKey: false }, true)).toBe(false);
  });
});

describe('panes and room links', () => {
  const base: LayoutInput = {
    slug: 'intro-design',
    front: 'lessons',
    stage: { x: 300, y: 80.4, width: 800, height: 500 },
    covered: false,
    shellMode: false,
    lessonUrl: 'https://lessons.kelmtest.ac.in/lesson/l1/',
    toolUrl: (t) => `https://${t}.kelmtest.ac.in/`,
    float: null,
  };

  it('lays the front tool over the stage, a floating lesson in its corner, and nothing while covered', () => {
    expect(layoutPanes(base)).toEqual([{ key: 'intro-design-lessons', url: base.lessonUrl, x: 300, y: 80, width: 800, height: 500 }]);
    expect(layoutPanes({ ...base, covered: true })).toEqual([]);
    expect(layoutPanes({ ...base, shellMode: true })).toEqual([]);
    expect(layoutPanes({ ...base, stage: { x: 0, y: 0, width: 2, height: 400 } })).toEqual([]);
    const two = layoutPanes({ ...base, front: 'design', float: { url: base.lessonUrl, t: 42.7 } });
    expect(two).toEqual([
      { key: 'intro-design-design', url: 'https://design.kelmtest.ac.in/', x: 300, y: 80, width: 800, height: 500 },
      { key: 'intro-design-float', url: `${base.lessonUrl}?kelm-float=1&t=42`, x: 700, y: 264, width: 384, height: 300 },
    ]);
    expect(atTime(`${base.lessonUrl}#old`, 12.9)).toBe(`${base.lessonUrl}#kelm-t=12`);
  });

  it.each([
    ['kelm-studio://open?tool=sketch', { do: 'open', tool: 'sketch', prompt: null }],
    ['kelm-studio://open?tool=nope', null],
    [`kelm-studio://open?tool=ai&prompt=${'p'.repeat(700)}`, { do: 'open', tool: 'ai', prompt: 'p'.repeat(600) }],
    ['kelm-studio:lesson?t=93.5', { do: 'lesson', t: 93 }],
    ['kelm-studio://float-close', { do: 'float-close' }],
    ['kelm-studio://markup?tool=design&then=pin&from=javascript:alert(1)', { do: 'markup', tool: 'design', intent: 'pin', from: null }],
    ['kelm-studio://markup?from=https://x.example/a', { do: 'markup', tool: null, intent: 'look', from: 'https://x.example/a' }],
    ['kelm-studio://elsewhere', null],
  ])('room link %s', (address, link) => {
    expect(readRoomLink(address)).toEqual(link);
  });

  it('loops the current line, or 30 s around the moment', () => {
    const lines: [number, string][] = [[0, 'a'], [12, 'b']];
    expect(defaultLoop(lines, 0, 5, 100)).toEqual({ a: 0, b: 12 });
    expect(defaultLoop(lines, 1, 13, 20)).toEqual({ a: 12, b: 20 });
    expect(defaultLoop(lines, 1, 13, null)).toEqual({ a: 12, b: 42 });
    expect(defaultLoop([], -1, 4, 20)).toEqual({ a: 0, b: 20 });
  });

  it('decides low-spec mode', () => {
    expect(lowSpecOn('on', 16, 8)).toBe(true);
    expect(lowSpecOn('off', 2, 1)).toBe(false);
    expect(lowSpecOn(null, 4, 8)).toBe(true);
    expect(lowSpecOn('auto', 8, 2)).toBe(true);
    expect(lowSpecOn(null, undefined, 8)).toBe(false);
  });
});

describe('the lecture player', () => {
  it('builds the embed address, or the relay page when the shell has no web origin', () => {
    const a = playerAddress({ videoId: 'abcdefghijk', start: 12.6, pageOrigin: 'kelm://app', lessonOrigin: 'https://elsewhere.example', mac: false });
    expect(a.origin).toBe('https://www.youtube-nocookie.com');
    expect(a.src).toBe('https://www.youtube-nocookie.com/embed/abcdefghijk?enablejsapi=1&widget_referrer=https%3A%2F%2Forg.kelmhub.studio&playsinline=1&rel=0&iv_load_policy=3&cc_load_policy=0&start=12&autoplay=1');
    const r = playerAddress({ videoId: 'abcdefghijk', start: 0, pageOrigin: 'kelm://app', lessonOrigin: 'https://lessons.kelmhub.in', mac: true });
    expect(r).toEqual({ src: 'https://lessons.kelmhub.in/kelm-player/?v=abcdefghijk', origin: 'https://lessons.kelmhub.in' });
    expect(playerAddress({ videoId: 'short', start: 0, pageOrigin: 'kelm://app', lessonOrigin: 'https://lessons.kelmhub.in', mac: true }).origin).toBe('https://www.youtube-nocookie.com');
    const w = playerAddress({ videoId: 'abcdefghijk', start: 0, pageOrigin: 'https://app.example', lessonOrigin: 'https://lessons.kelmtest.ac.in', mac: true });
    expect(w.src).toContain('origin=https%3A%2F%2Fapp.example');
    expect(w.src).not.toContain('autoplay');
  });

  it('takes messages only from the player window and its origin', () => {
    const frame = {} as Window;
    expect(isPlayerMessage({ source: frame, origin: 'https://www.youtube-nocookie.com' }, frame, 'https://www.youtube-nocookie.com')).toBe(true);
    expect(isPlayerMessage({ source: {} as Window, origin: 'https://www.youtube-nocookie.com' }, frame, 'https://www.youtube-nocookie.com')).toBe(false);
    expect(isPlayerMessage({ source: frame, origin: 'https://evil.example' }, frame, 'https://www.youtube-nocookie.com')).toBe(false);
  });

  it('speaks and reads the player protocol', () => {
    expect(commandMessage({ func: 'seekTo', args: [12, true] })).toBe('{"event":"command","func":"seekTo","args":[12,true]}');
    expect(commandMessage({ func: 'playVideo' })).toBe('{"event":"command","func":"playVideo","args":[]}');
    expect(readReport('{"event":"onReady"}')).toEqual({ ready: true });
    expect(readReport('{"event":"infoDelivery","info":{"currentTime":3.5,"duration":60,"playerState":1}}')).toEqual({ t: 3.5, d: 60, state: 1 });
    expect(readReport('not json')).toBeNull();
    const m = applyReport({ t: 0, d: null, playing: false, ended: false, muted: false }, { t: 59, state: 0 });
    expect(m).toEqual({ t: 59, d: null, playing: false, ended: true, muted: false });
  });

  it('floats in a corner 16 px from the edges, stays inside while dragged and snaps to the nearest corner', () => {
    const area = { width: 1000, height: 800 };
    const size = { width: 384, height: 216 };
    expect(cornerAt('br', area, size)).toEqual({ x: 600, y: 568 });
    expect(cornerAt('tl', area, size)).toEqual({ x: 16, y: 16 });
    expect(keepInside({ x: -50, y: 900 }, area, size)).toEqual({ x: 0, y: 584 });
    expect(snapCorner({ x: 100, y: 500 }, area, size)).toBe('bl');
    expect(snapCorner({ x: 400, y: 100 }, area, size)).toBe('tr');
    expect(readPip('{"corner":"tl","small":true}')).toEqual({ corner: 'tl', small: true });
    expect(readPip('nonsense')).toEqual({ corner: 'br', small: false });
    expect(lessonIdOf('https://lessons.kelmtest.ac.in/lesson/l1/?studio=1')).toBe('l1');
    expect(lessonIdOf('https://lessons.kelmtest.ac.in/course/c/')).toBeNull();
  });
});
