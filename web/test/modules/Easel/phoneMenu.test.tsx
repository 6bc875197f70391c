import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { raisePending } from '../../../src/frame/pending';
import { Easel } from '../../../src/modules/Easel';
import { liveSheet } from '../../../src/modules/Easel/liveSheet';
import type { SheetElement, SheetFile } from '../../../src/frame/sheet';
import { makeFakeCore } from '../../frame/fakeCore';

// The whiteboard library does not run in this page; a canvas that keeps its elements and files stands in for it.
const board = vi.hoisted(() => ({ elements: [] as SheetElement[], files: [] as SheetFile[], ready: 0 }));
vi.mock('../../../src/frame/sheet/Canvas', async () => (await import('./fakeCanvas')).fakeCanvasModule(board));
import { FakeImage } from './fakeCanvas';


const PHOTO = 'UElD';

function core(gateway: (path: string, method: string) => unknown = () => ({})) {
  const c = makeFakeCore((cmd, args) => {
    if (cmd === 'gateway') return gateway(String(args.path), String(args.method ?? 'GET'));
    return null;
  });
  setBridge(c.bridge);
  return c;
}

const scanDouble = () => {
  let polls = 0;
  return (path: string, method: string) => {
    if (method === 'POST' && path === '/v1/courses/form/scan') return { id: 's1', url: 'https://lessons.example/s/1', until: Date.now() + 600_000 };
    if (path === '/v1/courses/form/scan/s1') return ++polls < 2 ? {} : { picture: PHOTO, mime: 'image/png' };
    return {};
  };
};

const menuItems = () => {
  fireEvent.click(screen.getByRole('button', { name: 'Easel menu' }));
  return screen.getAllByRole('menuitem').map((b) => b.textContent);
};

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const phoneDialog = () => document.querySelector<HTMLElement>('.phc');

// The canvas and the dialogs load when first asked for; loaded here once so that asking for them settles in a few
// turns, whatever the machine's load.
beforeAll(async () => {
  await import('../../../src/frame/sheet/Canvas');
  await import('../../../src/modules/PhoneCapture');
}, 60_000);

beforeEach(() => {
  board.elements = [];
  board.files = [];
  board.ready = 0;
  vi.stubGlobal('Image', FakeImage);
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function openEasel(course: { slug: string; title: string } | undefined = { slug: 'form', title: 'Form and Space' }) {
  render(<Easel user="sam" room="form" course={course} />);
  for (let i = 0; i < 5 && !board.ready; i++) await settle();
  expect(board.ready).toBe(1);
}

describe("the Easel's phone items", () => {
  it('offer "Scan a sketch" and "Field kit" before "Send to lab" when the Easel has a course, and not without one', async () => {
    core();
    await openEasel();
    const items = menuItems();
    expect(items.slice(items.indexOf('Scan a sketch'), items.indexOf('Scan a sketch') + 3)).toEqual(['Scan a sketch', 'Field kit', 'Send to lab']);
    cleanup();
    await openEasel(undefined);
    expect(screen.queryByRole('button', { name: 'Easel menu' })).toBeNull();
  });

  it('a scan chosen from the menu lands on the open canvas at the centre of the view, with its caption, and the dialog closes', async () => {
    const c = core(scanDouble());
    await openEasel();
    menuItems();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Scan a sketch' }));
    for (let i = 0; i < 10 && !screen.queryByRole('img', { name: 'A QR code with your one-time link' }); i++) await settle();
    expect(screen.getByRole('img', { name: 'A QR code with your one-time link' })).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(4_000));
    await settle();
    const image = board.elements.find((e) => e.type === 'image')!;
    // 360 wide, its top-left 180 left of and 120 above the view's centre (400, 300).
    expect([image.x, image.y, image.width, image.height]).toEqual([220, 180, 360, 270]);
    expect(board.files.map((f) => f.dataURL)).toEqual([`data:image/png;base64,${PHOTO}`]);
    expect(board.elements.find((e) => e.type === 'text')!.text).toMatch(/^Scanned sketch · /);
    expect(phoneDialog()).toBeNull();
    // The photo was taken, so closing sends no end request.
    expect(c.named('gateway').filter((a) => String(a.path).endsWith('/end'))).toEqual([]);
  });

  it('a scan asked for before the Easel opened is taken by the Easel of that course only, once its canvas is ready', async () => {
    core(scanDouble());
    raisePending('kelm-easel-scan:other');
    raisePending('kelm-easel-scan:form');
    await openEasel();
    for (let i = 0; i < 10 && !phoneDialog(); i++) await settle();
    expect(phoneDialog()!.textContent).toContain('Scan a sketch');
    await act(() => vi.advanceTimersByTimeAsync(4_000));
    await settle();
    expect(board.elements.filter((e) => e.type === 'image')).toHaveLength(1);
    // The other course's request still waits for its own Easel.
    let taken = 0;
    const { whenPending } = await import('../../../src/frame/pending');
    whenPending('kelm-easel-scan:other', () => taken++)();
    expect(taken).toBe(1);
  });

  it('a scan asked for while the Easel is open opens it at once', async () => {
    core(scanDouble());
    await openEasel();
    expect(phoneDialog()).toBeNull();
    act(() => raisePending('kelm-easel-scan:form'));
    for (let i = 0; i < 10 && !phoneDialog(); i++) await settle();
    expect(phoneDialog()!.textContent).toContain('Scan a sketch');
  });

  it('field items go on the open canvas under one "Observe" heading, right of what is drawn, batch after batch', async () => {
    board.elements = [{ id: 'r', type: 'rectangle', x: 0, y: 40, width: 300, height: 100 } as SheetElement];
    let polls = 0;
    const voice = { type: 'voice', mime: 'audio/webm', data: 'V', secs: 5, at: '2027-02-14T10:30:00Z' };
    core((path, method) => {
      if (method === 'POST' && path === '/v1/courses/form/field') return { id: 'f1', url: 'https://lessons.example/f/1' };
      if (path === '/v1/courses/form/field/f1') return { items: ++polls <= 2 ? [voice] : [] };
      return {};
    });
    await openEasel();
    menuItems();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Field kit' }));
    for (let i = 0; i < 10 && !screen.queryByRole('img', { name: 'A QR code with your one-time link' }); i++) await settle();
    await act(() => vi.advanceTimersByTimeAsync(6_000));
    const texts = board.elements.filter((e) => e.type === 'text');
    expect(texts.map((e) => e.text?.split(' · ')[0])).toEqual(['Observe', '🎙 Voice note 0:05', '🎙 Voice note 0:05']);
    expect(texts.map((e) => [e.x, e.y])).toEqual([
      [540, 40],
      [540, 100],
      [540, 150],
    ]);
    expect(screen.getByRole('status').textContent).toBe('2 arrived on the Easel.');
  });
});

describe('the open canvas as a capture target', () => {
  it('refuses to place or add while no canvas is ready, so what came is saved some other way', async () => {
    const place = vi.fn(async () => {});
    const add = vi.fn();
    const gone = liveSheet({ elements: () => null, place, addToView: add });
    await expect(gone.elements()).rejects.toThrow('the canvas is not ready');
    await expect(gone.add([], [])).rejects.toThrow('the canvas is not ready');
    expect(add).not.toHaveBeenCalled();
    const open = liveSheet({ elements: () => [{ id: 'a', type: 'text', x: 0, y: 0, width: 1, height: 1 }], place, addToView: add });
    await open.add([], []);
    expect(add).toHaveBeenCalledTimes(1);
  });
});
