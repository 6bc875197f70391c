// The vector editor: exact paths on an artboard of real size, on the vector-graphics library. Coordinates are the
// board's own units (mm or px); the view maps them to the screen. Every edit keeps a snapshot first for undo.
import paper from 'paper/dist/paper-core';
import { getStroke } from 'perfect-freehand';
import { History } from './history';
import { artboard, nudgeStep, snap, snapStep, svgDocument, type Artboard, type Board } from './scene';

export type Tool = 'select' | 'direct' | 'pen' | 'brush' | 'rect' | 'ellipse' | 'text';
export const TOOLS: readonly { tool: Tool; key: string }[] = [
  { tool: 'select', key: 'V' },
  { tool: 'direct', key: 'A' },
  { tool: 'pen', key: 'P' },
  { tool: 'brush', key: 'B' },
  { tool: 'rect', key: 'R' },
  { tool: 'ellipse', key: 'E' },
  { tool: 'text', key: 'T' },
];
export const toolOfKey = (key: string): Tool | null => TOOLS.find((t) => t.key === key.toUpperCase())?.tool ?? null;

export type Combine = 'unite' | 'intersect' | 'subtract' | 'exclude';
export const COMBINE_NAMES: Record<Combine, string> = { unite: 'Unite', intersect: 'Intersect', subtract: 'Subtract', exclude: 'Exclude' };

export const FONT_FAMILY = '"Noto Sans", "Nirmala UI", sans-serif';
const SELECT_TOLERANCE_PX = 6;
const CLOSE_PEN_PX = 8;
const FIT_MARGIN_PX = 40;

export interface Style {
  line: string;
  fill: string | null;
  weight: number;
}

export interface Pointer {
  x: number;
  y: number;
  shift?: boolean;
  /** The device's pressure; none for a mouse. */
  pressure?: number;
  pen?: boolean;
}

export interface ListedItem {
  id: number;
  name: string;
  /** The library's kind of item: Path, CompoundPath, PointText, Group… */
  kind: string;
  hidden: boolean;
  selected: boolean;
}

type Item = paper.Item;
type Gesture =
  | { kind: 'move'; from: paper.Point; before: string; moved: boolean }
  | { kind: 'point'; item: paper.Path; segment: paper.Segment; part: 'point' | 'in' | 'out'; before: string; moved: boolean }
  | { kind: 'shape'; from: paper.Point; item: paper.Path | null; before: string }
  | { kind: 'brush'; points: number[][]; pen: boolean; item: paper.Path | null; before: string }
  | { kind: 'pen'; segment: paper.Segment; from: paper.Point };

// Attributes the library writes on every shape that only restate SVG's own defaults (or say nothing); left out so the
// file stays small and plain.
const DEFAULT_ATTRIBUTES =
  / (?:xmlns="http:\/\/www\.w3\.org\/2000\/svg"|fill-rule="nonzero"|stroke-linecap="butt"|stroke-linejoin="miter"|stroke-miterlimit="10"|stroke-dasharray=""|stroke-dashoffset="0"|font-family="none"|font-weight="none"|font-size="none"|text-anchor="none"|style="mix-blend-mode: normal")/g;
const leanSvg = (markup: string) => markup.replace(DEFAULT_ATTRIBUTES, '');

const isPathItem = (i: Item): i is paper.PathItem => i instanceof paper.Path || i instanceof paper.CompoundPath;
const r3 = (v: number) => Math.round(v * 1000) / 1000 + 0;

export class VectorEditor {
  readonly scope: paper.PaperScope;
  private boardLayer: paper.Layer;
  readonly drawing: paper.Layer;
  readonly ai: paper.Layer;
  board: Artboard = artboard('laser');
  grid = true;
  tool: Tool = 'select';
  style: Style = { line: '#1e1e1e', fill: null, weight: 0.5 };
  selection: Item[] = [];
  readonly history = new History<string>();
  private gesture: Gesture | null = null;
  private pen: paper.Path | null = null;
  /** The drawing changed (every edit, undo, redo and board change). */
  onChange: () => void = () => {};
  /** Something the screen shows changed: the selection, the layers, undo and redo. */
  onState: () => void = () => {};

  constructor(target: HTMLCanvasElement | { width: number; height: number }) {
    this.scope = new paper.PaperScope();
    this.scope.setup(target instanceof HTMLCanvasElement ? target : new paper.Size(target.width, target.height));
    this.boardLayer = new this.scope.Layer();
    this.boardLayer.locked = true;
    this.drawing = new this.scope.Layer({ name: 'drawing' });
    this.ai = new this.scope.Layer({ name: 'ai' });
    this.ai.locked = true;
    this.drawing.activate();
    this.drawBoard();
  }

  get step(): number {
    return snapStep(this.board);
  }

  private get zoom(): number {
    return this.scope.view.zoom;
  }

  private at(p: Pointer, snapped: boolean): paper.Point {
    if (!snapped || !this.grid) return new paper.Point(p.x, p.y);
    return new paper.Point(snap(p.x, this.step), snap(p.y, this.step));
  }

  // --- the board and the view ---

  private drawBoard(): void {
    this.scope.activate();
    this.boardLayer.removeChildren();
    const { width: w, height: h, grid } = this.board;
    const sheet = new paper.Path.Rectangle({ point: [0, 0], size: [w, h], fillColor: '#ffffff', strokeColor: '#c8c8c8', strokeWidth: 1, strokeScaling: false, insert: false });
    this.boardLayer.addChild(sheet);
    if (this.grid) {
      const lines: paper.Path[] = [];
      for (let x = grid; x < w; x += grid) lines.push(new paper.Path.Line({ from: [x, 0], to: [x, h], insert: false }));
      for (let y = grid; y < h; y += grid) lines.push(new paper.Path.Line({ from: [0, y], to: [w, y], insert: false }));
      const g = new paper.CompoundPath({ children: lines, strokeColor: '#e6e6ee', strokeWidth: 1, strokeScaling: false, insert: false });
      this.boardLayer.addChild(g);
    }
  }

  /** Centres the board and zooms it to fit with a margin on every side. */
  fit(viewWidth: number, viewHeight: number): void {
    const view = this.scope.view;
    view.viewSize = new paper.Size(Math.max(1, viewWidth), Math.max(1, viewHeight));
    const z = Math.min((viewWidth - 2 * FIT_MARGIN_PX) / this.board.width, (viewHeight - 2 * FIT_MARGIN_PX) / this.board.height);
    view.zoom = Number.isFinite(z) && z > 0 ? z : 1;
    view.center = new paper.Point(this.board.width / 2, this.board.height / 2);
  }

  /** Moves the view by screen pixels. */
  panBy(dx: number, dy: number): void {
    const view = this.scope.view;
    view.center = view.center.subtract(new paper.Point(dx / view.zoom, dy / view.zoom));
  }

  zoomBy(factor: number): void {
    this.scope.view.zoom = Math.min(200, Math.max(0.02, this.scope.view.zoom * factor));
  }

  /** Draws the view now (the library otherwise draws on the next frame). */
  draw(): void {
    this.scope.view.update();
  }

  /** A point of the screen (relative to the canvas) in board units. */
  toBoard(x: number, y: number): { x: number; y: number } {
    const p = this.scope.view.viewToProject(new paper.Point(x, y));
    return { x: p.x, y: p.y };
  }

  setBoard(id: Board): void {
    if (id === this.board.id) return;
    this.edit(() => {
      this.board = artboard(id);
    });
    this.drawBoard();
  }

  setGrid(on: boolean): void {
    this.grid = on;
    this.drawBoard();
    this.onState();
  }

  // --- snapshots and history ---

  snapshot(): string {
    return JSON.stringify({ board: this.board.id, drawing: this.drawing.exportJSON(), ai: this.ai.exportJSON() });
  }

  private restore(text: string): void {
    const s = JSON.parse(text) as { board: Board; drawing: string; ai: string };
    this.scope.activate();
    this.setSelection([]);
    this.pen = null;
    this.gesture = null;
    const boardChanged = s.board !== this.board.id;
    this.board = artboard(s.board);
    for (const [layer, json] of [
      [this.drawing, s.drawing],
      [this.ai, s.ai],
    ] as const) {
      layer.removeChildren();
      layer.importJSON(json);
    }
    this.ai.locked = true;
    this.drawing.activate();
    if (boardChanged) this.drawBoard();
  }

  /** Runs an edit after keeping the state before it. */
  private edit(change: () => void, before: string = this.snapshot()): void {
    this.history.record(before);
    this.scope.activate();
    change();
    this.changed();
  }

  private changed(): void {
    this.onChange();
    this.onState();
  }

  undo(): void {
    this.finishPen();
    const back = this.history.undo(this.snapshot());
    if (back === null) return;
    this.restore(back);
    this.changed();
  }

  redo(): void {
    const next = this.history.redo(this.snapshot());
    if (next === null) return;
    this.restore(next);
    this.changed();
  }

  // --- selection ---

  setSelection(items: Item[]): void {
    for (const i of this.selection) i.selected = false;
    this.selection = items.filter((i) => i.isInserted());
    for (const i of this.selection) i.selected = true;
    this.onState();
  }

  /** The member of the drawing layer that holds an item. */
  private topMember(item: Item): Item {
    let i = item;
    while (i.parent && i.parent !== this.drawing) i = i.parent;
    return i;
  }

  private hit(p: paper.Point, options: object): paper.HitResult | null {
    if (!this.drawing.visible) return null;
    return this.drawing.hitTest(p, { fill: true, stroke: true, tolerance: SELECT_TOLERANCE_PX / this.zoom, ...options }) ?? null;
  }

  // --- pointer tools ---

  down(p: Pointer): void {
    this.scope.activate();
    const raw = this.at(p, false);
    switch (this.tool) {
      case 'select': {
        const hit = this.hit(raw, {});
        if (!hit) {
          this.setSelection([]);
          return;
        }
        const member = this.topMember(hit.item);
        if (p.shift) this.setSelection(this.selection.includes(member) ? this.selection : [...this.selection, member]);
        else if (!this.selection.includes(member)) this.setSelection([member]);
        this.gesture = { kind: 'move', from: raw, before: this.snapshot(), moved: false };
        return;
      }
      case 'direct':
        return this.directDown(raw);
      case 'pen':
        return this.penDown(this.at(p, true));
      case 'brush':
        this.gesture = { kind: 'brush', points: [[raw.x, raw.y, p.pressure ?? 0.5]], pen: p.pen === true, item: null, before: this.snapshot() };
        return;
      case 'rect':
      case 'ellipse':
        this.gesture = { kind: 'shape', from: this.at(p, true), item: null, before: this.snapshot() };
        return;
      case 'text':
        return;
    }
  }

  move(p: Pointer): void {
    const g = this.gesture;
    if (!g) return;
    this.scope.activate();
    switch (g.kind) {
      case 'move': {
        const now = this.at(p, false);
        const by = now.subtract(g.from);
        if (by.isZero()) return;
        if (!g.moved) this.history.record(g.before);
        g.moved = true;
        g.from = now;
        for (const i of this.selection) i.position = i.position.add(by);
        return;
      }
      case 'point': {
        const now = this.at(p, false);
        if (!g.moved) this.history.record(g.before);
        g.moved = true;
        if (g.part === 'point') g.segment.point = now;
        else if (g.part === 'in') g.segment.handleIn = now.subtract(g.segment.point);
        else g.segment.handleOut = now.subtract(g.segment.point);
        return;
      }
      case 'shape': {
        const to = this.at(p, true);
        g.item?.remove();
        g.item = null;
        const box = new paper.Rectangle(g.from, to);
        if (box.width === 0 || box.height === 0) return;
        const shape = this.tool === 'ellipse' ? new paper.Path.Ellipse({ rectangle: box, insert: false }) : new paper.Path.Rectangle({ rectangle: box, insert: false });
        this.styleShape(shape);
        this.drawing.addChild(shape);
        g.item = shape;
        return;
      }
      case 'brush': {
        const raw = this.at(p, false);
        g.points.push([raw.x, raw.y, p.pressure ?? 0.5]);
        g.item?.remove();
        g.item = this.brushPath(g.points, g.pen);
        if (g.item) this.drawing.addChild(g.item);
        return;
      }
      case 'pen': {
        const handle = this.at(p, true).subtract(g.segment.point);
        g.segment.handleOut = handle;
        g.segment.handleIn = handle.multiply(-1);
        return;
      }
    }
  }

  up(p: Pointer): void {
    const g = this.gesture;
    if (!g) return;
    this.move(p);
    this.gesture = null;
    if (g.kind === 'move' || g.kind === 'point') {
      if (g.moved) this.changed();
    } else if (g.kind === 'shape') {
      if (!g.item) return;
      this.history.record(g.before);
      this.setSelection([g.item]);
      this.changed();
    } else if (g.kind === 'brush') {
      g.item?.remove();
      if (g.points.length < 3) return;
      const path = this.brushPath(g.points, g.pen);
      if (!path) return;
      path.simplify(0.05);
      this.edit(() => this.drawing.addChild(path), g.before);
      this.setSelection([path]);
    } else if (g.kind === 'pen') {
      this.changed();
    }
  }

  private styleShape(item: paper.Item): void {
    item.strokeColor = new paper.Color(this.style.line);
    item.fillColor = this.style.fill ? new paper.Color(this.style.fill) : null;
    item.strokeWidth = this.style.weight;
  }

  /** The outline of a pressure stroke through the points, filled with the line colour. */
  private brushPath(points: number[][], pen: boolean): paper.Path | null {
    const outline = getStroke(points, { size: Math.max(2, 6 * this.style.weight), thinning: 0.6, smoothing: 0.5, streamline: 0.4, simulatePressure: !pen });
    if (outline.length < 3) return null;
    const path = new paper.Path({ segments: outline.map(([x, y]) => [r3(x!), r3(y!)]), closed: true, insert: false });
    path.fillColor = new paper.Color(this.style.line);
    path.strokeColor = null;
    path.data = { brush: true };
    return path;
  }

  private directDown(p: paper.Point): void {
    const chosen = this.selection.length === 1 && this.selection[0] instanceof paper.Path ? (this.selection[0] as paper.Path) : null;
    const hit = this.hit(p, { segments: true, handles: true, curves: true });
    if (!hit) {
      this.setSelection([]);
      return;
    }
    if (!(hit.item instanceof paper.Path)) {
      this.setSelection([hit.item]);
      return;
    }
    const path = hit.item;
    if (path !== chosen) {
      this.setSelection([path]);
      path.fullySelected = true;
      return;
    }
    const before = this.snapshot();
    if (hit.type === 'segment' || hit.type === 'handle-in' || hit.type === 'handle-out') {
      const part = hit.type === 'segment' ? 'point' : hit.type === 'handle-in' ? 'in' : 'out';
      this.gesture = { kind: 'point', item: path, segment: hit.segment, part, before, moved: false };
    } else if (hit.location) {
      const at = hit.location;
      this.edit(() => {
        at.curve.divideAtTime(at.time);
      }, before);
      path.fullySelected = true;
    }
  }

  private penDown(p: paper.Point): void {
    const path = this.pen;
    if (path && path.segments.length > 2 && path.firstSegment.point.getDistance(p) * this.zoom <= CLOSE_PEN_PX) {
      path.closed = true;
      this.finishPen();
      return;
    }
    if (!path) {
      this.history.record(this.snapshot());
      const fresh = new paper.Path({ insert: false });
      this.styleShape(fresh);
      this.drawing.addChild(fresh);
      this.pen = fresh;
      this.setSelection([fresh]);
    }
    const segment = this.pen!.add(p) as paper.Segment;
    this.gesture = { kind: 'pen', segment, from: p };
  }

  /** Ends the pen path; one of fewer than two points is removed. */
  finishPen(): void {
    const path = this.pen;
    if (!path) return;
    this.pen = null;
    if (path.segments.length < 2) {
      path.remove();
      this.setSelection([]);
    }
    this.changed();
  }

  get drawingPen(): boolean {
    return this.pen !== null;
  }

  // --- text ---

  fontSize(): number {
    return this.board.unit === 'mm' ? 8 : 16;
  }

  /** Where a click of the text tool puts its text. */
  textPoint(p: Pointer): { x: number; y: number } {
    const q = this.at(p, true);
    return { x: q.x, y: q.y };
  }

  /** Keeps a new text, or changes an existing one; empty text removes the item. */
  putText(at: { x: number; y: number }, content: string, existing?: paper.PointText): void {
    if (existing) {
      this.edit(() => {
        if (content) existing.content = content;
        else existing.remove();
      });
      this.setSelection(content ? [existing] : []);
      return;
    }
    if (!content) return;
    const text = new paper.PointText({ point: [at.x, at.y], content, fontFamily: FONT_FAMILY, fontSize: this.fontSize(), fillColor: this.style.line, insert: false });
    this.edit(() => this.drawing.addChild(text));
    this.setSelection([text]);
  }

  selectedText(): paper.PointText | null {
    const one = this.selection.length === 1 ? this.selection[0] : null;
    return one instanceof paper.PointText ? one : null;
  }

  // --- actions on the selection ---

  deleteSelection(): void {
    if (!this.selection.length) return;
    const gone = this.selection;
    this.edit(() => gone.forEach((i) => i.remove()));
    this.setSelection([]);
  }

  nudge(dx: number, dy: number, shift: boolean): void {
    if (!this.selection.length) return;
    const d = nudgeStep(this.board, shift);
    this.edit(() => this.selection.forEach((i) => (i.position = i.position.add(new paper.Point(dx * d, dy * d)))));
  }

  /** A new line or fill colour for the selection; texts and brush strokes take the line colour as their fill. */
  recolour(which: 'line' | 'fill', colour: string | null): void {
    this.style = { ...this.style, [which]: colour };
    if (!this.selection.length) return this.onState();
    this.edit(() => {
      for (const i of this.selection) {
        const filled = i instanceof paper.PointText || i.data?.brush === true;
        if (filled) {
          if (which === 'line' && colour) i.fillColor = new paper.Color(colour);
        } else if (which === 'line') i.strokeColor = colour ? new paper.Color(colour) : null;
        else i.fillColor = colour ? new paper.Color(colour) : null;
      }
    });
  }

  setWeight(weight: number): void {
    this.style = { ...this.style, weight };
    const shapes = this.selection.filter((i) => !(i instanceof paper.PointText) && i.data?.brush !== true);
    if (!shapes.length) return this.onState();
    this.edit(() => shapes.forEach((i) => (i.strokeWidth = weight)));
  }

  /** The chosen paths, in drawing order. */
  chosenPaths(): paper.PathItem[] {
    return this.selection.filter(isPathItem).sort((a, b) => (a.isBelow(b) ? -1 : 1));
  }

  /** Combines two or more chosen paths left to right; the result takes the lowest one's place and is selected. */
  combine(op: Combine): void {
    const paths = this.chosenPaths();
    if (paths.length < 2) return;
    const lowest = paths[0]!;
    let result: paper.PathItem = lowest;
    this.edit(() => {
      for (const next of paths.slice(1)) result = result[op](next, { insert: false });
      result.name = COMBINE_NAMES[op];
      result.insertAbove(lowest);
      paths.forEach((p) => p.remove());
    });
    this.setSelection([result]);
  }

  // --- layers ---

  setLayerHidden(layer: 'drawing' | 'ai', hidden: boolean): void {
    this.edit(() => {
      (layer === 'ai' ? this.ai : this.drawing).visible = !hidden;
    });
  }

  setItemHidden(id: number, hidden: boolean): void {
    const item = this.drawing.children.find((c) => c.id === id);
    if (!item) return;
    this.edit(() => {
      item.visible = !hidden;
    });
  }

  /** Up to forty members of the drawing, newest first. */
  listed(): ListedItem[] {
    return [...this.drawing.children]
      .reverse()
      .slice(0, 40)
      .map((i) => ({ id: i.id, name: i.name ?? '', kind: i.className, hidden: !i.visible, selected: this.selection.includes(i) }));
  }

  get aiCount(): number {
    return this.ai.children.length;
  }

  hasDrawing(): boolean {
    return this.drawing.children.length > 0 || this.ai.children.length > 0;
  }

  /** Whether a text shows in the drawing: the laser program then needs the font. */
  hasVisibleText(): boolean {
    const shown = (i: Item): boolean => i.visible && (!i.parent || i.parent === this.drawing.parent || shown(i.parent));
    return [this.drawing, this.ai].some((l) => l.getItems({ class: paper.PointText }).some((t) => shown(t)));
  }

  // --- SVG ---

  private inner(layer: paper.Layer, lab: boolean): string {
    const parts: string[] = [];
    for (const child of layer.children) {
      if (lab && !child.visible) continue;
      let item = child;
      if (lab && child.getItems({ match: (i: Item) => !i.visible }).length) {
        item = child.clone({ insert: false });
        for (const hidden of item.getItems({ match: (i: Item) => !i.visible })) hidden.remove();
      }
      parts.push(item.exportSVG({ asString: true, precision: 3 }) as string);
    }
    return leanSvg(parts.join(''));
  }

  private svg(lab: boolean): string {
    const layers = [
      { id: 'drawing' as const, name: 'Drawing', layer: this.drawing },
      { id: 'ai' as const, name: 'AI', layer: this.ai },
    ].filter((l) => !lab || l.layer.visible);
    return svgDocument(
      this.board,
      layers.map((l) => ({ id: l.id, name: l.name, hidden: !l.layer.visible, inner: this.inner(l.layer, lab) })),
    );
  }

  /** The drawing as kept in the sheet: hidden layers stay, with display="none". */
  fullSvg(): string {
    return this.svg(false);
  }

  /** The drawing as sent out: hidden layers and items left out. */
  labSvg(): string {
    return this.svg(true);
  }

  /** Opens a kept drawing: the board, then the two layers with their visibility; the history starts empty. */
  load(svg: string, board: Board): void {
    this.scope.activate();
    this.setSelection([]);
    this.board = artboard(board);
    this.drawing.removeChildren();
    this.ai.removeChildren();
    const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
    for (const t of [...doc.getElementsByTagName('text')]) {
      if (t.getAttribute('visibility') === 'hidden') {
        t.removeAttribute('visibility');
        t.setAttribute('display', 'none');
      }
    }
    const imported = this.scope.project.importSVG(doc.documentElement as unknown as SVGElement, { insert: false, expandShapes: true });
    const groups = { drawing: imported.getItem({ name: 'drawing' }), ai: imported.getItem({ name: 'ai' }) };
    if (!groups.drawing && !groups.ai) this.drawing.addChildren(imported.removeChildren().filter((c) => !(c instanceof paper.Shape && c.clipMask)));
    for (const [name, layer] of [
      ['drawing', this.drawing],
      ['ai', this.ai],
    ] as const) {
      const g = groups[name];
      layer.visible = g ? g.visible : true;
      if (g) layer.addChildren(g.removeChildren());
    }
    this.ai.locked = true;
    this.drawing.activate();
    this.history.clear();
    this.drawBoard();
    this.onState();
  }
}

