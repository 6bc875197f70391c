import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { canUndo, clearUndo, installUndoKeys, isUndoKey, notice, push, setUndoClock, toastStore, undo, undoCount, UndoToast } from '../../../src/frame/undo';
import { resetPerson } from '../../../src/frame/kit3';

let now = 0;
beforeEach(() => {
  vi.useFakeTimers();
  now = 1_000_000;
  setUndoClock(() => now);
  clearUndo();
});
afterEach(() => vi.useRealTimers());

const toast = () => toastStore.get().toast;

describe('undo stack', () => {
  it('keeps the newest 20 and undoes newest first', async () => {
    const done: number[] = [];
    for (let i = 1; i <= 21; i++) push(`entry ${i}`, async () => void done.push(i));
    expect(undoCount()).toBe(20);
    expect(await undo()).toBe(true);
    expect(await undo()).toBe(true);
    expect(done).toEqual([21, 20]);
  });

  it('lets an entry go after 10 minutes', async () => {
    push('old', async () => {});
    now += 600_000;
    expect(canUndo()).toBe(true);
    now += 1;
    expect(canUndo()).toBe(false);
    expect(await undo()).toBe(false);
  });

  it('empties at the person reset', () => {
    push('theirs', async () => {});
    resetPerson();
    expect(canUndo()).toBe(false);
    expect(toast()).toBeNull();
  });
});

describe('toast', () => {
  it('offers Undo for 7 s on a push and plain notices for 3 s', () => {
    push('Moment moved to Trash', async () => {});
    expect(toast()).toEqual({ text: 'Moment moved to Trash', undo: true, error: false });
    vi.advanceTimersByTime(6999);
    expect(toast()).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(toast()).toBeNull();
    notice('Saved');
    expect(toast()).toEqual({ text: 'Saved', undo: false, error: false });
    vi.advanceTimersByTime(3000);
    expect(toast()).toBeNull();
  });

  it('says Undone after a good action, and the reason after a failed one', async () => {
    push('a', async () => {});
    push('b', () => Promise.reject(new Error('Error: gone already')));
    await undo();
    expect(toast()).toEqual({ text: 'Could not undo: gone already', undo: false, error: true });
    expect(undoCount()).toBe(1);
    await undo();
    expect(toast()).toEqual({ text: 'Undone', undo: false, error: false });
    vi.advanceTimersByTime(3000);
    expect(toast()).toBeNull();
  });

  it('replaces the Undone notice with a new entry', async () => {
    push('a', async () => {});
    await undo();
    push('b', async () => {});
    expect(toast()).toMatchObject({ text: 'b', undo: true });
    vi.advanceTimersByTime(3000);
    expect(toast()).not.toBeNull();
  });

  it('runs undo from its button and is announced as a status', async () => {
    const action = vi.fn(async () => {});
    push('Plan removed', action);
    render(<UndoToast />);
    expect(screen.getByRole('status').textContent).toContain('Plan removed');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Undo' })));
    expect(action).toHaveBeenCalledOnce();
  });
});

describe('undo key', () => {
  const key = (more: Partial<Parameters<typeof isUndoKey>[0]> = {}) => ({
    key: 'z',
    code: 'KeyZ',
    metaKey: true,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    defaultPrevented: false,
    ...more,
  });
  const el = (html: string, pick = '[data-focus]') => {
    document.body.innerHTML = html;
    return document.querySelector(pick)!;
  };

  it.each([
    ['Command-Z on a Mac', key(), true, true],
    ['Command-Z with a capital Z', key({ key: 'Z' }), true, true],
    ['the physical Z key in another layout', key({ key: 'y' }), true, true],
    ['Command-Control-Z', key({ ctrlKey: true }), true, false],
    ['Command-Shift-Z', key({ shiftKey: true }), true, false],
    ['Command-Alt-Z', key({ altKey: true }), true, false],
    ['a handled event', key({ defaultPrevented: true }), true, false],
    ['Control-Z elsewhere', key({ metaKey: false, ctrlKey: true }), false, true],
    ['Command-Z elsewhere', key(), false, false],
    ['another key', key({ key: 'x', code: 'KeyX' }), true, false],
  ])('%s', (_name, e, mac, want) => {
    expect(isUndoKey(e, document.body, mac)).toBe(want);
  });

  it.each([
    ['a text field', '<input data-focus>', false],
    ['a date field', '<input type="date" data-focus>', false],
    ['a text area', '<textarea data-focus></textarea>', false],
    ['a choice list', '<select data-focus></select>', false],
    ['inside an editable element', '<div contenteditable="true"><b data-focus>x</b></div>', false],
    ['a text box role', '<div role="textbox" data-focus></div>', false],
    ['a canvas', '<canvas data-focus></canvas>', false],
    ['inside the whiteboard', '<div class="excalidraw"><button data-focus>x</button></div>', false],
    ['a check box', '<input type="checkbox" data-focus>', true],
    ['a button', '<button data-focus>x</button>', true],
  ])('with the focus in %s', (_name, html, want) => {
    expect(isUndoKey(key(), el(html), true)).toBe(want);
  });
});

describe('the installed key', () => {
  it('undoes only while there is something to undo, and leaves the key alone otherwise', async () => {
    installUndoKeys();
    document.body.innerHTML = '<button>x</button>';
    const press = () => {
      const e = new KeyboardEvent('keydown', { key: 'z', code: 'KeyZ', ctrlKey: true, bubbles: true, cancelable: true });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    };
    expect(press()).toBe(false);
    const action = vi.fn(async () => {});
    push('Entry removed', action);
    expect(press()).toBe(true);
    await vi.waitFor(() => expect(action).toHaveBeenCalledOnce());
    expect(press()).toBe(false);
  });
});
