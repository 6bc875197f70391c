import './canvas2d';
import paper from 'paper/dist/paper-core';
import { describe, expect, it } from 'vitest';
import { VectorEditor } from '../../../src/modules/Vector/editor';
import { readVectorScene, vectorScene } from '../../../src/modules/Vector/scene';

function editor(): VectorEditor {
  const e = new VectorEditor({ width: 800, height: 600 });
  e.fit(800, 600);
  return e;
}

function drag(e: VectorEditor, tool: VectorEditor['tool'], points: [number, number][], extra: { pressure?: number; pen?: boolean; shift?: boolean } = {}) {
  e.tool = tool;
  const [first, ...rest] = points;
  e.down({ x: first![0], y: first![1], ...extra });
  for (const [x, y] of rest.slice(0, -1)) e.move({ x, y, ...extra });
  const last = rest.at(-1) ?? first!;
  e.up({ x: last[0], y: last[1], ...extra });
}

const wave = (n: number, x0 = 50, y0 = 50): [number, number][] => Array.from({ length: n }, (_, i) => [x0 + i * 4, y0 + Math.sin(i / 3) * 10]);

describe('the vector editor', () => {
  it('reopens a drawing equal to what was saved: pen, brush, shapes, text and a hidden AI layer', () => {
    const a = editor();
    a.setBoard('a4');
    drag(a, 'pen', [[10, 10]]);
    drag(a, 'pen', [[40, 10], [50, 20]]);
    drag(a, 'pen', [[40, 60]]);
    drag(a, 'pen', [[11, 11]]); // within 8 screen pixels of the first point: closes
    drag(a, 'brush', wave(20), { pressure: 0.7, pen: true });
    drag(a, 'rect', [[100, 100], [140, 130]]);
    drag(a, 'ellipse', [[20, 150], [60, 190]]);
    a.tool = 'text';
    a.putText(a.textPoint({ x: 21, y: 251 }), 'बाहर & "in"');
    a.setLayerHidden('ai', true);
    expect(a.drawing.children).toHaveLength(5);
    expect((a.drawing.children[0] as paper.Path).closed).toBe(true);

    const text = vectorScene(a.board.id, a.fullSvg());
    const stored = readVectorScene(text)!;
    const b = editor();
    b.load(stored.svg!, stored.board);
    expect(b.board.id).toBe('a4');
    expect(b.ai.visible).toBe(false);
    expect(b.drawing.children.map((c) => c.className)).toEqual(a.drawing.children.map((c) => c.className));
    expect(b.fullSvg()).toBe(a.fullSvg());
    expect(b.history.canUndo).toBe(false);
  });

  it('snaps pen points and shapes to the grid, but not brush points', () => {
    const e = editor();
    drag(e, 'rect', [[12.4, 13], [31, 29.9]]);
    expect(e.selection[0]!.bounds.toString()).toBe(new paper.Rectangle(10, 15, 20, 15).toString());
    drag(e, 'pen', [[7.4, 7.6]]);
    e.finishPen();
    e.setGrid(false);
    drag(e, 'rect', [[12.4, 13], [31, 29.9]]);
    expect(e.selection[0]!.bounds.width).toBeCloseTo(18.6);
  });

  it('keeps sixty undo steps of sixty-one edits, and redoes them', () => {
    const e = editor();
    for (let i = 0; i < 61; i++) drag(e, 'rect', [[i * 5, 0], [i * 5 + 5, 5]]);
    expect(e.history.steps).toBe(60);
    for (let i = 0; i < 70; i++) e.undo();
    expect(e.drawing.children).toHaveLength(1);
    e.redo();
    e.redo();
    expect(e.drawing.children).toHaveLength(3);
  });

  it('drops a brush stroke of two points without an undo step, and keeps a longer one selected', () => {
    const e = editor();
    let changes = 0;
    e.onChange = () => changes++;
    drag(e, 'brush', [[10, 10], [20, 20]]);
    expect([e.drawing.children.length, e.history.steps, changes]).toEqual([0, 0, 0]);
    drag(e, 'brush', wave(12));
    expect([e.drawing.children.length, e.history.steps, changes]).toEqual([1, 1, 1]);
    expect(e.selection).toEqual([e.drawing.children[0]]);
    expect((e.drawing.children[0] as paper.Path).fillColor?.toCSS(true)).toBe('#1e1e1e');
  });

  it('records no history for a press that does not move, and moves the selection when dragged', () => {
    const e = editor();
    drag(e, 'rect', [[0, 0], [20, 20]]);
    e.recolour('fill', '#ffffff');
    const steps = e.history.steps;
    drag(e, 'select', [[5, 5]]);
    expect(e.history.steps).toBe(steps);
    drag(e, 'select', [[10, 10], [15, 12], [20, 10]]);
    expect(e.history.steps).toBe(steps + 1);
    expect(e.selection[0]!.bounds.x).toBeCloseTo(10);
  });

  it('subtracts the upper shapes out of the lowest, in its place, named and selected', () => {
    const e = editor();
    drag(e, 'rect', [[0, 0], [100, 100]]);
    drag(e, 'rect', [[200, 200], [210, 210]]);
    drag(e, 'ellipse', [[40, 40], [60, 60]]);
    drag(e, 'rect', [[90, 0], [110, 100]]);
    const [low, keep, c1, c2] = e.drawing.children;
    e.setSelection([c2!, low!, c1!]);
    e.combine('subtract');
    expect(e.drawing.children).toHaveLength(2);
    const result = e.drawing.children[0]!;
    expect(e.drawing.children[1]).toBe(keep);
    expect(result.name).toBe('Subtract');
    expect(e.selection).toEqual([result]);
    expect(result.bounds.width).toBeCloseTo(90);
    expect((result as paper.PathItem).contains(new paper.Point(50, 50))).toBe(false);
    expect((result as paper.PathItem).contains(new paper.Point(20, 20))).toBe(true);
    e.undo();
    expect(e.drawing.children).toHaveLength(4);
  });

  it('leaves hidden layers and items out of the lab SVG, and keeps them hidden in the full one', () => {
    const e = editor();
    drag(e, 'rect', [[0, 0], [10, 10]]);
    drag(e, 'ellipse', [[20, 20], [40, 40]]);
    e.setItemHidden(e.drawing.children[1]!.id, true);
    e.setLayerHidden('ai', true);
    expect(e.labSvg()).not.toContain('id="ai"');
    expect(e.labSvg().match(/<path/g)).toHaveLength(1);
    expect(e.fullSvg()).toContain('<g id="ai" data-layer="AI" display="none">');
    expect(e.fullSvg().match(/<path/g)).toHaveLength(2);
  });

  it('nudges by a fifth of the snap step, ten times that with Shift', () => {
    const e = editor();
    drag(e, 'rect', [[0, 0], [10, 10]]);
    e.nudge(1, 0, false);
    e.nudge(0, 1, true);
    expect([e.selection[0]!.bounds.x, e.selection[0]!.bounds.y]).toEqual([1, 10]);
  });
});
