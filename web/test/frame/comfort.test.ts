import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { applyComfort, comfortTheme, comfortZoom, saveComfort, storeComfort, storedComfort, type Comfort } from '../../src/frame/Looks';
import { comfortReadDue, readComfort, stepTextSize } from '../../src/frame/shell';
import { teachModeInEffect } from '../../src/frame/nav';
import { setBridge, type Bridge } from '../../src/platform';
import { studioStore } from '../../src/frame/kit3';

/** A core whose gateway answers from a table by method and path; a thrown value is the failure. */
function gatewayCore(answer: (path: string, method: string, body: unknown) => unknown) {
  const calls: { path: string; method: string; body: unknown }[] = [];
  const bridge: Bridge = {
    invoke: async (cmd, args) => {
      if (cmd !== 'gateway') return null;
      const a = args as { path: string; method?: string; body?: unknown };
      calls.push({ path: a.path, method: a.method ?? 'GET', body: a.body });
      return answer(a.path, a.method ?? 'GET', a.body);
    },
    listen: async () => () => {},
    channel: () => ({ id: 1, onmessage: () => {}, toJSON: () => '__CHANNEL__:1' }),
  };
  setBridge(bridge);
  return calls;
}

const attr = () => document.documentElement.getAttribute('data-access');

beforeEach(() => localStorage.clear());
afterEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute('data-access');
  studioStore.set({ signedIn: false });
});

describe('the comfort attribute and zoom', () => {
  it.each<[Comfort | null, string | null, number]>([
    [{ size: 'standard', reading: 'easy', motion: 'calm' }, 'easy calm', 1],
    [{ size: 'largest' }, 'largest', 1.45],
    [{ size: 'larger', motion: 'calm' }, 'larger calm', 1.25],
    [{ size: 'large', reading: 'plain' }, 'large', 1.12],
    [{ contrast: 'high' }, null, 1],
    [null, null, 1],
  ])('%j gives the attribute %s and zoom %s', (c, want, zoom) => {
    document.documentElement.setAttribute('data-access', 'stale');
    applyComfort(c);
    expect(attr()).toBe(want);
    expect(comfortZoom()).toBe(zoom);
  });

  it('announces every change', () => {
    let heard = 0;
    const on = () => heard++;
    window.addEventListener('kelm-comfort', on);
    storeComfort({ size: 'large' });
    storeComfort(null);
    window.removeEventListener('kelm-comfort', on);
    expect(heard).toBe(2);
    expect(localStorage.getItem('kelm-comfort')).toBeNull();
  });

  it.each(['not json', '[1,2]', '"large"', '42'])('a stored %s counts as no settings', (raw) => {
    localStorage.setItem('kelm-comfort', raw);
    expect(storedComfort()).toBeNull();
    expect(comfortTheme()).toBeNull();
  });
});

describe('the comfort theme', () => {
  it.each<[Comfort, string | null]>([
    [{ contrast: 'high', colours: 'light' }, 'contrast'],
    [{ contrast: 'high', colours: 'dim' }, 'contrast-dark'],
    [{ contrast: 'high', colours: 'dark' }, 'contrast-dark'],
    [{ contrast: 'high' }, 'contrast'],
    [{ colours: 'dim' }, 'dim'],
    [{ colours: 'auto' }, null],
    [{ contrast: 'low', colours: 'light' }, 'light'],
  ])('%j gives %s', (c, want) => expect(comfortTheme(c)).toBe(want));

  it('reads the stored settings by default', () => {
    storeComfort({ colours: 'dark' });
    expect(comfortTheme()).toBe('dark');
  });
});

describe('saving and reading the settings through the account', () => {
  it('keeps what the server kept, and an empty object when it names nothing', async () => {
    storeComfort({ size: 'large', other: 'kept' });
    let kept: unknown = { size: 'larger' };
    const calls = gatewayCore(() => ({ saved: kept }));
    await expect(saveComfort({ reading: 'easy' })).resolves.toEqual({ size: 'larger' });
    expect(calls[0]).toEqual({ path: '/v1/comfort', method: 'POST', body: { settings: { size: 'large', other: 'kept', reading: 'easy' } } });
    expect(attr()).toBe('larger');
    kept = undefined;
    await expect(saveComfort({ motion: 'calm' })).resolves.toEqual({});
    expect(storedComfort()).toEqual({});
    expect(attr()).toBeNull();
  });

  it('a failed save leaves the merged change stored and applied', async () => {
    storeComfort({ size: 'large' });
    gatewayCore(() => {
      throw { kind: 'network', status: 0, code: 'offline', message: 'offline', retryAfter: null };
    });
    await expect(saveComfort({ motion: 'calm' })).rejects.toBeTruthy();
    expect(storedComfort()).toEqual({ size: 'large', motion: 'calm' });
    expect(attr()).toBe('large calm');
  });

  it('a read stores what the account keeps, removes the settings when it keeps none, and a failure changes nothing', async () => {
    storeComfort({ size: 'large' });
    let answer: () => unknown = () => ({ saved: { size: 'largest' } });
    gatewayCore(() => answer());
    await readComfort();
    expect(storedComfort()).toEqual({ size: 'largest' });
    expect(attr()).toBe('largest');
    answer = () => ({});
    await readComfort();
    expect(localStorage.getItem('kelm-comfort')).toBeNull();
    expect(attr()).toBeNull();
    storeComfort({ size: 'larger' });
    answer = () => {
      throw { kind: 'network', status: 0, code: 'offline', message: 'offline', retryAfter: null };
    };
    await expect(readComfort()).rejects.toBeTruthy();
    expect(storedComfort()).toEqual({ size: 'larger' });
  });

  it.each([
    [{ signedIn: true, environment: 'a' }, { signedIn: true, environment: 'b' }, true],
    [{ signedIn: true, environment: 'a' }, { signedIn: true, environment: 'a' }, false],
    [{ signedIn: false, environment: 'a' }, { signedIn: true, environment: 'b' }, false],
    [{ signedIn: true, environment: 'a' }, { signedIn: false, environment: 'b' }, false],
  ])('an environment change from %j to %j reads again: %s', (before, now, want) => {
    expect(comfortReadDue(before, now)).toBe(want);
  });
});

describe('text-size steps while signed out', () => {
  it.each<[string | undefined, number | null, string]>([
    ['largest', 1, 'largest'],
    ['odd', -1, 'standard'],
    [undefined, 1, 'large'],
    ['larger', -1, 'large'],
    ['largest', null, 'standard'],
  ])('from %s a step of %s gives %s', (size, step, want) => {
    storeComfort(size ? { size, reading: 'easy' } : {});
    stepTextSize(step);
    expect(storedComfort()?.size).toBe(want);
  });
});

describe('teaching work in effect', () => {
  it.each<[boolean, boolean, unknown[] | null, boolean]>([
    [false, true, null, false],
    [true, true, null, true],
    [true, false, null, false],
    [true, true, [{ slug: 'a', teaching: false }], false],
    [true, true, [], false],
    [true, true, [{ slug: 'a' }, { slug: 'b', teaching: true }], true],
    [false, true, [{ slug: 'b', teaching: true }], false],
  ])('stored teach %s, signed in %s, courses %j: %s', (teach, signedIn, courses, want) => {
    expect(teachModeInEffect(teach, signedIn, courses)).toBe(want);
  });
});
