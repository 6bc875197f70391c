// The sheet as the whiteboard library keeps it, read and changed as plain data: opening a stored text, placing
// pictures and voice notes, stamping authorship and the layers summary of the side panel. Nothing here draws.

export type Custom = Record<string, unknown>;

/** A whiteboard element as far as the Easel reads it; the library fills the rest when the scene is restored. */
export interface SheetElement {
  id: string;
  type: string;
  x: number;
  y: number;
  width: number;
  height: number;
  isDeleted?: boolean;
  locked?: boolean;
  link?: string | null;
  text?: string;
  fileId?: string | null;
  customData?: Custom;
  [more: string]: unknown;
}

export interface SheetFile {
  id: string;
  mimeType: string;
  dataURL: string;
  created: number;
}

export interface Scene {
  type: 'excalidraw';
  version: 2;
  source: string;
  elements: SheetElement[];
  appState: Record<string, unknown>;
  files: Record<string, SheetFile>;
}

/** A picture handed to the Easel: a clip of the page in front, a marked-up snapshot or a reel frame. */
export interface Picture {
  dataURL: string;
  source?: string | null;
  caption?: string | null;
}

export const EMPTY_SCENE_TEXT = '{"type":"excalidraw","version":2,"source":"kelm-studio","elements":[],"appState":{},"files":{}}';

export function emptyScene(): Scene {
  return { type: 'excalidraw', version: 2, source: 'kelm-studio', elements: [], appState: {}, files: {} };
}

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** Reads a stored sheet; throws the parser's error for text that is not JSON. */
export function parseScene(text: string): Scene {
  const v: unknown = JSON.parse(text);
  const o = isRecord(v) ? v : {};
  const elements = Array.isArray(o.elements) ? (o.elements.filter(isRecord) as SheetElement[]) : [];
  return {
    type: 'excalidraw',
    version: 2,
    source: typeof o.source === 'string' ? o.source : 'kelm-studio',
    elements,
    appState: isRecord(o.appState) ? o.appState : {},
    files: isRecord(o.files) ? (o.files as Record<string, SheetFile>) : {},
  };
}

/** A clipped picture links back to its page: images with a source but no link get it as their link. */
export function linkClips(elements: SheetElement[]): SheetElement[] {
  return elements.map((e) => {
    const source = e.customData?.source;
    if (e.type === 'image' && !e.link && typeof source === 'string' && source) return { ...e, link: source };
    return e;
  });
}

let counter = 0;
/** A fresh id for an element or a file. */
export function newId(): string {
  counter = (counter + 1) % 1_000_000;
  const random = Math.random().toString(36).slice(2, 10);
  return `k${Date.now().toString(36)}${counter.toString(36)}${random}`;
}

function base(type: string, x: number, y: number, width: number, height: number, customData: Custom): SheetElement {
  return {
    id: newId(),
    type,
    x,
    y,
    width,
    height,
    angle: 0,
    strokeColor: '#1e1e1e',
    backgroundColor: 'transparent',
    fillStyle: 'solid',
    strokeWidth: 1,
    strokeStyle: 'solid',
    roughness: 0,
    opacity: 100,
    groupIds: [],
    frameId: null,
    roundness: null,
    seed: Math.floor(Math.random() * 2 ** 31),
    version: 1,
    versionNonce: Math.floor(Math.random() * 2 ** 31),
    isDeleted: false,
    boundElements: null,
    updated: Date.now(),
    link: null,
    locked: false,
    customData,
  };
}

/** An invisible rectangle (transparent stroke and fill) covering a box, so pictures of two scenes share one frame. */
export function frameBox(x: number, y: number, width: number, height: number): SheetElement {
  return { ...base('rectangle', x, y, width, height, {}), strokeColor: 'transparent' };
}

/** Text as the library stores it; its measured size is only an estimate, the library fixes it when it draws. */
export function textElement(text: string, x: number, y: number, fontSize: number, customData: Custom, colours?: { stroke: string; background: string }): SheetElement {
  const lines = text.split('\n');
  const width = Math.max(...lines.map((l) => l.length)) * fontSize * 0.6;
  const height = lines.length * fontSize * 1.25;
  const e = base('text', x, y, width, height, customData);
  if (colours) {
    e.strokeColor = colours.stroke;
    e.backgroundColor = colours.background;
  }
  return {
    ...e,
    text,
    originalText: text,
    fontSize,
    fontFamily: 5,
    textAlign: 'left',
    verticalAlign: 'top',
    containerId: null,
    autoResize: true,
    lineHeight: 1.25,
  };
}

export const PICTURE_WIDTH = 360;

export interface Placed {
  elements: SheetElement[];
  file: SheetFile;
}

/** The picture's mime type as the sheet's file keeps it. */
export function pictureMime(dataURL: string): string {
  return dataURL.startsWith('data:image/png') ? 'image/png' : 'image/jpeg';
}

/**
 * A picture of `natural` size placed with its top-left corner at (x, y), 360 wide, with its caption 8 below.
 * The picture keeps where it came from, and links back to it.
 */
export function placePicture(picture: Picture, natural: { width: number; height: number }, x: number, y: number): Placed {
  const height = Math.round((natural.height * PICTURE_WIDTH) / Math.max(1, natural.width));
  const fileId = newId();
  const source = picture.source ?? null;
  const caption = picture.caption ?? null;
  const image: SheetElement = { ...base('image', x, y, PICTURE_WIDTH, height, { source, caption, origin: 'clip' }), fileId, status: 'saved', scale: [1, 1] };
  if (source) image.link = source;
  const elements = [image];
  if (caption) elements.push(textElement(caption, x, y + height + 8, 14, { origin: 'clip' }));
  return { elements, file: { id: fileId, mimeType: pictureMime(picture.dataURL), dataURL: picture.dataURL, created: Date.now() } };
}

/** The spot for something placed over the view: its top-left corner `left` left of and `up` above the centre. */
export function besideCentre(view: { scrollX: number; scrollY: number; width: number; height: number; zoom: number }, left: number, up: number): { x: number; y: number } {
  const cx = view.width / 2 / view.zoom - view.scrollX;
  const cy = view.height / 2 / view.zoom - view.scrollY;
  return { x: cx - left, y: cy - up };
}

/** The greatest bottom edge of what is drawn (0 on an empty sheet). */
export function bottomEdge(elements: SheetElement[]): number {
  let bottom = 0;
  for (const e of elements) if (!e.isDeleted) bottom = Math.max(bottom, e.y + e.height);
  return bottom;
}

/** Where each reel picture goes: rows of four, 400 apart, each row under the tallest of the row before plus 80. */
export function reelLayout(heights: number[], top: number): { x: number; y: number }[] {
  const spots: { x: number; y: number }[] = [];
  let rowY = top;
  let rowTallest = 0;
  heights.forEach((h, i) => {
    if (i > 0 && i % 4 === 0) {
      rowY += rowTallest + 80;
      rowTallest = 0;
    }
    spots.push({ x: (i % 4) * 400, y: rowY });
    rowTallest = Math.max(rowTallest, h);
  });
  return spots;
}

/** The height on the sheet of a picture placed 360 wide, caption included. */
export const placedHeight = (natural: { width: number; height: number }) => Math.round((natural.height * PICTURE_WIDTH) / Math.max(1, natural.width));

// --- authorship ---

function isClipCaption(e: SheetElement, captions: Set<string>): boolean {
  return e.type === 'text' && typeof e.text === 'string' && captions.has(e.text);
}

/** Gives every element without an author its author, how it came and when; the others stay as they are. */
export function stampAuthorship(elements: SheetElement[], user: string, now: number = Date.now()): SheetElement[] {
  const captions = new Set<string>();
  for (const e of elements) {
    const c = e.customData?.caption;
    if (e.type === 'image' && typeof c === 'string' && c) captions.add(c);
  }
  return elements.map((e) => {
    const data = e.customData ?? {};
    if (data.by !== undefined) return e;
    let origin: string;
    if (typeof data.origin === 'string') origin = data.origin;
    else if (data.paper) origin = 'paper';
    else if (isClipCaption(e, captions)) origin = 'clip';
    else if (e.type === 'image') origin = data.source !== undefined || data.caption !== undefined || data.layers !== undefined ? 'clip' : 'picture';
    else origin = 'drawn';
    return { ...e, customData: { ...data, by: user, origin, at: now } };
  });
}

// --- what the side panel says ---

export interface Layers {
  clip: string | null;
  observe: boolean;
  voice: boolean;
  drawing: boolean;
}

export function layersOf(elements: SheetElement[]): Layers {
  const out: Layers = { clip: null, observe: false, voice: false, drawing: false };
  for (const e of elements) {
    if (e.isDeleted) continue;
    const d = e.customData ?? {};
    if (d.observe) out.observe = true;
    else if (d.origin === 'clip' && e.type === 'image') {
      const caption = typeof d.caption === 'string' ? d.caption : '';
      if (out.clip === null || caption) out.clip = caption;
    } else if (d.voice) out.voice = true;
    else out.drawing = true;
  }
  return out;
}

/** The scene as the store keeps it. */
export function sceneText(elements: readonly SheetElement[], appState: Record<string, unknown>, files: Record<string, SheetFile>): string {
  const scene: Scene = { type: 'excalidraw', version: 2, source: 'kelm-studio', elements: [...elements], appState, files };
  return JSON.stringify(scene);
}

/** Stamps as `stampAuthorship` does, but an element keeps the stamp it first got while the sheet stays open. */
export function stampKept(elements: readonly SheetElement[], user: string, kept: Map<string, Custom>, now: number = Date.now()): SheetElement[] {
  const fresh = stampAuthorship(
    elements.map((e) => (kept.has(e.id) && e.customData?.by === undefined ? { ...e, customData: { ...(e.customData ?? {}), ...kept.get(e.id)! } } : e)),
    user,
    now,
  );
  fresh.forEach((e, i) => {
    if (elements[i]!.customData?.by === undefined && !kept.has(e.id)) {
      const d = e.customData!;
      kept.set(e.id, { by: d.by, origin: d.origin, at: d.at });
    }
  });
  return fresh;
}
