// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { holdClicksWhileUnsaved, markDirty } from '../../src/frame/dirty';

afterEach(() => {
  markDirty('draft', false);
  document.body.innerHTML = '';
});

function page() {
  document.body.innerHTML =
    '<nav class="side"><button id="place">Learn</button><button id="win" data-window-button>x</button></nav><main><button id="inside">Save</button></main>';
  const pressed: string[] = [];
  for (const id of ['place', 'win', 'inside']) document.getElementById(id)!.addEventListener('click', () => pressed.push(id));
  return pressed;
}

describe('clicks in the sidebar while something is unsaved', () => {
  it('pass at once while nothing is unsaved', () => {
    const pressed = page();
    let asked = 0;
    const stop = holdClicksWhileUnsaved(document, 'nav.side', async () => (asked++, true));
    document.getElementById('place')!.click();
    expect(pressed).toEqual(['place']);
    expect(asked).toBe(0);
    stop();
  });

  it.each([
    [true, ['place']],
    [false, []],
  ])('are held until the person answers (%s) and then made again', async (yes, after) => {
    const pressed = page();
    markDirty('draft', true);
    const stop = holdClicksWhileUnsaved(document, 'nav.side', async () => {
      if (yes) markDirty('draft', false);
      return yes;
    });
    document.getElementById('place')!.click();
    expect(pressed).toEqual([]);
    await new Promise((r) => setTimeout(r, 0));
    expect(pressed).toEqual(after);
    stop();
  });

  it('leave the window buttons and the content alone', () => {
    const pressed = page();
    markDirty('draft', true);
    const stop = holdClicksWhileUnsaved(document, 'nav.side', async () => false);
    document.getElementById('win')!.click();
    document.getElementById('inside')!.click();
    expect(pressed).toEqual(['win', 'inside']);
    stop();
  });
});
