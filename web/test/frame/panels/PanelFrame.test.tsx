import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { createPanels, PanelFrame, useShellPanels, windowRequests, type Panels } from '../../../src/frame/panels';
import { makeFakeCore } from '../fakeCore';

// jsdom has no pointer events; mouse events carry the same button and position.
(window as unknown as { PointerEvent: typeof MouseEvent }).PointerEvent ??= MouseEvent;

let core: ReturnType<typeof makeFakeCore>;
let panels: Panels;

beforeEach(() => {
  core = makeFakeCore();
  setBridge(core.bridge);
  panels = createPanels(() => null);
  panels.setEnv({ viewport: 1280, canWindow: true });
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1280 });
});
afterEach(cleanup);

const own = () => windowRequests.crit({ slug: 'c1', courseTitle: 'Form', title: 'Crit one', date: '2026-12-01', time: '10:00', id: '42' });

function Boom(): never {
  throw new Error('broken content');
}

describe('the panel frame', () => {
  it('draws nothing while the panel is closed', () => {
    const { container } = render(<PanelFrame kind="lecture" panels={panels} />);
    expect(container.innerHTML).toBe('');
  });

  it('is labelled and titled by the kind, carries its column width and offers the controls the model allows', () => {
    const slot = panels.enter('lecture', null, true);
    render(<PanelFrame kind="lecture" panels={panels} own={() => null} />);
    const aside = screen.getByRole('complementary', { name: 'Lecture' });
    expect(aside.dataset).toMatchObject({ kind: 'lecture', state: 'side', shown: 'side' });
    expect(aside.style.getPropertyValue('--pf-w')).toBe('563px');
    expect(screen.getByRole('heading', { name: 'Lecture' })).toBeTruthy();
    const group = screen.getByRole('group', { name: 'Lecture: how it sits' });
    expect([...group.querySelectorAll('button')].map((b) => b.getAttribute('aria-label') ?? b.textContent)).toEqual([
      'Make wider',
      'Fill the window',
      'Open in its own window',
      'Close the panel',
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Make wider' }));
    expect(panels.read(slot)!.state).toBe('wide');
    expect(screen.getByRole('button', { name: 'Back to side' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('switches off masked controls, and the window control of a panel that supplies no request', () => {
    panels.enter('lecture', null, true);
    render(<PanelFrame kind="lecture" panels={panels} mask={{ close: false }} />);
    expect(screen.queryByRole('button', { name: 'Close the panel' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Open in its own window' })).toBeNull();
  });

  it('goes into its own window, shows where it went, and comes back at once when brought back', async () => {
    const slot = panels.enter('crit', 'c1', true);
    const onWindow = vi.fn();
    render(<PanelFrame kind="crit" scope="c1" title="Crit one" panels={panels} own={own} onWindow={onWindow} />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Open in its own window' })));
    expect(core.named('panel_window_open')[0]).toMatchObject({ key: 'crit:c1-42', title: 'Crit one' });
    expect(onWindow).toHaveBeenCalledOnce();
    expect(screen.getByText('Crit one is open in its own window.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Show that window' }));
    fireEvent.click(screen.getByRole('button', { name: 'Bring it back here' }));
    expect(core.named('panel_window_focus')).toEqual([{ key: 'crit:c1-42' }]);
    expect(core.named('panel_window_close')).toEqual([{ key: 'crit:c1-42' }]);
    expect(panels.read(slot)).toMatchObject({ state: 'wide', inWindow: false });
  });

  it('lets the panel take over an action', () => {
    const slot = panels.enter('lecture', null, true);
    const act = vi.fn(() => true);
    render(<PanelFrame kind="lecture" panels={panels} act={act} />);
    fireEvent.click(screen.getByRole('button', { name: 'Close the panel' }));
    expect(act).toHaveBeenCalledWith({ t: 'close' });
    expect(panels.read(slot)!.state).toBe('side');
  });

  it('shows a card when its content fails, and draws it anew on "Try again"', () => {
    panels.enter('lecture', null, true);
    const onError = vi.fn();
    const onRetry = vi.fn();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let broken = true;
    function Content() {
      if (broken) Boom();
      return <p>content</p>;
    }
    render(
      <PanelFrame kind="lecture" title="Week 3" panels={panels} onError={onError} onRetry={onRetry}>
        <Content />
      </PanelFrame>,
    );
    expect(screen.getByRole('alert').textContent).toContain('Week 3 could not open.');
    expect(onError).toHaveBeenCalled();
    broken = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(onRetry).toHaveBeenCalledOnce();
    expect(screen.getByText('content')).toBeTruthy();
  });

  it('resizes with its separator keys, and says so to the views beneath while dragged', () => {
    const slot = panels.enter('lecture', null, true);
    render(<PanelFrame kind="lecture" panels={panels} />);
    const sep = screen.getByRole('separator', { name: 'Lecture: panel width' });
    expect(sep.getAttribute('aria-valuenow')).toBe('563');
    fireEvent.keyDown(sep, { key: 'ArrowLeft', shiftKey: true });
    expect(panels.read(slot)!.width).toBe(627);
    fireEvent.keyDown(sep, { key: 'Home' });
    expect(panels.read(slot)!.width).toBe(320);
    const heard: unknown[] = [];
    const listen = (e: Event) => heard.push((e as CustomEvent).detail);
    window.addEventListener('kelm-overlay', listen);
    fireEvent.pointerDown(sep, { button: 0, clientX: 500 });
    expect(document.documentElement.classList.contains('panel-dragging')).toBe(true);
    fireEvent.pointerMove(sep, { clientX: 400 });
    fireEvent.pointerUp(sep);
    window.removeEventListener('kelm-overlay', listen);
    expect(panels.read(slot)!.width).toBe(420);
    expect(heard).toEqual([
      { src: 'panel-resize', open: true },
      { src: 'panel-resize', open: false },
    ]);
    fireEvent.doubleClick(sep);
    expect(panels.read(slot)!.model.width).toBeNull();
  });

  it('puts the full and window controls in a menu on a narrow page', () => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1000 });
    panels.setEnv({ viewport: 1000 });
    panels.enter('crit', 'c1', true, 'full');
    render(<PanelFrame kind="crit" scope="c1" panels={panels} own={own} from="Form" />);
    expect(screen.queryByRole('button', { name: 'Open in its own window' })).toBeNull();
    expect(screen.getByRole('button', { name: 'More for More panel controls' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Back to Form' }));
    expect(screen.getByRole('complementary').dataset.shown).toBe('sheet');
  });
});

function ShellPanels({ sidebar }: { sidebar: number }) {
  useShellPanels(sidebar, panels);
  return null;
}

describe('the shell page\'s panels', () => {
  it('follow the page and sidebar widths, the panel keys and the windows that close', async () => {
    const { rerender, unmount } = render(<ShellPanels sidebar={88} />);
    await act(async () => {});
    expect(panels.store.get().env).toEqual({ viewport: 1280, sidebar: 88, canWindow: true });
    rerender(<ShellPanels sidebar={0} />);
    expect(panels.store.get().env.sidebar).toBe(0);
    const slot = panels.enter('crit', 'c1', true);
    panels.host(slot);
    panels.dispatch(slot, { t: 'window' });
    core.emit('panel-window-closed', 'crit:c1');
    expect(panels.read(slot)!.state).toBe('wide');
    window.dispatchEvent(new KeyboardEvent('keydown', { key: '\\', ctrlKey: true }));
    expect(panels.read(slot)!.state).toBe('closed');
    unmount();
    await act(async () => {});
    expect(core.listening('panel-window-closed')).toBe(0);
  });
});
