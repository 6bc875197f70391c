// The album's thumbnails that need drawing: a pin's picture with its teachers' markup sheet over it (or the sheet
// alone when the pin has no picture), and an Easel save drawn from its scene when the save kept no picture.
import { renderSheetPicture } from '../../frame/sheet';

type El = Record<string, unknown>;
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const isRecord = (v: unknown): v is El => !!v && typeof v === 'object' && !Array.isArray(v);

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** An element's extent on the sheet; lines and strokes reach as far as their points do. */
export function elementBox(e: El): Box {
  const x = num(e.x);
  const y = num(e.y);
  const points = Array.isArray(e.points) ? (e.points as unknown[]).filter(Array.isArray).map((p) => [num((p as unknown[])[0]), num((p as unknown[])[1])]) : [];
  if (points.length) {
    const xs = points.map((p) => x + p[0]!);
    const ys = points.map((p) => y + p[1]!);
    const [x0, y0] = [Math.min(...xs), Math.min(...ys)];
    return { x: x0, y: y0, w: Math.max(...xs) - x0, h: Math.max(...ys) - y0 };
  }
  const [w, h] = [num(e.width), num(e.height)];
  return { x: Math.min(x, x + w), y: Math.min(y, y + h), w: Math.abs(w), h: Math.abs(h) };
}

/** The sheet's picture frame (its image element) and the marks drawn on it; null for a sheet that is not JSON. */
export function sheetMarks(sheet: string): { frame: Box | null; marks: El[] } | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(sheet);
  } catch {
    return null;
  }
  const all = Array.isArray(parsed) ? parsed : isRecord(parsed) ? parsed.elements : null;
  const live = (Array.isArray(all) ? all : []).filter(isRecord).filter((e) => e.isDeleted !== true);
  const image = live.find((e) => e.type === 'image' && num(e.width) > 0 && num(e.height) > 0);
  return { frame: image ? elementBox(image) : null, marks: live.filter((e) => e.type !== 'image') };
}

/** Where the marks' drawing lands on a picture of `size` pixels whose frame on the sheet is `frame`. */
export function overlayPlace(marks: Box, frame: Box, size: { width: number; height: number }): Box {
  const sx = size.width / frame.w;
  const sy = size.height / frame.h;
  return { x: (marks.x - frame.x) * sx, y: (marks.y - frame.y) * sy, w: marks.w * sx, h: marks.h * sy };
}

function union(boxes: Box[]): Box {
  const x0 = Math.min(...boxes.map((b) => b.x));
  const y0 = Math.min(...boxes.map((b) => b.y));
  const x1 = Math.max(...boxes.map((b) => b.x + b.w));
  const y1 = Math.max(...boxes.map((b) => b.y + b.h));
  return { x: x0, y: y0, w: Math.max(1, x1 - x0), h: Math.max(1, y1 - y0) };
}

async function loadImage(url: string): Promise<HTMLImageElement> {
  const img = new Image();
  img.src = url;
  await img.decode();
  return img;
}

/** A pin's thumbnail: the picture with the markup drawn over it, the sheet alone without a picture, else the picture. */
export async function pinThumb(picture: string, sheet: string): Promise<string> {
  if (!sheet) return picture;
  if (!picture) return (await renderSheetPicture(sheet).catch(() => null)) ?? '';
  const parsed = sheetMarks(sheet);
  if (!parsed?.frame || parsed.marks.length === 0) return picture;
  try {
    const { exportToCanvas } = await import('@excalidraw/excalidraw');
    const marks = await exportToCanvas({
      elements: parsed.marks as never,
      appState: { exportBackground: false, viewBackgroundColor: 'transparent' } as never,
      files: {} as never,
      exportPadding: 0,
    });
    const img = await loadImage(picture);
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const g = canvas.getContext('2d');
    if (!g) return picture;
    g.drawImage(img, 0, 0);
    const at = overlayPlace(union(parsed.marks.map(elementBox)), parsed.frame, canvas);
    g.drawImage(marks, at.x, at.y, at.w, at.h);
    return canvas.toDataURL('image/jpeg', 0.85);
  } catch {
    return picture;
  }
}

/** The scene of an Easel save (base64 of its JSON text) drawn as a picture; '' when nothing can be drawn. */
export async function sceneThumb(base64: string): Promise<string> {
  try {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    return (await renderSheetPicture(new TextDecoder().decode(bytes))) ?? '';
  } catch {
    return '';
  }
}
