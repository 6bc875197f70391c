// The vector drawing as data: the artboards, the sheet text that carries the SVG inside a whiteboard scene (so every
// whiteboard view shows it as one picture), the SVG document's frame, its cleaning, and grid snapping.
import { bytesBase64 } from '../../frame/base64';
import { frameBox } from '../../frame/sheet';
import type { Board } from '../../frame/exports';

export type { Board };

export interface Artboard {
  id: Board;
  width: number;
  height: number;
  unit: 'mm' | 'px';
  grid: number;
  label: string;
}

export const ARTBOARDS: readonly Artboard[] = [
  { id: 'a4', width: 210, height: 297, unit: 'mm', grid: 10, label: 'A4 · 210 × 297 mm' },
  { id: 'a3', width: 297, height: 420, unit: 'mm', grid: 10, label: 'A3 · 297 × 420 mm' },
  { id: 'laser', width: 600, height: 400, unit: 'mm', grid: 10, label: 'Laser sheet · 600 × 400 mm' },
  { id: 'phone', width: 390, height: 844, unit: 'px', grid: 8, label: 'Phone screen · 390 × 844 px' },
];

export const artboard = (id: Board): Artboard => ARTBOARDS.find((b) => b.id === id)!;
export const isBoard = (v: unknown): v is Board => ARTBOARDS.some((b) => b.id === v);
export const snapStep = (b: Artboard) => b.grid / 2;

/** The board's size in screen pixels, as the whiteboard picture of the sheet is sized. */
export function boardPixels(b: Artboard): { width: number; height: number } {
  if (b.unit === 'px') return { width: b.width, height: b.height };
  return { width: Math.round((b.width * 96) / 25.4), height: Math.round((b.height * 96) / 25.4) };
}

/** Rounds to 6 decimals without ever answering −0. */
export const round6 = (v: number) => Math.round(v * 1e6) / 1e6 + 0;

/** A coordinate on the grid's snap step. */
export const snap = (v: number, step: number) => round6(Math.round(v / step) * step);

/** How far an arrow key moves the selection: a fifth of the snap step, ten times that with Shift. */
export const nudgeStep = (b: Artboard, shift: boolean) => round6((snapStep(b) / 5) * (shift ? 10 : 1));

const SVG_NS = 'http://www.w3.org/2000/svg';
export const SVG_PREFIX = 'data:image/svg+xml;base64,';

/** An attribute value with "&", the double quote and "<" escaped. */
export const attr = (v: string) => v.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

export interface LayerContent {
  id: 'drawing' | 'ai';
  name: string;
  hidden: boolean;
  /** The layer's children as SVG markup. */
  inner: string;
}

/** The SVG document of a drawing: the board's real size and one group per layer, drawing first. */
export function svgDocument(b: Artboard, layers: readonly LayerContent[]): string {
  const u = b.unit === 'mm' ? 'mm' : '';
  const groups = layers
    .map((l) => `<g id="${attr(l.id)}" data-layer="${attr(l.name)}"${l.hidden ? ' display="none"' : ''}>${l.inner}</g>`)
    .join('');
  return `<svg xmlns="${SVG_NS}" width="${b.width}${u}" height="${b.height}${u}" viewBox="0 0 ${b.width} ${b.height}" data-board="${attr(b.id)}">${groups}</svg>`;
}

function parseSvg(text: string): Document | null {
  const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
  if (doc.getElementsByTagName('parsererror').length || doc.documentElement.localName !== 'svg') return null;
  return doc;
}

/** Removes what could run or reach outside: scripts, foreign objects, event attributes and links not within the file. */
export function cleanSvg(text: string): string {
  const doc = parseSvg(text);
  if (!doc) return '';
  for (const tag of ['script', 'foreignObject']) for (const e of [...doc.getElementsByTagNameNS('*', tag)]) e.remove();
  for (const e of [doc.documentElement, ...doc.documentElement.getElementsByTagName('*')]) {
    for (const a of [...e.attributes]) {
      const name = a.name.toLowerCase();
      const link = name === 'href' || name === 'xlink:href';
      if (name.startsWith('on') || (link && !a.value.trim().startsWith('#'))) e.removeAttributeNode(a);
    }
  }
  return new XMLSerializer().serializeToString(doc.documentElement);
}

/** The artboard an SVG was drawn on: its data-board, else its size; none when neither names a known board. */
export function boardOfSvg(svg: string): Board | null {
  const doc = parseSvg(svg);
  if (!doc) return null;
  const root = doc.documentElement;
  const named = root.getAttribute('data-board');
  if (isBoard(named)) return named;
  const size = (v: string | null) => {
    const m = /^\s*([0-9]*\.?[0-9]+)\s*(mm|px)?\s*$/.exec(v ?? '');
    return m ? { n: Number(m[1]), unit: m[2] === 'mm' ? 'mm' : 'px' } : null;
  };
  const w = size(root.getAttribute('width'));
  const h = size(root.getAttribute('height'));
  if (!w || !h || w.unit !== h.unit) return null;
  return ARTBOARDS.find((b) => b.unit === w.unit && b.width === w.n && b.height === h.n)?.id ?? null;
}

const utf8Base64 = (text: string) => bytesBase64(new TextEncoder().encode(text));

/** The sheet text of a drawing: a whiteboard scene with the SVG as its one locked picture, and the SVG itself. */
export function vectorScene(board: Board, svg: string, now: number = Date.now()): string {
  const size = boardPixels(artboard(board));
  return JSON.stringify({
    type: 'excalidraw',
    version: 2,
    source: 'kelm-studio-vector',
    elements: [
      {
        ...frameBox(0, 0, size.width, size.height),
        id: 'vector-artboard',
        type: 'image',
        seed: 1,
        version: 1,
        versionNonce: 1,
        updated: now,
        locked: true,
        status: 'saved',
        fileId: 'vector-svg',
        scale: [1, 1],
        customData: { origin: 'vector' },
      },
    ],
    appState: { viewBackgroundColor: '#ffffff' },
    files: { 'vector-svg': { id: 'vector-svg', mimeType: 'image/svg+xml', dataURL: SVG_PREFIX + utf8Base64(svg), created: now } },
    vector: { v: 1, board, svg },
  });
}

function fromBase64(data: string): string | null {
  try {
    const bin = atob(data);
    return new TextDecoder('utf-8', { fatal: true }).decode(Uint8Array.from(bin, (c) => c.charCodeAt(0)));
  } catch {
    return null;
  }
}

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** Reads a stored vector sheet: null without text or JSON; else the board and the cleaned SVG (null SVG when none). */
export function readVectorScene(text: string | null | undefined): { board: Board; svg: string | null } | null {
  if (!text) return null;
  let o: unknown;
  try {
    o = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(o)) return { board: 'a4', svg: null };
  const vector = isRecord(o.vector) ? o.vector : {};
  let svg: string | null = typeof vector.svg === 'string' && vector.svg ? vector.svg : null;
  if (svg === null && isRecord(o.files) && isRecord(o.files['vector-svg'])) {
    const url = o.files['vector-svg'].dataURL;
    if (typeof url === 'string' && url.startsWith(SVG_PREFIX)) svg = fromBase64(url.slice(SVG_PREFIX.length));
  }
  const clean = svg === null ? null : cleanSvg(svg) || null;
  const board = isBoard(vector.board) ? vector.board : ((clean ? boardOfSvg(clean) : null) ?? 'a4');
  return { board, svg: clean };
}
