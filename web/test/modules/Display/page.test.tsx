import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { Display } from '../../../src/modules/Display';
import { currentAccent, currentTexture, setLooks, shapesOn } from '../../../src/boot/lookPrefs';
import { storedComfort } from '../../../src/frame/Looks';
import { translate } from '../../../src/i18n/lang';
import { makeFakeCore } from '../../frame/fakeCore';

function draw(signedIn: boolean, comfort: (body: unknown) => unknown) {
  const core = makeFakeCore((cmd, args) => {
    const a = args as { path?: string; body?: unknown };
    if (cmd === 'gateway' && a.path === '/v1/comfort') return comfort(a.body);
    return null;
  });
  setBridge(core.bridge);
  let studio = 0;
  render(<Display signedIn={signedIn} openStudio={() => studio++} />);
  return { core, studio: () => studio };
}

beforeEach(() => {
  localStorage.clear();
  setLooks({ accent: 'blue', texture: 'dots', shapes: false });
});
afterEach(cleanup);

const sizeButton = (id: string) => document.querySelector<HTMLButtonElement>(`[data-option="${id}"]`)!;

describe('Display and comfort', () => {
  it('says a save that failed was not saved, while the size still changes on screen', async () => {
    draw(true, () => {
      throw new Error('offline');
    });
    fireEvent.click(sizeButton('larger'));
    expect(await screen.findByText(translate('cmf.notSaved'))).toBeTruthy();
    expect(storedComfort()?.size).toBe('larger');
    expect(document.documentElement.getAttribute('data-access')).toContain('larger');
  });

  it('applies the low-vision starting point in one step', async () => {
    const { core } = draw(true, (body) => ({ saved: (body as { settings: unknown }).settings }));
    fireEvent.click(screen.getByRole('button', { name: translate('lk.p.lowvision') }));
    expect([currentAccent(), currentTexture(), shapesOn()]).toEqual(['ink', 'none', true]);
    expect(localStorage.getItem('kelm-theme')).toBe('system');
    await waitFor(() => expect(core.named('gateway').filter((a) => a.path === '/v1/comfort')).toHaveLength(1));
    expect(core.named('gateway')[0]!.body).toMatchObject({ settings: { size: 'larger', contrast: 'high', colours: 'auto' } });
  });

  it('signed out keeps the starting point on this computer and sends nothing', () => {
    const { core } = draw(false, () => null);
    fireEvent.click(screen.getByRole('button', { name: translate('lk.p.lowvision') }));
    expect(localStorage.getItem('kelm-theme')).toBe('contrast');
    expect(storedComfort()).toMatchObject({ size: 'larger' });
    expect(core.named('gateway')).toEqual([]);
  });

  it('previews a text size the pointer rests on or the focus is on, and goes back to the chosen one after', () => {
    draw(false, () => null);
    const preview = () => document.querySelector('.cmf-preview')!.getAttribute('data-preview-size');
    expect(preview()).toBe('standard');
    fireEvent.mouseEnter(sizeButton('largest'));
    expect(preview()).toBe('largest');
    fireEvent.mouseLeave(sizeButton('largest'));
    fireEvent.focus(sizeButton('large'));
    expect(preview()).toBe('large');
    fireEvent.blur(sizeButton('large'));
    expect(preview()).toBe('standard');
  });

  it('draws a swatch on each accent and opens Studio from the language row', () => {
    const { studio } = draw(false, () => null);
    expect(document.querySelectorAll('.cmf-swatch')).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: `${translate('yp.langUnder')} ›` }));
    expect(studio()).toBe(1);
  });
});
