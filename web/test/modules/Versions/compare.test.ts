import { describe, expect, it } from 'vitest';
import { changeCanvas, changePicture, commonFrame, pickable, pictureName, sceneChanges, shareText } from '../../../src/modules/Versions/compare';

describe('scene comparison', () => {
  const el = (id: string, version: number, more = {}) => ({ id, version, x: 0, y: 0, width: 10, height: 10, ...more });
  it('counts added, removed and changed shapes; a moved shape is changed, deleted ones do not count', () => {
    const a = [el('a', 1), el('b', 1), el('c', 1), el('d', 1, { isDeleted: true })];
    const b = [el('a', 1), el('b', 2, { x: 40 }), el('e', 1), el('c', 3, { isDeleted: true })];
    expect(sceneChanges(a, b)).toEqual({ added: 1, removed: 1, changed: 1 });
  });

  it('frames both scenes in one box, with lines by their points and negative sizes', () => {
    const a = [{ id: 'r', x: 10, y: 20, width: -10, height: 30 }];
    const b = [{ id: 'l', x: 50, y: 50, points: [[0, 0], [25, -60]] as [number, number][] }];
    expect(commonFrame(a, b)).toEqual({ x: 0, y: -10, width: 75, height: 60 });
    expect(commonFrame([], [])).toEqual({ x: 0, y: 0, width: 100, height: 100 });
  });
});

describe('the change picture', () => {
  const px = (...rgb: [number, number, number][]) => new Uint8ClampedArray(rgb.flatMap(([r, g, b]) => [r, g, b, 255]));
  it('paints new, gone, recoloured and unchanged pixels, and measures the share', () => {
    const before = px([255, 255, 255], [0, 0, 0], [200, 0, 0], [100, 100, 100]);
    const after = px([0, 0, 0], [255, 255, 255], [0, 100, 10], [110, 100, 100]);
    const { pixels, share } = changePicture(before, after);
    const at = (i: number) => [...pixels.slice(i * 4, i * 4 + 3)];
    expect(at(0)).toEqual([0, 150, 90]);
    expect(at(1)).toEqual([220, 40, 60]);
    expect(at(2)).toEqual([229, 0, 126]);
    const grey = Math.round(255 - (255 - (0.299 * 110 + 0.587 * 100 + 0.114 * 100)) * 0.3);
    expect(at(3)).toEqual([grey, grey, grey]);
    expect(share).toBe(75);
  });

  it.each([
    [0.4, '<1'],
    [1, '1.0'],
    [9.94, '9.9'],
    [10, '10'],
    [57.5, '58'],
  ])('writes %f per cent as %s', (pct, text) => expect(shareText(pct)).toBe(text));

  it('never scales After up, and caps it at 2400 pixels wide', () => {
    expect(changeCanvas(800, 600)).toMatchObject({ width: 800, height: 600 });
    const c = changeCanvas(4800, 1000);
    expect([c.width, c.height]).toEqual([2400, 500]);
    expect(c.beforeScale(1200, 250)).toBe(2);
  });
});

describe('names and pickers', () => {
  it('names the Easel, marked-up sheets and other files', () => {
    const tool = (id: string) => (id === 'markup' ? 'Mark up' : undefined);
    expect(pictureName('sketchbook/easel.excalidraw', tool)).toEqual({ name: { key: 'reel.easel' }, folder: 'sketchbook' });
    expect(pictureName('sketchbook/marked-markup.excalidraw', tool).name).toEqual({ key: 'reel.marked', tool: 'Mark up' });
    expect(pictureName('sketchbook/marked-lens.excalidraw', tool).name).toEqual({ key: 'reel.marked', tool: 'Lens' });
    expect(pictureName('plan.png', tool)).toEqual({ name: 'plan.png', folder: '/' });
  });

  it('keeps Before older than After', () => {
    const v = [1, 2, 3, 4].map((at) => ({ at }));
    const p = pickable(v, v[1]!, v[2]!);
    expect(p.before.map((x) => x.at)).toEqual([1, 2]);
    expect(p.after.map((x) => x.at)).toEqual([3, 4]);
  });
});
