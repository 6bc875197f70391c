import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { asksToLeaveCall, currentRoomActions, lendRoomActions, type PaletteEntry } from '../../../src/frame/palette';
import { navStore } from '../../../src/frame/kit3';
import { runEntry } from '../../../src/modules/App/Palette';

const entry = (over: Partial<PaletteEntry> = {}): PaletteEntry => ({ kind: 'tool', label: 'Lessons', run: vi.fn(), ...over });

describe("the room's own actions in the palette", () => {
  it('are lent while the room is shown, stay in the room, and a later room keeps its own when the first goes', () => {
    const back = lendRoomActions([entry({ kind: 'place', label: 'Easel' })]);
    expect(currentRoomActions().map((e) => [e.kind, e.label, e.stays])).toEqual([['action', 'Easel', true]]);
    const next = lendRoomActions([entry({ label: 'Mark up' })]);
    back();
    expect(currentRoomActions().map((e) => e.label)).toEqual(['Mark up']);
    next();
    expect(currentRoomActions()).toEqual([]);
  });

  it.each([
    [{}, false, false],
    [{}, true, true],
    [{ kind: 'course' as const }, true, true],
    [{ kind: 'action' as const, stays: true }, true, false],
  ])('%j with a call open %s asks to leave it: %s', (over, open, asks) => {
    expect(asksToLeaveCall(entry(over), open)).toBe(asks);
  });
});

describe('choosing an entry during a live crit call', () => {
  afterEach(() => navStore.set({ critOpen: null }));

  /** Chooses a tool entry while a call is open and answers the question with the button of that class. */
  async function chooseAndAnswer(button: string): Promise<PaletteEntry> {
    navStore.set({ critOpen: { slug: 'form' } });
    const e = entry();
    const done = runEntry(e);
    await vi.waitFor(() => expect(document.querySelector('[role=alertdialog]')).not.toBeNull());
    expect(document.querySelector('.dlg-title')?.textContent).toBe('Leave the call to open Lessons?');
    (document.querySelector(`[role=alertdialog] button.${button}`) as HTMLButtonElement).click();
    await done;
    return e;
  }

  it('staying in the call runs nothing and keeps the call', async () => {
    const e = await chooseAndAnswer('pane-btn');
    expect(e.run).not.toHaveBeenCalled();
    expect(navStore.get().critOpen).toEqual({ slug: 'form' });
  });

  it('leaving closes the call and opens the entry; a room action never asks', async () => {
    const e = await chooseAndAnswer('primary');
    expect(e.run).toHaveBeenCalled();
    expect(navStore.get().critOpen).toBeNull();

    navStore.set({ critOpen: { slug: 'form' } });
    const stay = entry({ kind: 'action', stays: true });
    await runEntry(stay);
    expect(stay.run).toHaveBeenCalled();
    expect(document.querySelector('[role=alertdialog]')).toBeNull();
  });
});

describe('the session chooser', () => {
  afterEach(async () => {
    cleanup();
    navStore.set({ openCourse: null });
    (await import('../../../src/modules/LessonRoom/request')).dropRoomAsk();
  });

  it.each([
    ['Easel', { tool: 'easel' }],
    ['sketch', { tool: 'easel' }],
    ['inbox', null],
  ])('choosing %s opens the place with the room asked for %j', async (label, ask) => {
    const { Chooser } = await import('../../../src/modules/App/Palette');
    const { roomAskFor } = await import('../../../src/modules/LessonRoom/request');
    navStore.set({ openCourse: 'form' });
    render(<Chooser recents={[]} onClose={() => {}} onFind={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: new RegExp(label, 'i') }));
    // The room's module loads on the way.
    await vi.waitFor(() => expect(navStore.get().view.kind).toBe(ask ? 'room' : 'wire'), { timeout: 15_000 });
    await vi.waitFor(() => expect(roomAskFor('form')).toEqual(ask), { timeout: 15_000 });
  }, 30_000);
});
