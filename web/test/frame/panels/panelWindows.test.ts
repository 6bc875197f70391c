import { beforeEach, describe, expect, it } from 'vitest';
import { setBridge } from '../../../src/platform';
import { navStore } from '../../../src/frame/kit3';
import { createPanels, createRegistry, listenPanelWindows, openPanelWindow, panelScopeId, windowRequests, closePanelWindow, type PanelWindowRequest } from '../../../src/frame/panels';
import { makeFakeCore } from '../fakeCore';

describe('window ids', () => {
  it.each([
    [['Design 101', '2024-05-01-10:00'], 'design-101-2024-05-01-10-00'],
    [[], 'x'],
    [['', '--'], 'x'],
    [[null, undefined, 7, 'A b'], '7-a-b'],
  ] as const)('of %j is %s', (parts, id) => {
    expect(panelScopeId(...parts)).toBe(id);
  });

  it('cuts a long id to 31 characters without a trailing "-", and 8 hex digits of the FNV-1a hash of the joined parts', () => {
    expect(panelScopeId('Foundations of Visual Design 2026', 'crit-of-the-week-number-12')).toMatch(/^foundations-of-visual-design-20-[0-9a-f]{8}$/);
    expect(panelScopeId('a'.repeat(30) + '-' + 'b'.repeat(20))).toMatch(/^a{30}-[0-9a-f]{8}$/);
    expect(panelScopeId('x'.repeat(41))).toBe(`${'x'.repeat(31)}-fb64f7a7`);
  });
});

describe('the registry', () => {
  it('gives back the panel of a closed window, unless a newer window took its slot; splits keys it never saw', () => {
    const r = createRegistry();
    r.record('crit', 'c1', 'crit:c1-a');
    r.record('crit', 'c1', 'crit:c1-b');
    expect(r.closed('crit:c1-a')).toBeNull();
    expect(r.closed('crit:c1-b')).toEqual({ kind: 'crit', scope: 'c1' });
    expect(r.closed('wall:c2-x')).toEqual({ kind: 'wall', scope: 'c2-x' });
    expect(r.closed('tool')).toEqual({ kind: 'tool' });
  });
});

const req: PanelWindowRequest = windowRequests.crit({ slug: 'c1', courseTitle: 'Form', title: 'Crit one', date: '2026-12-01', time: '10:00' });

describe('opening a panel window', () => {
  let core: ReturnType<typeof makeFakeCore>;
  let panels: ReturnType<typeof createPanels>;
  let registry: ReturnType<typeof createRegistry>;
  beforeEach(() => {
    core = makeFakeCore();
    setBridge(core.bridge);
    panels = createPanels(() => null);
    panels.setEnv({ canWindow: true });
    registry = createRegistry();
    navStore.set({ error: '' });
  });

  it('asks the core with the key, title and target, and marks the panel as in a window', async () => {
    const slot = panels.enter('crit', 'c1', true);
    expect(await openPanelWindow(req, panels, registry)).toBe(true);
    expect(core.named('panel_window_open')).toEqual([
      {
        key: 'crit:c1-2026-12-01-10-00',
        title: 'Crit one',
        target: { t: 'app', query: { own: 'crit', slug: 'c1', courseTitle: 'Form', title: 'Crit one', date: '2026-12-01', time: '10:00' } },
      },
    ]);
    expect(panels.read(slot)!.inWindow).toBe(true);
  });

  it('tells the person when the core refuses, and leaves the panel where it was', async () => {
    core.setAnswer(() => {
      throw 'only web addresses (http or https) open in a window';
    });
    const slot = panels.enter('tool', 'lessons', true);
    expect(await openPanelWindow(windowRequests.tool('lessons', 'Lessons', 'file:///etc/passwd'), panels, registry)).toBe(false);
    expect(panels.read(slot)).toMatchObject({ state: 'full', inWindow: false });
    expect(navStore.get().error).toBe('Lessons could not open in a window of its own: only web addresses (http or https) open in a window');
  });

  it('brings a panel back when its window closes, also when the window was replaced while opening', async () => {
    const slot = panels.enter('crit', 'c1', true);
    const stop = listenPanelWindows(panels, registry);
    await Promise.resolve();
    core.setAnswer((cmd) => {
      if (cmd === 'panel_window_open') core.emit('panel-window-closed', 'crit:c1-2026-12-01-10-00');
      return null;
    });
    expect(await openPanelWindow(req, panels, registry)).toBe(true);
    panels.dispatch(slot, { t: 'window' });
    expect(panels.read(slot)).toMatchObject({ state: 'window', inWindow: true });
    core.emit('panel-window-closed', 'crit:c1-2026-12-01-10-00');
    expect(panels.read(slot)).toMatchObject({ state: 'wide', inWindow: false });
    closePanelWindow('crit', 'c1', registry);
    expect(core.named('panel_window_close')).toEqual([{ key: 'crit:c1' }]);
    stop();
  });
});
