// The person's pin-ups as the Live page groups them around the one in focus.
import { translate } from '../i18n/lang';

export interface Pin {
  owner: string;
  course: string;
  id: string;
  title: string;
  at: string;
  brief: { id: string; title: string } | null;
  marks: number;
  talkAt: string;
  wall: boolean;
  wallHidden: boolean;
  held: boolean;
}

export const GROUP_MAX = 8;

/** The pins of "/v1/pins" that are still pinned, newest first. */
export function readPins(reply: unknown): Pin[] {
  const mine = reply && typeof reply === 'object' ? (reply as { mine?: unknown }).mine : null;
  return (Array.isArray(mine) ? mine : [])
    .map((v) => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {}))
    .filter((p) => typeof p.owner === 'string' && typeof p.course === 'string' && (typeof p.id === 'string' || typeof p.id === 'number') && !p.unpinned)
    .map((p) => {
      const b = p.brief && typeof p.brief === 'object' ? (p.brief as { id?: unknown; title?: unknown }) : null;
      return {
        owner: p.owner as string,
        course: p.course as string,
        id: String(p.id),
        title: typeof p.title === 'string' ? p.title : '',
        at: typeof p.at === 'string' ? p.at : '',
        brief: b && b.id !== undefined ? { id: String(b.id), title: typeof b.title === 'string' ? b.title : '' } : null,
        marks: typeof p.marks === 'number' ? p.marks : 0,
        talkAt: typeof p.talkAt === 'string' ? p.talkAt : '',
        wall: p.wall === true,
        wallHidden: p.wallHidden === true,
        held: p.held === true,
      };
    })
    .sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));
}

export interface PinGroup {
  title: string;
  brief: boolean;
  pins: Pin[];
}

/**
 * With a pin of a brief in focus (the course in view first, else the first pin with a brief): the pins of that
 * brief, of its course's other briefs and of other courses, at most eight each; without one, the first eight.
 */
export function focusGroups(pins: Pin[], courseInView?: string): PinGroup[] {
  const ordered = courseInView ? [...pins.filter((p) => p.course === courseInView), ...pins.filter((p) => p.course !== courseInView)] : pins;
  const focus = ordered.find((p) => p.brief);
  if (!focus) return [{ title: translate('lv.pinups'), brief: false, pins: ordered.slice(0, GROUP_MAX) }];
  const same = ordered.filter((p) => p.course === focus.course && p.brief?.id === focus.brief!.id);
  const other = ordered.filter((p) => p.course === focus.course && p.brief?.id !== focus.brief!.id);
  const elsewhere = ordered.filter((p) => p.course !== focus.course);
  return [
    { title: translate('lv.pinupOf', { brief: focus.brief!.title }), brief: true, pins: same.slice(0, GROUP_MAX) },
    { title: translate('lv.otherPins'), brief: false, pins: other.slice(0, GROUP_MAX) },
    { title: translate('lv.otherCourses'), brief: false, pins: elsewhere.slice(0, GROUP_MAX) },
  ].filter((g) => g.pins.length > 0);
}

/** A part of a picture, as fractions of its width and height. */
export interface Crop {
  x: number;
  y: number;
  w: number;
  h: number;
}

type El = { type?: unknown; isDeleted?: unknown; x?: unknown; y?: unknown; width?: unknown; height?: unknown };
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/**
 * Where a markup sheet's marks lie on its picture (the sheet's image element), with a margin of a tenth of the
 * picture each side; null when the sheet has no picture, no marks, or marks only outside it.
 */
export function marksCrop(sheet: string): Crop | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(sheet);
  } catch {
    return null;
  }
  const all = Array.isArray(parsed) ? parsed : parsed && typeof parsed === 'object' ? (parsed as { elements?: unknown }).elements : null;
  const live = (Array.isArray(all) ? (all as El[]) : []).filter((e) => e && e.isDeleted !== true && num(e.x) !== null && num(e.y) !== null);
  const img = live.find((e) => e.type === 'image' && (num(e.width) ?? 0) > 0 && (num(e.height) ?? 0) > 0);
  const marks = live.filter((e) => e !== img && e.type !== 'image');
  if (!img || !marks.length) return null;
  const [ix, iy, iw, ih] = [num(img.x)!, num(img.y)!, num(img.width)!, num(img.height)!];
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const m of marks) {
    const [x, y, w, h] = [num(m.x)!, num(m.y)!, num(m.width) ?? 0, num(m.height) ?? 0];
    x0 = Math.min(x0, x, x + w);
    y0 = Math.min(y0, y, y + h);
    x1 = Math.max(x1, x, x + w);
    y1 = Math.max(y1, y, y + h);
  }
  const clamp = (v: number) => Math.min(1, Math.max(0, v));
  const left = clamp((x0 - ix) / iw - 0.1);
  const top = clamp((y0 - iy) / ih - 0.1);
  const right = clamp((x1 - ix) / iw + 0.1);
  const bottom = clamp((y1 - iy) / ih + 0.1);
  if (right - left <= 0.1 || bottom - top <= 0.1) return null;
  return { x: left, y: top, w: right - left, h: bottom - top };
}

/** The part of a picture (a data URL) as a JPEG data URL; the picture itself when it cannot be drawn. */
export async function cropPicture(url: string, crop: Crop): Promise<string> {
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(img.naturalWidth * crop.w));
    canvas.height = Math.max(1, Math.round(img.naturalHeight * crop.h));
    const g = canvas.getContext('2d');
    if (!g) return url;
    g.drawImage(img, img.naturalWidth * crop.x, img.naturalHeight * crop.y, canvas.width, canvas.height, 0, 0, canvas.width, canvas.height);
    return canvas.toDataURL('image/jpeg', 0.85);
  } catch {
    return url;
  }
}

export interface WallCourse {
  slug: string;
  title: string;
  items: { title: string; by: string }[];
}

/** The courses of a "/v1/pins" answer that have a studio walk (`walks`) or a class wall (`walls`). */
export function readWalls(reply: unknown, which: 'walks' | 'walls'): WallCourse[] {
  const list = reply && typeof reply === 'object' ? (reply as Record<string, unknown>)[which] : null;
  return (Array.isArray(list) ? list : [])
    .map((v) => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {}))
    .filter((c) => typeof c.slug === 'string' && c.slug !== '')
    .map((c) => ({
      slug: c.slug as string,
      title: typeof c.title === 'string' && c.title ? c.title : (c.slug as string),
      items: (Array.isArray(c.items) ? c.items : [])
        .map((i) => (i && typeof i === 'object' ? (i as Record<string, unknown>) : {}))
        .map((i) => ({ title: typeof i.title === 'string' ? i.title : '', by: typeof i.byName === 'string' ? i.byName : typeof i.owner === 'string' ? i.owner : '' })),
    }));
}
