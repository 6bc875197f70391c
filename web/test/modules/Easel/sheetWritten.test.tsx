import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { Easel } from '../../../src/modules/Easel';
import { appendReelToKeptEasel, appendToKeptEasel, SHEET_CHANNEL, sheetWritten, takeInSheet, type SheetElement, type SheetFile } from '../../../src/frame/sheet';
import { makeFakeCore } from '../../frame/fakeCore';

const board = vi.hoisted(() => ({ elements: [] as SheetElement[], files: [] as SheetFile[], ready: 0 }) as import('./fakeCanvas').FakeBoard);
vi.mock('../../../src/frame/sheet/Canvas', async () => (await import('./fakeCanvas')).fakeCanvasModule(board));
vi.mock('../../../src/modules/Vector', () => ({ VectorEasel: () => <div data-testid="vector" /> }));
import { FakeImage } from './fakeCanvas';

const PIC = { dataURL: 'data:image/png;base64,UElD', mime: 'image/png' } as never;
const el = (id: string) => ({ id, type: 'rectangle', x: 0, y: 0, width: 10, height: 10, isDeleted: false }) as unknown as SheetElement;
const ids = (els: readonly { id: string }[]) => els.map((e) => e.id);
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

// The easel store of the core: one sheet per user and room, and every save it was asked for.
let stored: Record<string, string>;
let saves: { room: string; ids: string[] }[];
function core() {
  const c = makeFakeCore((cmd, args) => {
    const key = `${String(args.user)}/${String(args.room)}`;
    if (cmd === 'easel_load') return stored[key] ?? null;
    if (cmd === 'easel_save') {
      stored[key] = typeof args.json === 'string' ? args.json : JSON.stringify(args.json);
      saves.push({ room: String(args.room), ids: ids(JSON.parse(stored[key]!).elements) });
    }
    return null;
  });
  setBridge(c.bridge);
}

beforeAll(async () => {
  await import('../../../src/frame/sheet/Canvas');
}, 60_000);

beforeEach(() => {
  board.elements = [];
  board.files = [];
  board.ready = 0;
  stored = { 'sam/form': JSON.stringify({ type: 'excalidraw', elements: [el('a')], files: {} }) };
  saves = [];
  vi.stubGlobal('Image', FakeImage);
  vi.useFakeTimers();
  core();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function openEasel() {
  render(<Easel user="sam" room="form" course={{ slug: 'form', title: 'Form' }} />);
  for (let i = 0; i < 5 && !board.ready; i++) await settle();
  expect(board.ready).toBe(1);
  // The canvas draws the stored sheet and reports it once, as the library does on opening.
  board.elements = [el('a')];
  board.change!(1);
}

describe('an open Easel and its sheet written from elsewhere', () => {
  it('takes in a reel added to its sheet, keeps its own unsaved stroke, and its next save holds both', async () => {
    await openEasel();
    board.elements = [el('a'), el('stroke')];
    board.change!(2);
    await appendReelToKeptEasel('sam', 'form', 'Process', [PIC]);
    await settle();
    const added = ids(JSON.parse(stored['sam/form']!).elements).filter((id) => id !== 'a');
    expect(added.length).toBeGreaterThan(1);
    expect(ids(board.elements)).toEqual(['a', 'stroke', ...added]);
    // Its own timed save now writes the stroke and the reel together.
    board.change!(3);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(saves.at(-1)!.ids).toEqual(['a', 'stroke', ...added]);
  });

  it('in vector mode writes no stale sketch on closing, and opens the sketch again with what was added', async () => {
    await openEasel();
    board.elements = [el('a'), el('stroke')];
    board.change!(2);
    fireEvent.click(screen.getByRole('button', { name: 'Vector' }));
    await settle();
    await appendToKeptEasel('sam', 'form', PIC);
    await settle();
    const afterAdd = ids(JSON.parse(stored['sam/form']!).elements);
    expect(afterAdd.slice(0, 2)).toEqual(['a', 'stroke']);
    window.dispatchEvent(new Event('kelm-before-close'));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(ids(JSON.parse(stored['sam/form']!).elements)).toEqual(afterAdd);
    fireEvent.click(screen.getByRole('button', { name: 'Sketch' }));
    for (let i = 0; i < 5 && board.ready < 2; i++) await settle();
    expect(ids((board.scene as { elements: SheetElement[] }).elements)).toEqual(afterAdd);
  });

  it('takes in a sheet written in another window of the studio, once however often it hears of it', async () => {
    await openEasel();
    stored['sam/form'] = JSON.stringify({ elements: [el('a'), el('from-window')] });
    const elsewhere = new BroadcastChannel(SHEET_CHANNEL);
    const write = { user: 'sam', room: 'form', how: 'added', id: 'w1' };
    elsewhere.postMessage(write);
    elsewhere.postMessage(write);
    await vi.waitFor(() => expect(ids(board.elements)).toEqual(['a', 'from-window']), { timeout: 3000, interval: 20 });
    elsewhere.close();
    expect(ids(board.elements)).toEqual(['a', 'from-window']);
  });

  it('takes a replaced sheet as it is, and ignores another room\'s sheet', async () => {
    await openEasel();
    stored['sam/other'] = JSON.stringify({ elements: [el('x')] });
    sheetWritten('sam', 'other', 'replaced');
    await settle();
    expect(ids(board.elements)).toEqual(['a']);
    stored['sam/form'] = JSON.stringify({ elements: [el('r1'), el('r2')] });
    sheetWritten('sam', 'form', 'replaced');
    await settle();
    expect(ids(board.elements)).toEqual(['r1', 'r2']);
  });
});

describe('closing the Easel', () => {
  it('saves the drawing it holds, though the whiteboard empties its scene as it goes', async () => {
    board.emptiesOnUnmount = true;
    const { unmount } = render(<Easel user="sam" room="form" course={{ slug: 'form', title: 'Form' }} />);
    for (let i = 0; i < 5 && !board.ready; i++) await settle();
    board.elements = [el('a')];
    board.change!(1);
    board.elements = [el('a'), el('stroke')];
    board.change!(2);
    unmount();
    await settle();
    expect(saves.at(-1)!.ids).toEqual(['a', 'stroke']);
    board.emptiesOnUnmount = false;
  });
});

describe('taking in a stored sheet', () => {
  it('adds what the open sheet does not hold, after its own, and keeps what it deleted deleted', () => {
    const held = [el('a'), { ...el('gone'), isDeleted: true } as SheetElement];
    const stored = { type: 'excalidraw' as const, version: 2 as const, source: '', appState: {}, elements: [el('a'), el('gone'), el('new')], files: { f1: { id: 'f1' } as SheetFile } };
    const next = takeInSheet(held, {}, stored, 'added');
    expect(next.elements.map((e) => [e.id, e.isDeleted])).toEqual([
      ['a', false],
      ['gone', true],
      ['new', false],
    ]);
    expect(Object.keys(next.files)).toEqual(['f1']);
    expect(ids(takeInSheet(held, {}, stored, 'replaced').elements)).toEqual(['a', 'gone', 'new']);
  });
});
