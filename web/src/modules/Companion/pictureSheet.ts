// The picture sheet sent with Qovi's questions to an assistant that reads pictures: the person's own drawings in
// numbered cells of one JPEG.
import { SHEET_MAX } from './questions';

export const CELL_W = 480;
export const CELL_H = 320;
const INNER_W = 472;
const INNER_H = 312;
const DISC_R = 20;
const DISC_AT = 26;
export const SHEET_QUALITY = 0.8;

export interface SheetGrid {
  cols: number;
  rows: number;
  width: number;
  height: number;
}

/** At most three columns, as many rows as the pictures need. */
export function sheetGrid(count: number): SheetGrid {
  const n = Math.min(Math.max(count, 0), SHEET_MAX);
  const cols = Math.min(3, n);
  const rows = cols ? Math.ceil(n / cols) : 0;
  return { cols, rows, width: cols * CELL_W, height: rows * CELL_H };
}

/** Where a picture of the given size lands in cell `i`: scaled to fit the cell's inner box and centred. */
export function placeInCell(i: number, cols: number, w: number, h: number): { x: number; y: number; w: number; h: number } {
  const scale = Math.min(INNER_W / w, INNER_H / h);
  const dw = w * scale;
  const dh = h * scale;
  const left = (i % cols) * CELL_W;
  const top = Math.floor(i / cols) * CELL_H;
  return { x: left + (CELL_W - dw) / 2, y: top + (CELL_H - dh) / 2, w: dw, h: dh };
}

export interface SheetPicture {
  id: string;
  /** The moment's number in the prompt's list. */
  n: number;
  src: string;
}

interface Drawable {
  width: number;
  height: number;
}

export interface SheetDeps {
  load: (src: string) => Promise<Drawable>;
  canvas: (w: number, h: number) => { ctx: CanvasRenderingContext2D; jpeg: (quality: number) => string };
}

const browserDeps: SheetDeps = {
  load: (src) =>
    new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error('not a picture'));
      img.src = src;
    }),
  canvas: (w, h) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const ctx = c.getContext('2d');
    if (!ctx) throw new Error('no canvas');
    return { ctx, jpeg: (q) => c.toDataURL('image/jpeg', q) };
  },
};

/** Draws the sheet; answers the JPEG as base-64 text (no data-URL prefix) with the ids drawn, or null when none was. */
export async function pictureSheet(pictures: readonly SheetPicture[], deps: SheetDeps = browserDeps): Promise<{ image: string; ids: string[] } | null> {
  const first = pictures.slice(0, SHEET_MAX);
  if (!first.length) return null;
  const loaded = await Promise.all(first.map((p) => deps.load(p.src).then((img) => img, () => null)));
  if (!loaded.some((img) => img && img.width > 0 && img.height > 0)) return null;
  const grid = sheetGrid(first.length);
  const { ctx, jpeg } = deps.canvas(grid.width, grid.height);
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, grid.width, grid.height);
  const ids: string[] = [];
  first.forEach((p, i) => {
    const img = loaded[i];
    if (!img || !img.width || !img.height) return;
    const at = placeInCell(i, grid.cols, img.width, img.height);
    ctx.drawImage(img as CanvasImageSource, at.x, at.y, at.w, at.h);
    const cx = (i % grid.cols) * CELL_W + DISC_AT;
    const cy = Math.floor(i / grid.cols) * CELL_H + DISC_AT;
    ctx.fillStyle = '#1d1f24';
    ctx.beginPath();
    ctx.arc(cx, cy, DISC_R, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = '#ffffff';
    ctx.font = 'bold 22px sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(String(p.n), cx, cy);
    ids.push(p.id);
  });
  const url = jpeg(SHEET_QUALITY);
  return { image: url.slice(url.indexOf(',') + 1), ids };
}
