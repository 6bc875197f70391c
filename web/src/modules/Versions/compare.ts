// Comparing two versions of a picture: what changed between two whiteboard scenes, the change picture worked out pixel
// by pixel, and the names the versions screen shows.

export interface SceneElement {
  id: string;
  version?: number;
  isDeleted?: boolean;
  x?: number;
  y?: number;
  width?: number;
  height?: number;
  points?: [number, number][];
  [k: string]: unknown;
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

const live = (els: SceneElement[]) => els.filter((e) => e && typeof e.id === 'string' && !e.isDeleted);

/** Shapes added (in B only), removed (in A only) and changed (in both with another version number). */
export function sceneChanges(a: SceneElement[], b: SceneElement[]): { added: number; removed: number; changed: number } {
  const A = new Map(live(a).map((e) => [e.id, e]));
  const B = new Map(live(b).map((e) => [e.id, e]));
  let added = 0;
  let removed = 0;
  let changed = 0;
  for (const [id, e] of B) {
    const was = A.get(id);
    if (!was) added++;
    else if (was.version !== e.version) changed++;
  }
  for (const id of A.keys()) if (!B.has(id)) removed++;
  return { added, removed, changed };
}

function extent(e: SceneElement): Box | null {
  const x = Number(e.x);
  const y = Number(e.y);
  if (!Number.isFinite(x) || !Number.isFinite(y)) return null;
  if (Array.isArray(e.points) && e.points.length) {
    const xs = e.points.map((p) => x + p[0]);
    const ys = e.points.map((p) => y + p[1]);
    const x0 = Math.min(...xs);
    const y0 = Math.min(...ys);
    return { x: x0, y: y0, width: Math.max(...xs) - x0, height: Math.max(...ys) - y0 };
  }
  const w = Number(e.width) || 0;
  const h = Number(e.height) || 0;
  // a negative size draws to the left or upwards
  return { x: Math.min(x, x + w), y: Math.min(y, y + h), width: Math.abs(w), height: Math.abs(h) };
}

/** The box round every live element of both scenes, so both pictures share one frame. */
export function commonFrame(a: SceneElement[], b: SceneElement[]): Box {
  const boxes = [...live(a), ...live(b)].map(extent).filter((x): x is Box => x !== null);
  if (!boxes.length) return { x: 0, y: 0, width: 100, height: 100 };
  const x0 = Math.min(...boxes.map((q) => q.x));
  const y0 = Math.min(...boxes.map((q) => q.y));
  const x1 = Math.max(...boxes.map((q) => q.x + q.width));
  const y1 = Math.max(...boxes.map((q) => q.y + q.height));
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}

const luminance = (r: number, g: number, b: number) => 0.299 * r + 0.587 * g + 0.114 * b;

/**
 * The change picture of two equal-sized RGBA images (both already drawn on white): green where something is new,
 * red where something is gone, pink where only the colour changed, the rest of After faded to grey.
 */
export function changePicture(before: Uint8ClampedArray, after: Uint8ClampedArray): { pixels: Uint8ClampedArray; share: number } {
  const out = new Uint8ClampedArray(after.length);
  let changed = 0;
  const total = after.length / 4;
  // plain locals, no arrays per pixel: a 2400-pixel-wide picture has millions of them
  for (let i = 0; i < after.length; i += 4) {
    const r1 = after[i]!;
    const g1 = after[i + 1]!;
    const b1 = after[i + 2]!;
    const r0 = before[i]!;
    const g0 = before[i + 1]!;
    const b0 = before[i + 2]!;
    const la = luminance(r1, g1, b1);
    if (Math.abs(r1 - r0) + Math.abs(g1 - g0) + Math.abs(b1 - b0) > 60) {
      changed++;
      const lb = luminance(r0, g0, b0);
      if (la < lb - 24) {
        out[i] = 0;
        out[i + 1] = 150;
        out[i + 2] = 90;
      } else if (la > lb + 24) {
        out[i] = 220;
        out[i + 1] = 40;
        out[i + 2] = 60;
      } else {
        out[i] = 229;
        out[i + 1] = 0;
        out[i + 2] = 126;
      }
    } else {
      const grey = 255 - (255 - la) * 0.3;
      out[i] = out[i + 1] = out[i + 2] = grey;
    }
    out[i + 3] = 255;
  }
  return { pixels: out, share: total ? (changed / total) * 100 : 0 };
}

/** The share of the picture that changed, as the screen writes it: "<1", one decimal below 10, else whole. */
export function shareText(pct: number): string {
  if (pct < 1) return '<1';
  if (pct < 10) return pct.toFixed(1);
  return String(Math.round(pct));
}

/** The change canvas: After's width at most 2400 pixels (never scaled up), rounded, at least 1 × 1. */
export function changeCanvas(afterW: number, afterH: number): { width: number; height: number; beforeScale: (w: number, h: number) => number } {
  const k = afterW > 2400 ? 2400 / afterW : 1;
  const width = Math.max(1, Math.round(afterW * k));
  const height = Math.max(1, Math.round(afterH * k));
  return { width, height, beforeScale: (w, h) => Math.min(width / w, height / h) };
}

/** A picture's name on the versions screen, and the folder shown under it. */
export function pictureName(path: string, toolName: (id: string) => string | undefined): { name: { key: string; tool?: string } | string; folder: string } {
  const slash = path.lastIndexOf('/');
  const folder = slash > 0 ? path.slice(0, slash) : '/';
  if (path === 'sketchbook/easel.excalidraw') return { name: { key: 'reel.easel' }, folder };
  const m = /^sketchbook\/marked-([a-z]+)\.excalidraw$/.exec(path);
  if (m) return { name: { key: 'reel.marked', tool: toolName(m[1]!) ?? m[1]![0]!.toUpperCase() + m[1]!.slice(1) }, folder };
  return { name: path.slice(slash + 1), folder };
}

/** The versions each picker offers: Before only older than After, After only newer than Before. */
export function pickable<T extends { at: number }>(versions: T[], before: T | null, after: T | null): { before: T[]; after: T[] } {
  return {
    before: versions.filter((v) => !after || v.at < after.at),
    after: versions.filter((v) => !before || v.at > before.at),
  };
}
