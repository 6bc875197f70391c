// Drawing on the activity canvases: the plain pad of sketches, corpse parts and jugaad (straight segments), and the
// kolam board (dots, dashed guides, strokes as curves through their midpoints, repeated by the guides).
import { KOLAM_SIZE, kolamCopies, kolamDots, type Guides, type Point } from './rules';

/** The part of a 2D context these drawings use, so a test can record them. */
export type Ctx = Pick<
  CanvasRenderingContext2D,
  'beginPath' | 'moveTo' | 'lineTo' | 'quadraticCurveTo' | 'stroke' | 'fill' | 'arc' | 'fillRect' | 'setLineDash' | 'drawImage'
> & {
  fillStyle: string | CanvasGradient | CanvasPattern;
  strokeStyle: string | CanvasGradient | CanvasPattern;
  lineWidth: number;
  lineCap: CanvasLineCap;
  lineJoin: CanvasLineJoin;
};

export const PAD_INK = '#1d1b20';

/** A pad's segment: white ground is laid once, then each move of the pointer is a straight piece. */
export function padSegment(ctx: Ctx, from: Point, to: Point): void {
  ctx.strokeStyle = PAD_INK;
  ctx.lineWidth = 3;
  ctx.lineCap = 'round';
  ctx.beginPath();
  ctx.moveTo(from[0], from[1]);
  ctx.lineTo(to[0], to[1]);
  ctx.stroke();
}

export function whiteGround(ctx: Ctx, width: number, height: number): void {
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, width, height);
}

/** A picture fitted and centred on white. */
export function fitPicture(ctx: Ctx, img: CanvasImageSource & { width: number; height: number }, width: number, height: number): void {
  whiteGround(ctx, width, height);
  const scale = Math.min(width / img.width, height / img.height);
  const w = img.width * scale;
  const h = img.height * scale;
  ctx.drawImage(img, (width - w) / 2, (height - h) / 2, w, h);
}

// --- the kolam board ---

export type Ground = 'floor' | 'paper';
export type Ink = 'rice' | 'turmeric' | 'kumkum' | 'leaf';
export const INKS: Record<Ink, { floor: string; paper: string }> = {
  rice: { floor: '#f4efe3', paper: '#1d1b20' },
  turmeric: { floor: '#f2b705', paper: '#b07a00' },
  kumkum: { floor: '#e0483a', paper: '#b3261e' },
  leaf: { floor: '#5fbf6a', paper: '#2e7d32' },
};
const GROUND = {
  floor: { back: '#3b2f2a', dot: '#efe6d2', guide: '#2a9d8f' },
  paper: { back: '#ffffff', dot: '#3b2f2a', guide: '#2a9d8f' },
};

export interface KolamStroke {
  points: Point[];
  ink: Ink;
  /** The guides the stroke was drawn under: it keeps its repeats when they change. */
  guides: Guides;
}

export interface KolamState {
  n: number;
  guides: Guides;
  ground: Ground;
  strokes: KolamStroke[];
}

/** One path as curves through the midpoints of its points. */
export function curveThrough(ctx: Ctx, pts: Point[]): void {
  ctx.beginPath();
  ctx.moveTo(pts[0]![0], pts[0]![1]);
  for (let i = 1; i < pts.length - 1; i++) {
    const [x, y] = pts[i]!;
    const [nx, ny] = pts[i + 1]!;
    ctx.quadraticCurveTo(x, y, (x + nx) / 2, (y + ny) / 2);
  }
  const last = pts.at(-1)!;
  ctx.lineTo(last[0], last[1]);
  ctx.stroke();
}

/** The whole board; the guides only when `guides` is true (the picture leaves them out). */
export function drawKolam(ctx: Ctx, s: KolamState, withGuides: boolean, size = KOLAM_SIZE): void {
  const g = GROUND[s.ground];
  ctx.fillStyle = g.back;
  ctx.fillRect(0, 0, size, size);
  ctx.fillStyle = g.dot;
  for (const [x, y] of kolamDots(s.n, size)) {
    ctx.beginPath();
    ctx.arc(x, y, 3.5, 0, Math.PI * 2);
    ctx.fill();
  }
  if (withGuides && s.guides !== 'none') {
    ctx.strokeStyle = g.guide;
    ctx.lineWidth = 1;
    ctx.setLineDash([8, 8]);
    ctx.beginPath();
    ctx.moveTo(size / 2, 0);
    ctx.lineTo(size / 2, size);
    ctx.stroke();
    if (s.guides !== 'mirror2') {
      ctx.beginPath();
      ctx.moveTo(0, size / 2);
      ctx.lineTo(size, size / 2);
      ctx.stroke();
    }
    ctx.setLineDash([]);
  }
  ctx.lineWidth = 4;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  for (const st of s.strokes) {
    ctx.strokeStyle = INKS[st.ink][s.ground];
    for (const copy of kolamCopies(st.points, st.guides, size)) curveThrough(ctx, copy);
  }
}
