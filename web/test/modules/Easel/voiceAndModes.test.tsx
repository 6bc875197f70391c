import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { Easel } from '../../../src/modules/Easel';
import type { SheetElement, SheetFile } from '../../../src/frame/sheet';
import { makeFakeCore } from '../../frame/fakeCore';

const board = vi.hoisted(() => ({ elements: [] as SheetElement[], files: [] as SheetFile[], ready: 0 }));
vi.mock('../../../src/frame/sheet/Canvas', async () => (await import('./fakeCanvas')).fakeCanvasModule(board));
// Vector mode's editor does not run in this page; its place in the Easel is all these tests need.
vi.mock('../../../src/modules/Vector', () => ({ VectorEasel: () => <div data-testid="vector" /> }));

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

// A microphone whose permission answers when the test says, and recorders that say whether they were stopped.
let grant: (() => void) | null = null;
const recorders: { state: string }[] = [];
class FakeRecorder {
  state = 'inactive';
  mimeType = 'audio/webm';
  ondataavailable: ((e: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  static isTypeSupported = () => true;
  constructor() {
    recorders.push(this);
  }
  start() {
    this.state = 'recording';
  }
  stop() {
    this.state = 'inactive';
    queueMicrotask(() => this.onstop?.());
  }
}

beforeAll(async () => {
  await import('../../../src/frame/sheet/Canvas');
}, 60_000);

beforeEach(() => {
  board.elements = [];
  board.files = [];
  board.ready = 0;
  recorders.length = 0;
  grant = null;
  vi.useFakeTimers();
  vi.stubGlobal('MediaRecorder', FakeRecorder);
  Object.defineProperty(navigator, 'mediaDevices', {
    configurable: true,
    value: { getUserMedia: () => new Promise((resolve) => (grant = () => resolve({ getTracks: () => [] }))) },
  });
  setBridge(makeFakeCore(() => null).bridge);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function openEasel() {
  render(<Easel user="sam" room="form" course={{ slug: 'form', title: 'Form' }} clip={async () => ({ dataURL: 'data:image/png;base64,UElD', mime: 'image/png' }) as never} toolName="Lessons" />);
  for (let i = 0; i < 5 && !board.ready; i++) await settle();
  expect(board.ready).toBe(1);
}

describe('the voice note button', () => {
  it('let go before the microphone answers, records nothing and does not stay recording', async () => {
    await openEasel();
    const button = screen.getByRole('button', { name: 'Hold to record a voice note' });
    fireEvent.pointerDown(button);
    fireEvent.pointerUp(button);
    await settle();
    grant!();
    await settle();
    await settle();
    expect(recorders.map((r) => r.state)).toEqual(['inactive']);
    expect(button.getAttribute('aria-pressed')).toBe('false');
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(board.elements).toEqual([]);
  });
});

describe('vector mode', () => {
  it('offers neither voice notes nor a picture of the page, which only the sketch canvas takes', async () => {
    await openEasel();
    expect(screen.getByRole('button', { name: 'Hold to record a voice note' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Picture of this page' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Vector' }));
    await settle();
    expect(screen.queryByRole('button', { name: 'Hold to record a voice note' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Picture of this page' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Sketch' }));
    for (let i = 0; i < 5 && board.ready < 2; i++) await settle();
    expect(screen.getByRole('button', { name: 'Hold to record a voice note' })).toBeTruthy();
  });
});
