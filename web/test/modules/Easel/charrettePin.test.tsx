import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useEffect } from 'react';
import { setBridge } from '../../../src/platform';
import { Easel } from '../../../src/modules/Easel';
import type { SheetElement, SheetFile } from '../../../src/frame/sheet';
import type { VectorEaselProps } from '../../../src/modules/Vector';
import type { Prepared } from '../../../src/modules/Looks';
import { makeFakeCore } from '../../frame/fakeCore';

// The whiteboard library does not run in this page; a canvas that keeps its elements stands in for it.
const board = vi.hoisted(() => ({ elements: [] as SheetElement[], files: [] as SheetFile[], ready: 0, vector: null as string | null }));
vi.mock('../../../src/frame/sheet/Canvas', async () => (await import('./fakeCanvas')).fakeCanvasModule(board));
import { FakeImage } from './fakeCanvas';

// Vector mode's editor stands in as the sheet it would hand over: the vector sheet, or none when nothing is drawn.
vi.mock('../../../src/modules/Vector', () => ({
  VectorEasel: function FakeVector({ onHandle }: VectorEaselProps) {
    useEffect(() => {
      onHandle?.({ sheet: () => board.vector });
      return () => onHandle?.(null);
    }, [onHandle]);
    return <div data-testid="vector" />;
  },
}));

// The sheet picture renderer draws with the whiteboard library; here a scene's picture names its element ids.
vi.mock('../../../src/frame/sheet/picture', async (original) => {
  const real = await original<typeof import('../../../src/frame/sheet/picture')>();
  return {
    ...real,
    renderSheetPicture: async (text: string) => {
      const scene = real.sceneForPicture(text);
      return scene ? `data:image/jpeg;base64,${btoa(scene.elements.map((e) => String(e.id)).join(','))}` : null;
    },
  };
});


const stroke = (id: string, extra: Partial<SheetElement> = {}) => ({ id, type: 'freedraw', x: 10, y: 10, width: 100, height: 40, ...extra }) as SheetElement;
const LONG_BRIEF = '🪑'.repeat(5) + ' A bus stop for the monsoon, from one sheet of card and what the site gives, '.repeat(2);
const firstCodePoints = (s: string, n: number) => Array.from(s).slice(0, n).join('');

let slugs = 0;
/** A course of its own per test, so that no cached pulse of another test answers. */
const freshSlug = () => `charrette-${++slugs}`;

function core(slug: string, charrette: { brief: string; end: number } | null) {
  const c = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    if (args.path === `/v1/courses/${slug}/pulse`) return { charrette, activity: null, presence: null };
    if (args.path === `/v1/courses/${slug}/pins`) return { id: 'p1' };
    return {};
  });
  setBridge(c.bridge);
  return c;
}

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const settleUntil = async (done: () => boolean) => {
  for (let i = 0; i < 20 && !done(); i++) await settle();
};
const pinButton = () => screen.queryByRole('button', { name: /^Pin your sheet · / });
const inSecs = (s: number) => Math.floor(Date.now() / 1000) + s;

beforeAll(async () => {
  await import('../../../src/frame/sheet/Canvas');
  await import('../../../src/modules/Looks');
  // The charrette's button is a part of another module that the page loads on first use.
  await import('../../../src/modules/Activities');
}, 60_000);

beforeEach(() => {
  board.elements = [];
  board.ready = 0;
  board.vector = null;
  vi.stubGlobal('Image', FakeImage);
  // The blank-picture check finds no 2D context in this page and takes the picture as not blank.
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function openEasel(slug: string, opts: { teaches?: boolean; pinOutlet?: (m: (() => Promise<Prepared | null>) | null) => void } = {}) {
  const view = render(<Easel user="sam" room={slug} course={{ slug, title: 'Form and Space' }} teaches={opts.teaches} pinOutlet={opts.pinOutlet} />);
  await settleUntil(() => board.ready > 0);
  expect(board.ready).toBe(1);
  return view;
}

describe("the Easel's charrette pin", () => {
  it.each([
    { who: 'a student while the charrette runs', teaches: false, ends: 600, shown: true },
    { who: 'a teacher of the course', teaches: true, ends: 600, shown: false },
    { who: 'a student when the charrette has ended', teaches: false, ends: -5, shown: false },
    { who: 'a student when no charrette runs', teaches: false, ends: null, shown: false },
  ])('is in the bar for $who: $shown', async ({ teaches, ends, shown }) => {
    const slug = freshSlug();
    const c = core(slug, ends === null ? null : { brief: 'A bus stop', end: inSecs(ends) });
    await openEasel(slug, { teaches });
    await settleUntil(() => !!pinButton() || c.named('gateway').some((a) => a.path === `/v1/courses/${slug}/pulse`));
    await settle();
    if (shown) {
      expect(pinButton()!.textContent).toMatch(/^Pin your sheet · (09|10):\d\d left$/);
      // It stands in the bar before the Easel's menu.
      const bar = pinButton()!.closest('header')!;
      const order: HTMLElement[] = [...bar.querySelectorAll('button')];
      expect(order.indexOf(pinButton()!)).toBeLessThan(order.indexOf(within(bar).getByRole('button', { name: 'Easel menu' })));
    } else expect(pinButton()).toBeNull();
  });

  it('goes from the bar when the charrette ends while the Easel is open', async () => {
    const slug = freshSlug();
    core(slug, { brief: 'A bus stop', end: inSecs(3) });
    await openEasel(slug);
    await settleUntil(() => !!pinButton());
    expect(pinButton()!.textContent).toMatch(/^Pin your sheet · 00:0[23] left$/);
    await act(() => vi.advanceTimersByTimeAsync(4_000));
    expect(pinButton()).toBeNull();
  });

  it.each([
    { what: 'an empty sheet', elements: [] as SheetElement[] },
    { what: 'a sheet whose strokes were all rubbed out', elements: [stroke('gone', { isDeleted: true })] },
  ])('says that nothing is drawn for $what, with an OK that closes it, and pins nothing', async ({ elements }) => {
    const slug = freshSlug();
    const c = core(slug, { brief: 'A bus stop', end: inSecs(600) });
    board.elements = elements;
    await openEasel(slug);
    await settleUntil(() => !!pinButton());
    fireEvent.click(pinButton()!);
    const dialog = screen.getByRole('dialog', { name: 'Pin to the charrette' });
    expect(within(dialog).getByRole('alert').textContent).toBe('Nothing is drawn on this page yet. Draw your sheet, then pin it.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'OK' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(c.named('gateway').filter((a) => String(a.path).endsWith('/pins'))).toEqual([]);
  });

  it('opens the pin dialog for the charrette with the brief\'s first 80 characters, and pins the stamped sheet with its picture', async () => {
    const slug = freshSlug();
    const end = inSecs(600);
    const c = core(slug, { brief: LONG_BRIEF, end });
    board.elements = [stroke('s1'), stroke('gone', { isDeleted: true })];
    await openEasel(slug);
    await settleUntil(() => !!pinButton());
    fireEvent.click(pinButton()!);
    await settleUntil(() => !!screen.queryByRole('dialog', { name: 'Pin to the charrette' }));
    const dialog = screen.getByRole('dialog', { name: 'Pin to the charrette' });
    const title = within(dialog).getByRole('textbox') as HTMLInputElement;
    expect(title.value).toBe(firstCodePoints(LONG_BRIEF, 80));
    expect(Array.from(title.value)).toHaveLength(80);
    expect(title.value.startsWith('🪑'.repeat(5))).toBe(true);
    // A charrette's pin names no brief of the course.
    expect(within(dialog).queryByRole('combobox')).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Pin' }));
    await settleUntil(() => c.named('gateway').some((a) => a.path === `/v1/courses/${slug}/pins`));
    await settle();
    const sent = c.named('gateway').filter((a) => a.path === `/v1/courses/${slug}/pins`);
    expect(sent).toHaveLength(1);
    const body = sent[0]!.body as Record<string, unknown>;
    expect(body).toMatchObject({ charrette: String(end), title: firstCodePoints(LONG_BRIEF, 80), tool: 'easel', source: null, wall: true });
    expect(body.brief).toBeUndefined();
    // The picture is the sheet's own, drawn from what is not deleted, sent without its data-address prefix.
    expect(body.picture).toBe(btoa('s1'));
    const sheet = JSON.parse(String(body.sheet)) as { elements: SheetElement[] };
    expect(sheet.elements.map((e) => e.id)).toEqual(['s1', 'gone']);
    expect(sheet.elements[0]!.customData?.by).toBe('sam');
    expect(within(dialog).getByText('Pinned to the charrette wall.')).toBeTruthy();
  });

  it.each([
    { what: 'nothing drawn', vector: null as string | null, pins: false },
    { what: 'a drawing', vector: JSON.stringify({ type: 'excalidraw', elements: [{ id: 'vector-artboard', type: 'image' }], files: {}, vector: { v: 1, board: 'laser', svg: '<svg/>' } }), pins: true },
  ])('in vector mode pins the vector sheet and its picture, or says nothing is drawn: $what', async ({ vector, pins }) => {
    const slug = freshSlug();
    const c = core(slug, { brief: 'A bus stop', end: inSecs(600) });
    board.elements = [stroke('sketched')];
    board.vector = vector;
    await openEasel(slug);
    fireEvent.click(screen.getByRole('button', { name: 'Vector' }));
    await settleUntil(() => !!screen.queryByTestId('vector') && !!pinButton());
    fireEvent.click(pinButton()!);
    if (!pins) {
      expect(screen.getByRole('alert').textContent).toBe('Nothing is drawn on this page yet. Draw your sheet, then pin it.');
      return;
    }
    await settleUntil(() => !!screen.queryByRole('dialog', { name: 'Pin to the charrette' }));
    fireEvent.click(within(screen.getByRole('dialog', { name: 'Pin to the charrette' })).getByRole('button', { name: 'Pin' }));
    await settleUntil(() => c.named('gateway').some((a) => a.path === `/v1/courses/${slug}/pins`));
    const body = c.named('gateway').find((a) => a.path === `/v1/courses/${slug}/pins`)!.body as Record<string, unknown>;
    expect(body.sheet).toBe(vector);
    expect(body.picture).toBe(btoa('vector-artboard'));
  });
});

describe("the Easel's pin outlet", () => {
  it('answers the sheet and its picture, null while the sheet has no elements, and is taken back when the Easel goes', async () => {
    const slug = freshSlug();
    core(slug, null);
    let material: (() => Promise<Prepared | null>) | null = null;
    const outlet = vi.fn((m: (() => Promise<Prepared | null>) | null) => void (material = m));
    const view = await openEasel(slug, { pinOutlet: outlet });
    expect(material).not.toBeNull();
    await expect(material!()).resolves.toBeNull();
    board.elements = [stroke('gone', { isDeleted: true })];
    await expect(material!()).resolves.toBeNull();
    board.elements = [stroke('s1'), stroke('s2')];
    const got = (await material!())!;
    expect(got.picture).toBe(`data:image/jpeg;base64,${btoa('s1,s2')}`);
    expect((JSON.parse(got.sheet) as { elements: SheetElement[] }).elements.map((e) => [e.id, e.customData?.by])).toEqual([
      ['s1', 'sam'],
      ['s2', 'sam'],
    ]);
    view.unmount();
    expect(outlet).toHaveBeenLastCalledWith(null);
  });
});
