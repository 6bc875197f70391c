import { describe, expect, it } from 'vitest';
import { CELL_H, CELL_W, pictureSheet, placeInCell, sheetGrid, type SheetDeps } from '../../../src/modules/Companion/pictureSheet';

describe('the sheet grid', () => {
  it.each([
    [1, 1, 1],
    [4, 3, 2],
    [9, 3, 3],
    [11, 3, 3],
  ])('%i pictures: %i columns, %i rows', (count, cols, rows) => {
    expect(sheetGrid(count)).toEqual({ cols, rows, width: cols * CELL_W, height: rows * CELL_H });
  });

  it('scales a picture to the cell’s inner box and centres it', () => {
    expect(placeInCell(0, 3, 944, 312)).toEqual({ x: 4, y: 82, w: 472, h: 156 });
    expect(placeInCell(4, 3, 100, 100)).toEqual({ x: 480 + (480 - 312) / 2, y: 320 + 4, w: 312, h: 312 });
  });
});

/** A canvas that records what is drawn where. */
function recorder(broken: Set<string> = new Set()) {
  const drawn: { what: string; at: number[] }[] = [];
  let size: number[] = [];
  const ctx = {
    fillStyle: '',
    font: '',
    textAlign: '',
    textBaseline: '',
    fillRect: () => {},
    drawImage: (img: { src: string }, ...at: number[]) => drawn.push({ what: img.src, at }),
    beginPath: () => {},
    arc: (x: number, y: number) => drawn.push({ what: 'disc', at: [x, y] }),
    fill: () => {},
    fillText: (t: string, x: number, y: number) => drawn.push({ what: `n${t}`, at: [x, y] }),
  };
  const deps: SheetDeps = {
    load: async (src) => {
      if (broken.has(src)) throw new Error('broken');
      return { src, width: 600, height: 400 } as never;
    },
    canvas: (w, h) => {
      size = [w, h];
      return { ctx: ctx as unknown as CanvasRenderingContext2D, jpeg: (q) => `data:image/jpeg;base64,Q${q}` };
    },
  };
  return { deps, drawn, size: () => size };
}

describe('drawing the sheet', () => {
  const pics = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `m${i}`, n: i * 2 + 1, src: `p${i}` }));

  it('draws the first nine with their list numbers and sends the JPEG without its data-URL prefix', async () => {
    const r = recorder();
    const sheet = await pictureSheet(pics(11), r.deps);
    expect(r.size()).toEqual([1440, 960]);
    expect(sheet?.ids).toEqual(pics(9).map((p) => p.id));
    expect(sheet?.image).toBe('Q0.8');
    expect(r.drawn.filter((d) => d.what.startsWith('n')).map((d) => d.what)).toEqual(['n1', 'n3', 'n5', 'n7', 'n9', 'n11', 'n13', 'n15', 'n17']);
    expect(r.drawn.find((d) => d.what === 'n9')!.at).toEqual([CELL_W + 26, CELL_H + 26]);
  });

  it('leaves a picture that cannot be read out, keeping its cell empty', async () => {
    const r = recorder(new Set(['p1']));
    const sheet = await pictureSheet(pics(4), r.deps);
    expect(sheet?.ids).toEqual(['m0', 'm2', 'm3']);
    expect(r.drawn.find((d) => d.what === 'p2')!.at[0]).toBeGreaterThan(2 * CELL_W);
  });

  it('makes no sheet when nothing could be drawn', async () => {
    expect(await pictureSheet([], recorder().deps)).toBeNull();
    expect(await pictureSheet(pics(2), recorder(new Set(['p0', 'p1'])).deps)).toBeNull();
  });
});
