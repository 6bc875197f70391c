import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { navStore } from '../../../src/frame/kit3';
import { createPanels, installPanelKeys, type Panels } from '../../../src/frame/panels';
import { SealedScreen } from '../../../src/modules/App/SealedScreen';
import { makeFakeCore } from '../../frame/fakeCore';

const view = { kind: 'sealed', id: 'erp', url: 'https://erp.varo.edu/', name: 'Varo ERP' } as const;
let core: ReturnType<typeof makeFakeCore>;
let p: Panels;

beforeEach(() => {
  core = makeFakeCore();
  setBridge(core.bridge);
  p = createPanels(() => null);
  p.setEnv({ viewport: 1280, canWindow: true });
  navStore.set({ view: { kind: 'place', id: 'institute' }, hist: { back: [{ kind: 'place', id: 'institute' }], fwd: [] } } as never);
});
afterEach(cleanup);

const frame = () => document.querySelector<HTMLElement>('.pframe');
const flush = () => act(async () => {});

describe('the sealed system in its panel frame', () => {
  it('opens the system over its slot in a sealed frame, opened wide, with the strip and the frame controls', async () => {
    render(<SealedScreen view={view} panels={p} />);
    await flush();
    expect(frame()?.dataset).toMatchObject({ kind: 'sealed', state: 'wide', shown: 'wide' });
    expect(screen.getByRole('heading', { name: 'Varo ERP' }).closest('.pframe-head')).toBeTruthy();
    expect(frame()!.querySelector('[data-screen=sealed][data-sealed=erp] [data-tool-slot]')).toBeTruthy();
    expect(core.named('sealed_open')).toEqual([{ id: 'erp', url: 'https://erp.varo.edu/' }]);
    const buttons = [...frame()!.querySelectorAll('button')].map((b) => b.getAttribute('aria-label') ?? b.textContent?.trim());
    expect(buttons).toEqual(['Back to side', 'Fill the window', 'Open in its own window', 'Close the panel', 'Back', 'Reload', 'Open in the browser', 'Close']);
  });

  it('goes into its own window at the address it shows, closing the view over the slot, and opens it again when brought back', async () => {
    render(<SealedScreen view={view} panels={p} />);
    await flush();
    act(() => core.emit('sealed-at', ['erp', 'https://erp.varo.edu/fees']));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Open in its own window' })));
    expect(core.named('panel_window_open')[0]).toMatchObject({ key: 'sealed:erp', title: 'Varo ERP', target: { t: 'sealed', id: 'erp', url: 'https://erp.varo.edu/fees' } });
    expect(core.named('sealed_close')).toEqual([{ id: 'erp' }]);
    expect(screen.getByText('Varo ERP is open in its own window.')).toBeTruthy();
    expect(document.querySelector('[data-tool-slot]')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Bring it back here' }));
    await flush();
    expect(frame()!.dataset.state).toBe('wide');
    expect(core.named('sealed_open').at(-1)).toEqual({ id: 'erp', url: 'https://erp.varo.edu/fees' });
  });

  it('closes the system and goes back to where it was opened from, by its own button, the frame\'s and the panel keys', async () => {
    for (const how of ['strip', 'frame', 'keys'] as const) {
      core.calls.length = 0;
      navStore.set({ view: { kind: 'sealed', id: 'erp' }, hist: { back: [{ kind: 'place', id: 'institute' }], fwd: [] } } as never);
      const stop = installPanelKeys(p);
      render(<SealedScreen view={view} panels={p} />);
      await flush();
      if (how === 'strip') fireEvent.click(screen.getByRole('button', { name: 'Close' }));
      else if (how === 'frame') fireEvent.click(screen.getByRole('button', { name: 'Close the panel' }));
      else fireEvent.keyDown(document.body, { key: '\\', ctrlKey: true });
      await flush();
      expect(core.named('sealed_close'), how).toEqual([{ id: 'erp' }]);
      expect(navStore.get().view, how).toMatchObject({ kind: 'place', id: 'institute' });
      stop();
      cleanup();
    }
  });

  it('keeps a failing system to its frame', () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    const Broken = (): never => {
      throw new Error('strip broke');
    };
    render(<SealedScreen view={view} panels={p} system={Broken} />);
    quiet.mockRestore();
    expect(frame()?.dataset.kind).toBe('sealed');
    expect(screen.getByRole('alert').textContent).toContain('Varo ERP could not open.');
  });
});
