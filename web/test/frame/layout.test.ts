import { afterEach, describe, expect, it, vi } from 'vitest';
import { createCover, createRectReporter, initialSide, readSideChoice, sideAtWidth, sideChosen, stillPicture, type SideState } from '../../src/frame/layout';
import type { View } from '../../src/frame/kit3';

const store = (value: string | null) => ({ getItem: () => value });

describe('the sidebar mode', () => {
  it.each([
    [null, 'full'],
    ['{"home":"hidden"}', 'hidden'],
    ['{"home":"full"}', 'full'],
    ['{"home":"sideways"}', 'full'],
    ['not json', 'full'],
    ['[1]', 'full'],
  ])('the stored %s reads as %s', (stored, mode) => {
    expect(readSideChoice(store(stored))).toBe(mode);
  });

  it('hides itself below 1100 pixels and comes back only when the width hid it', () => {
    let s: SideState = initialSide('full', 1360);
    s = sideAtWidth(s, 1000);
    expect(s).toEqual({ mode: 'hidden', auto: true, phone: false });
    s = sideAtWidth(s, 1300);
    expect(s).toEqual({ mode: 'full', auto: false, phone: false });

    let chosen: SideState = initialSide('hidden', 1360);
    chosen = sideAtWidth(sideAtWidth(chosen, 900), 1400);
    expect(chosen.mode).toBe('hidden');
  });

  it('a choice made while narrow is the person\'s: widening does not undo it', () => {
    let s = sideAtWidth(initialSide('full', 1360), 1000);
    s = sideChosen(s, 'full');
    expect(s).toEqual({ mode: 'full', auto: false, phone: false });
    s = sideChosen(s, 'hidden');
    expect(sideAtWidth(s, 1400).mode).toBe('hidden');
  });

  it('is always hidden at phone width', () => {
    const s = sideAtWidth(initialSide('full', 1360), 600);
    expect(s).toMatchObject({ mode: 'hidden', phone: true });
    expect(sideChosen(s, 'full').mode).toBe('hidden');
  });
});

describe('the content rectangle', () => {
  it('is sent once per change, held back during a slide and sent once after it', () => {
    const sent: unknown[] = [];
    let rect = { x: 232, y: 44, width: 1128, height: 816 };
    const r = createRectReporter((x) => sent.push(x), () => rect);
    r.report();
    r.report();
    expect(sent).toHaveLength(1);
    r.hold();
    rect = { ...rect, x: 100 };
    r.report();
    rect = { ...rect, x: 0, width: 1360 };
    r.report();
    expect(sent).toHaveLength(1);
    r.release();
    expect(sent).toEqual([{ x: 232, y: 44, width: 1128, height: 816 }, { x: 0, y: 44, width: 1360, height: 816 }]);
  });
});

describe('covering a native view', () => {
  afterEach(() => vi.useRealTimers());

  function setup(view: View, answers: Record<string, () => unknown> = {}) {
    const calls: [string, unknown][] = [];
    const stills: (string | null)[] = [];
    const overlays: [string, boolean][] = [];
    const current = { view };
    const ask = (name: string, args?: unknown) => {
      calls.push([name, args]);
      const a = answers[name];
      return a ? a() : null;
    };
    const cover = createCover(
      'peek',
      {
        core: {
          snapshotTool: async (toolId) => ask('snapshot_tool', { toolId }),
          showShell: async () => ask('show_shell'),
          openTool: async (toolId) => ask('open_tool', { toolId }),
          openPackage: async (p) => ask('open_package', { ...p }),
        },
        view: () => current.view,
        setStill: (s) => stills.push(s),
        overlay: (src, open) => overlays.push([src, open]),
        packageArgs: (v) => ({ id: String(v.id), trial: false, lang: 'en' }),
      },
      180,
    );
    return { calls, stills, overlays, current, cover };
  }

  it('over a tool: its still in its place, the shell in front, and the same tool back 180 ms after', async () => {
    vi.useFakeTimers();
    const t = setup({ kind: 'tool', id: 'lessons' }, { snapshot_tool: () => 'data:image/jpeg;base64,AAA' });
    await t.cover.open();
    expect(t.calls).toEqual([
      ['snapshot_tool', { toolId: 'lessons' }],
      ['show_shell', undefined],
    ]);
    expect(t.stills).toEqual(['data:image/jpeg;base64,AAA']);
    t.cover.close();
    await vi.advanceTimersByTimeAsync(179);
    expect(t.calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.calls[2]).toEqual(['open_tool', { toolId: 'lessons' }]);
    expect(t.stills.at(-1)).toBeNull();
  });

  it('leaves the old tool hidden when the view changed meanwhile', async () => {
    vi.useFakeTimers();
    const t = setup({ kind: 'tool', id: 'lessons' });
    await t.cover.open();
    t.current.view = { kind: 'home' };
    t.cover.close();
    await vi.advanceTimersByTimeAsync(200);
    expect(t.calls.map(([c]) => c)).not.toContain('open_tool');
  });

  it('without the snapshot command the tool still steps aside, with no picture', async () => {
    const t = setup({ kind: 'tool', id: 'lessons' }, {
      snapshot_tool: () => {
        throw 'command snapshot_tool not found';
      },
    });
    await t.cover.open();
    expect(t.calls.map(([c]) => c)).toEqual(['snapshot_tool', 'show_shell']);
    expect(t.stills).toEqual([null]);
  });

  it('over a package the shell comes forward and the package is opened again; over a room it is announced', async () => {
    vi.useFakeTimers();
    const p = setup({ kind: 'pkg', id: 'p1' });
    await p.cover.open();
    p.cover.close();
    await vi.advanceTimersByTimeAsync(180);
    expect(p.calls).toEqual([
      ['show_shell', undefined],
      ['open_package', { id: 'p1', trial: false, lang: 'en' }],
    ]);
    const r = setup({ kind: 'room', slug: 'c1' });
    await r.cover.open();
    r.cover.close();
    await vi.advanceTimersByTimeAsync(180);
    expect(r.calls).toEqual([]);
    expect(r.overlays).toEqual([
      ['peek', true],
      ['peek', false],
    ]);
  });

  it.each([
    ['data:image/jpeg;base64,AA', 'data:image/jpeg;base64,AA'],
    ['javascript:alert(1)', null],
    ['https://elsewhere/pic.jpg', null],
    [42, null],
  ])('takes %s as a still: %s', (v, want) => {
    expect(stillPicture(v)).toBe(want);
  });
});
