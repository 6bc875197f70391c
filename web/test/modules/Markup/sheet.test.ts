import { describe, expect, it } from 'vitest';
import { aiMarks, baseImage, findBase, firstLayers, keptElements, lockOthers, markKey, newSheetId, paperSheet, readLayers, topSheet, type TraceLayer } from '../../../src/modules/Markup/sheet';
import type { SheetElement } from '../../../src/frame/sheet/scene';

const NOW = 1_800_000_000_000;
const el = (id: string, layer?: string, extra: Partial<SheetElement> = {}): SheetElement => ({ id, type: 'freedraw', x: 0, y: 0, width: 1, height: 1, ...(layer ? { customData: { layer } } : {}), ...extra });

describe('the sheets of trace', () => {
  it.each([
    ['the person’s last sheet', [['l1', 'asha'], ['ai1', 'ai:Kelm'], ['l2', 'asha']], 'l2'],
    ['the person’s sheet under an AI’s', [['l1', 'asha'], ['ai1', 'ai:Kelm']], 'l1'],
    ['the last sheet not by an AI', [['l1', 'ravi'], ['l2', 'meena'], ['ai1', 'ai:Kelm']], 'l2'],
    ['the last sheet when all are an AI’s', [['ai1', 'ai:Kelm'], ['ai2', 'ai:Other']], 'ai2'],
  ])('draws on %s', (_name, list, want) => {
    const layers = list.map(([id, author]) => ({ id: id!, author: author!, made: 1 }));
    expect(topSheet(layers, 'asha')?.id).toBe(want);
  });

  it('reads a kept sheet without a list as the person’s one sheet, made when the picture was', () => {
    const base = baseImage('f', { width: 10, height: 10 }, '', []);
    delete base.customData!.layers;
    base.updated = 1_700_000_000_999;
    expect(readLayers(base, 'asha', NOW)).toEqual([{ id: 'l1', author: 'asha', made: 1_700_000_000 }]);
    expect(readLayers(undefined, 'asha', NOW)).toEqual([]);
  });

  it('makes the key, the sheet ids and the paper over the picture', () => {
    expect(markKey('design-101', 'figma')).toBe('design-101--mark-figma');
    expect(newSheetId(2, 36 ** 3)).toBe('l3-1000');
    expect(paperSheet('l2', undefined)).toMatchObject({ x: 0, y: 0, width: 800, height: 600, opacity: 45, locked: true, backgroundColor: '#ffffff', customData: { layer: 'l2', paper: true } });
  });

  it('locks what is not on the top sheet, leaving the picture alone', () => {
    const base = baseImage('f', { width: 10, height: 10 }, '', []);
    const out = lockOthers([base, el('a', 'l1'), el('b', 'l2'), el('c')], base, 'l2');
    expect(out.map((e) => e.locked ?? false)).toEqual([true, true, false, false]);
    expect(out[0]).toBe(base);
  });

  it('keeps a hidden middle sheet’s elements in sheet order, the picture first, the layers written into it', () => {
    const layers: TraceLayer[] = [
      { id: 'l1', author: 'asha', made: 1 },
      { id: 'l2', author: 'asha', made: 2, hidden: true },
      { id: 'l3', author: 'asha', made: 3 },
    ];
    const base = baseImage('f', { width: 100, height: 80 }, 'https://x.example/p', []);
    const canvas = [el('top1', 'l3'), base, el('low', 'l1'), el('new')];
    const aside = [el('mid', 'l2')];
    const kept = keptElements([...canvas, ...aside], layers, 'asha', NOW)!;
    expect(kept.map((e) => e.id)).toEqual([base.id, 'low', 'mid', 'top1', 'new']);
    expect(kept[0]!.customData!.layers).toEqual(layers);
    expect(kept.at(-1)!.customData).toMatchObject({ layer: 'l3', by: 'asha', origin: 'drawn', at: NOW });
    expect(findBase(kept)!.id).toBe(base.id);
    expect(keptElements(canvas, [], 'asha')).toBeNull();
  });
});

describe('an AI’s marks', () => {
  const W = 1100;
  const H = 800;
  const markup = { author: 'ai:Kelm', marks: [{ n: 1, note: ' too tight ', box: [100, 100, 200, 200] as [number, number, number, number] }, { n: 2, note: 'the long edge here', box: [850, 400, 990, 500] as [number, number, number, number] }] };
  const [e1, r1, t1, e2, r2] = aiMarks(markup, W, H, NOW);

  it('starts a fresh picture with the person’s sheet on top of the AI’s', () => {
    const layers = firstLayers('asha', markup, NOW);
    expect(layers.map((l) => l.id)).toEqual(['l1', 'ai1']);
    expect(topSheet(layers, 'asha')!.id).toBe('l1');
  });

  it('draws a padded, locked ellipse on the AI’s sheet', () => {
    // box 110..220 × 80..160 px; padding 12 % of 110 = 13.2, and of 80 = 9.6
    expect(e1).toMatchObject({ type: 'ellipse', x: 110 - 13.2, y: 80 - 9.6, strokeColor: '#5b3cc4', strokeWidth: 3, roughness: 1, backgroundColor: 'transparent', locked: true, customData: { layer: 'ai1', by: 'ai:Kelm', origin: 'drawn', at: NOW } });
    expect(e1!.width).toBeCloseTo(110 + 26.4);
    expect(e1!.height).toBeCloseTo(80 + 19.2);
  });

  it('puts the label right of the ellipse, centred on it, with its text inside', () => {
    const s = 20; // 1100 / 55
    expect(t1!.text).toBe('1. too tight');
    expect(r1).toMatchObject({ x: e1!.x + e1!.width + s / 2, width: Math.ceil(12 * s * 0.58) + s, height: 32, opacity: 85, backgroundColor: '#ffffff', locked: true });
    expect(r1!.y + r1!.height / 2).toBeCloseTo(e1!.y + e1!.height / 2);
    expect(t1).toMatchObject({ x: r1!.x + s / 2, y: r1!.y + 0.3 * s, fontSize: s, strokeColor: '#5b3cc4', locked: true });
  });

  it('puts a label that does not fit on the right to the left, inside the picture', () => {
    expect(r2!.x + r2!.width).toBeLessThanOrEqual(e2!.x);
    expect(r2!.x).toBeGreaterThanOrEqual(0);
    const [, crowded] = aiMarks({ author: 'ai:K', marks: [{ n: 3, note: 'x'.repeat(80), box: [0, 980, 60, 1000] }] }, 600, 400, NOW);
    expect(crowded!.x).toBe(0);
    expect(crowded!.y + crowded!.height).toBeLessThanOrEqual(400);
  });
});
