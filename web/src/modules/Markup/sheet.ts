// The marked sheet of a tool as data: the frozen picture at the bottom, sheets of trace over it (an AI's on a sheet
// of its own), which sheet is drawn on, where an AI's marks go, and the order the sheet is kept in.
import { frameBox, stampAuthorship, textElement, type Custom, type SheetElement } from '../../frame/sheet';

export interface TraceLayer {
  id: string;
  author: string;
  /** Unix seconds. */
  made: number;
  hidden?: boolean;
}

export interface AiMark {
  n: number | string;
  note: string;
  /** x0, y0, x1, y1 in thousandths of the picture's width and height. */
  box: [number, number, number, number];
}

export interface AiMarkup {
  author: string;
  marks: AiMark[];
}

export const AI_LAYER = 'ai1';
export const MARK_COLOUR = '#5b3cc4';

export const markKey = (room: string, tool: string) => `${room}--mark-${tool}`;
export const isAiAuthor = (author: string) => author.startsWith('ai:');
const seconds = (ms: number) => Math.floor(ms / 1000);

/** The frozen picture: the first locked image that belongs to no sheet. */
export function findBase(elements: readonly SheetElement[]): SheetElement | undefined {
  return elements.find((e) => e.type === 'image' && e.locked === true && e.customData?.layer === undefined);
}

function isLayer(v: unknown): v is TraceLayer {
  const l = v as TraceLayer;
  return !!l && typeof l === 'object' && typeof l.id === 'string' && typeof l.author === 'string' && typeof l.made === 'number';
}

/** The sheets of trace kept with the picture; a sheet kept without a list has the person's one sheet. */
export function readLayers(base: SheetElement | undefined, user: string, now: number = Date.now()): TraceLayer[] {
  if (!base) return [];
  const kept = base.customData?.layers;
  if (Array.isArray(kept) && kept.every(isLayer)) return kept.map((l) => ({ ...l }));
  const updated = typeof base.updated === 'number' ? seconds(base.updated) : seconds(now);
  return [{ id: 'l1', author: user, made: updated }];
}

/** The sheet being drawn on: the person's last, else the last not by an AI, else the last. */
export function topSheet(layers: readonly TraceLayer[], user: string): TraceLayer | undefined {
  const last = (f: (l: TraceLayer) => boolean) => [...layers].reverse().find(f);
  return last((l) => l.author === user) ?? last((l) => !isAiAuthor(l.author)) ?? layers.at(-1);
}

export const layerOf = (e: SheetElement, top: string): string => (typeof e.customData?.layer === 'string' ? e.customData.layer : top);

/** The frozen picture of a tool at its natural size, linking back to its page. */
export function baseImage(fileId: string, natural: { width: number; height: number }, source: string, layers: TraceLayer[]): SheetElement {
  return { ...frameBox(0, 0, natural.width, natural.height), type: 'image', strokeColor: 'transparent', locked: true, fileId, status: 'saved', scale: [1, 1], link: source || null, customData: { source, layers } };
}

/** The sheets a fresh picture starts with: the person's, and the AI's when its markup came with it. */
export function firstLayers(user: string, ai: AiMarkup | null, now: number = Date.now()): TraceLayer[] {
  const made = seconds(now);
  return [{ id: 'l1', author: user, made }, ...(ai ? [{ id: AI_LAYER, author: ai.author, made }] : [])];
}

const shape = (type: string, x: number, y: number, width: number, height: number, extra: Partial<SheetElement>): SheetElement => ({ ...frameBox(x, y, width, height), type, ...extra });

/** An AI's marks on its own sheet: an ellipse around each box and a numbered label beside it, inside the picture. */
export function aiMarks(markup: AiMarkup, W: number, H: number, now: number = Date.now()): SheetElement[] {
  const customData: Custom = { layer: AI_LAYER, by: markup.author, origin: 'drawn', at: now };
  const out: SheetElement[] = [];
  for (const m of markup.marks) {
    const [x0, y0, x1, y1] = [(m.box[0] * W) / 1000, (m.box[1] * H) / 1000, (m.box[2] * W) / 1000, (m.box[3] * H) / 1000];
    const padX = Math.max(8, 0.12 * (x1 - x0));
    const padY = Math.max(8, 0.12 * (y1 - y0));
    const ellipse = { x: x0 - padX, y: y0 - padY, width: x1 - x0 + 2 * padX, height: y1 - y0 + 2 * padY };
    out.push(
      shape('ellipse', ellipse.x, ellipse.y, ellipse.width, ellipse.height, {
        strokeColor: MARK_COLOUR,
        strokeWidth: Math.max(2, Math.round(W / 400)),
        roughness: 1,
        backgroundColor: 'transparent',
        locked: true,
        customData,
      }),
    );
    const label = `${m.n}. ${m.note.trim()}`.trim();
    const s = Math.max(16, Math.round(W / 55));
    const w = Math.ceil(label.length * s * 0.58) + s;
    const h = Math.round(1.6 * s);
    const right = ellipse.x + ellipse.width + s / 2;
    let x = right + w <= W ? right : ellipse.x - s / 2 - w;
    x = Math.max(0, Math.min(x, W - w));
    const y = Math.max(0, Math.min(ellipse.y + ellipse.height / 2 - h / 2, H - h));
    out.push(shape('rectangle', x, y, w, h, { backgroundColor: '#ffffff', opacity: 85, strokeColor: MARK_COLOUR, strokeWidth: 1, locked: true, customData }));
    out.push({ ...textElement(label, x + s / 2, y + 0.3 * s, s, customData, { stroke: MARK_COLOUR, background: 'transparent' }), locked: true });
  }
  return out;
}

/** A new sheet's id: "l", its number, "-" and the time in base 36. */
export const newSheetId = (count: number, now: number = Date.now()) => `l${count + 1}-${now.toString(36)}`;

/** The tracing paper of a new sheet: a half-clear white sheet over the picture. */
export function paperSheet(layer: string, base: SheetElement | undefined): SheetElement {
  const box = base ? { x: base.x, y: base.y, w: base.width, h: base.height } : { x: 0, y: 0, w: 800, h: 600 };
  return shape('rectangle', box.x, box.y, box.w, box.h, { backgroundColor: '#ffffff', fillStyle: 'solid', strokeColor: 'transparent', opacity: 45, locked: true, customData: { layer, paper: true } });
}

/** Locks what is not on the sheet being drawn on (the picture stays as it is). */
export function lockOthers(elements: readonly SheetElement[], base: SheetElement | undefined, top: string): SheetElement[] {
  return elements.map((e) => (e === base || e.locked || layerOf(e, top) === top ? e : { ...e, locked: true }));
}

/** Locks every element not locked yet, as a new sheet goes over them. */
export function lockAll(elements: readonly SheetElement[], now: number = Date.now()): SheetElement[] {
  return elements.map((e) =>
    e.locked ? e : { ...e, locked: true, version: (typeof e.version === 'number' ? e.version : 0) + 1, versionNonce: Math.floor(Math.random() * 2 ** 31), updated: now },
  );
}

/**
 * The elements as kept: the picture first, then sheet by sheet from the bottom, stamped, with the sheets written into
 * the picture and every element without a sheet given the top one. Null when there is no list of sheets.
 */
export function keptElements(all: readonly SheetElement[], layers: readonly TraceLayer[], user: string, now: number = Date.now()): SheetElement[] | null {
  const top = topSheet(layers, user);
  if (!top) return null;
  const base = findBase(all);
  const rank = (e: SheetElement) => (e === base ? -1 : Math.max(0, layers.findIndex((l) => l.id === layerOf(e, top.id))));
  const ordered = all
    .map((e, i) => ({ e, i, r: rank(e) }))
    .sort((a, b) => a.r - b.r || a.i - b.i)
    .map((x) => x.e);
  return stampAuthorship(ordered, user, now).map((e) => {
    if (base && e.id === base.id) return { ...e, customData: { ...(e.customData ?? {}), layers: layers.map((l) => ({ ...l })) } };
    if (typeof e.customData?.layer === 'string') return e;
    return { ...e, customData: { ...(e.customData ?? {}), layer: top.id } };
  });
}

/** Whether the person drew anything of their own (every kept or frozen element is locked). */
export const hasOwnDrawing = (elements: readonly SheetElement[]) => elements.some((e) => !e.isDeleted && !e.locked);

