import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { CharretteChip, RunningCharrettes } from '../../../src/modules/Activities/Start';
import { pulse } from '../../../src/frame/pulse';
import { makeFakeCore } from '../../frame/fakeCore';

// The course's live state as the double keeps it: the direct read and the poller's batch answer the same charrette.
function server(charrette: () => unknown) {
  const core = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    const path = String(args.path);
    const live = () => ({ charrette: charrette(), activity: null, presence: null });
    if (/^\/v1\/courses\/[^/]+\/pulse$/.test(path)) return live();
    if (path.startsWith('/v1/pulse?')) {
      const slugs = decodeURIComponent(/courses=([^&]*)/.exec(path)?.[1] ?? '').split(',').filter(Boolean);
      return { courses: Object.fromEntries(slugs.map((s) => [s, live()])) };
    }
    return {};
  });
  setBridge(core.bridge);
  const paths = () => core.named('gateway').map((a) => String(a.path));
  return { core, paths };
}

const nowSec = () => Math.round(Date.now() / 1000);
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const chip = () => document.querySelector<HTMLElement>('[data-act=charrette-chip]');

beforeEach(() => {
  vi.useFakeTimers();
  pulse.reset();
});

afterEach(() => {
  cleanup();
  pulse.reset();
  vi.useRealTimers();
});

describe("the course room's charrette chip", () => {
  it('reads the brief and the time left, turning late at five minutes', async () => {
    const end = nowSec() + 301;
    server(() => ({ brief: 'A bus stop for the monsoon', end }));
    render(<CharretteChip slug="form" />);
    await settle();
    expect(chip()!.textContent).toBe('⏱ Charrette: A bus stop for the monsoon · 05:01 left');
    expect(chip()!.classList.contains('is-late')).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(chip()!.textContent).toBe('⏱ Charrette: A bus stop for the monsoon · 05:00 left');
    expect(chip()!.classList.contains('is-late')).toBe(true);
  });

  it('counts to the student’s own later end', async () => {
    const end = nowSec() + 600;
    server(() => ({ brief: 'Shade', end, myEnd: end + 900 }));
    render(<CharretteChip slug="form" />);
    await settle();
    expect(chip()!.textContent).toBe('⏱ Charrette: Shade · 25:00 left');
  });

  it('watches the course with the poller and follows "kelm-pulse" from its cache, with no read of its own', async () => {
    let charrette: unknown = null;
    const { paths } = server(() => charrette);
    render(<CharretteChip slug="form" />);
    await settle();
    expect(chip()).toBeNull();
    // A teacher starts one elsewhere; the poller's next round brings it.
    charrette = { brief: 'Shade', end: nowSec() + 1_200 };
    await act(() => vi.advanceTimersByTimeAsync(2_100));
    expect(paths().filter((p) => p.startsWith('/v1/pulse?'))).toEqual(['/v1/pulse?courses=form']);
    expect(chip()!.textContent).toBe('⏱ Charrette: Shade · 20:00 left');
    const direct = paths().filter((p) => p === '/v1/courses/form/pulse').length;
    // It ends: the next round's pulse takes the chip away.
    charrette = null;
    await act(() => pulse.now());
    await settle();
    expect(chip()).toBeNull();
    expect(paths().filter((p) => p === '/v1/courses/form/pulse').length).toBe(direct);
  });

  it('a pulse for another course changes nothing', async () => {
    server(() => ({ brief: 'Shade', end: nowSec() + 600 }));
    render(<CharretteChip slug="form" />);
    await settle();
    act(() => void window.dispatchEvent(new CustomEvent('kelm-pulse', { detail: ['other'] })));
    act(() => void window.dispatchEvent(new CustomEvent('kelm-pulse', { detail: [] })));
    expect(chip()!.textContent).toBe('⏱ Charrette: Shade · 10:00 left');
  });

  it('stops watching when the room goes', async () => {
    const { paths } = server(() => null);
    const view = render(<CharretteChip slug="form" />);
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    const batches = () => paths().filter((p) => p.startsWith('/v1/pulse?')).length;
    expect(batches()).toBe(1);
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(180_000));
    expect(batches()).toBe(1);
  });
});

describe('the running charrettes across courses', () => {
  it('lists a charrette the poller brings, and drops one whose time is up', async () => {
    const charrettes: Record<string, unknown> = { form: null, light: { brief: 'Daylight', end: nowSec() + 30 } };
    const { core } = server(() => null);
    core.setAnswer((cmd, args) => {
      if (cmd !== 'gateway') return null;
      const path = String(args.path);
      const direct = /^\/v1\/courses\/([^/]+)\/pulse$/.exec(path);
      if (direct) return { charrette: charrettes[direct[1]!], activity: null, presence: null };
      if (path.startsWith('/v1/pulse?')) return { courses: Object.fromEntries(Object.entries(charrettes).map(([s, c]) => [s, { charrette: c, activity: null, presence: null }])) };
      return {};
    });
    const list = () => [...document.querySelectorAll('.act-charrettes li')].map((li) => li.textContent);
    render(
      <RunningCharrettes
        courses={[
          { slug: 'form', title: 'Form and Space' },
          { slug: 'light', title: 'Light' },
        ]}
      />,
    );
    await settle();
    expect(list()).toHaveLength(1);
    expect(list()[0]).toContain('Daylight');
    charrettes.form = { brief: 'Shade', end: nowSec() + 3_600 };
    await act(() => pulse.now());
    await settle();
    expect(list().map((t) => t!.includes('Shade') || t!.includes('Daylight'))).toEqual([true, true]);
    // Twenty seconds on, the list is drawn again without the one that has ended.
    await act(() => vi.advanceTimersByTimeAsync(40_000));
    expect(list()).toHaveLength(1);
    expect(list()[0]).toContain('Shade');
  });
});
