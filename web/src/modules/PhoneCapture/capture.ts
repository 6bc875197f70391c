// Captures from the person's phone: the server calls of a scan and a field kit, the time a scan link has left,
// field items laid out on a sheet under one "Observe" heading, and the names of what is saved when placing fails.
import { api, errorText } from '../../frame/apiCore';
import { currentLocale, translate } from '../../i18n/lang';
import { appendToKeptEasel, measurePicture, placePicture, sheetWritten, textElement, type Picture, type SheetElement, type SheetFile } from '../../frame/sheet';
import { saveEasel } from '../../frame/saves';
import { easelLoad } from '../../frame/core/easel';

export type CaptureKind = 'scan' | 'field';

export interface Capture {
  id: string;
  url: string;
  /** When a scan link ends, in ms. */
  until?: number;
}

export interface ScanPoll {
  picture?: string;
  mime?: string;
}

export interface FieldItem {
  type: 'photo' | 'sketch' | 'voice' | string;
  mime?: string;
  data: string;
  at?: string;
  note?: string;
  secs?: number;
  people?: boolean;
  consent?: { note?: string; at?: string | number; voice?: string; voiceMime?: string } | null;
}

const base = (course: string, kind: CaptureKind) => `/v1/courses/${encodeURIComponent(course)}/${kind}`;

export const captureCalls = {
  open: (course: string, kind: CaptureKind) => api<Capture>(base(course, kind), { method: 'POST', body: {} }),
  poll: <T>(course: string, kind: CaptureKind, id: string) => api<T>(`${base(course, kind)}/${encodeURIComponent(id)}`),
  end: (course: string, kind: CaptureKind, id: string) => api(`${base(course, kind)}/${encodeURIComponent(id)}/end`, { method: 'POST', body: {} }),
};

/** A failure as the dialog shows it, in the page's error line's words. */
export function failureText(e: unknown): string {
  return errorText(e);
}

/** Whole minutes a scan link has left, rounded up; 0 once it has ended. */
export function minutesLeft(until: number, now: number): number {
  const secs = Math.max(0, Math.round((until - now) / 1000));
  return Math.ceil(secs / 60);
}

/** Day, month, hour and minute of a date, in the person's language. */
export function whenText(at: Date): string {
  return at.toLocaleString(currentLocale(), { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
}

const atOf = (v: string | number | undefined, fallback: number): number => {
  const t = typeof v === 'number' ? v : typeof v === 'string' ? Date.parse(v) : NaN;
  return Number.isFinite(t) ? t : fallback;
};

export interface Anchor {
  x: number;
  y: number;
}

export interface Laid {
  elements: SheetElement[];
  files: SheetFile[];
  anchor: Anchor;
}

const minSec = (secs: number) => `${Math.floor(Math.max(0, secs) / 60)}:${String(Math.round(Math.max(0, secs)) % 60).padStart(2, '0')}`;

const VOICE_INK = { stroke: '#8a5a00', background: 'transparent' };

/**
 * One batch of field items laid out at the anchor. With no anchor yet (the first batch since the sheet opened), the
 * anchor goes 240 right of everything drawn, at its top, under a heading "Observe · {when}". `sizes` holds the
 * natural size of each picture item, in order.
 */
export function layFieldBatch(drawn: readonly SheetElement[], items: readonly FieldItem[], sizes: readonly ({ width: number; height: number } | null)[], anchor: Anchor | null, now: number): Laid {
  const elements: SheetElement[] = [];
  const files: SheetFile[] = [];
  let a: Anchor;
  if (anchor) a = { ...anchor };
  else {
    const live = drawn.filter((e) => !e.isDeleted);
    a = live.length ? { x: Math.max(...live.map((e) => e.x + e.width)) + 240, y: Math.min(...live.map((e) => e.y)) } : { x: 0, y: 0 };
    elements.push(textElement(translate('phc.observe', { when: whenText(new Date(now)) }), a.x, a.y, 28, { observe: true }));
    a.y += 60;
  }
  items.forEach((item, i) => {
    const at = atOf(item.at, now);
    const when = whenText(new Date(at));
    if (item.type === 'voice') {
      const label = translate('phc.voice', { t: minSec(item.secs ?? 0), when }) + (item.note ? `\n${item.note}` : '');
      elements.push(textElement(label, a.x, a.y, 18, { voice: { mime: item.mime ?? 'audio/webm', data: item.data, secs: item.secs ?? 0, at }, observe: true }, VOICE_INK));
      a.y += item.note ? 80 : 50;
      return;
    }
    const lines = [translate(item.type === 'sketch' ? 'phc.sketch' : 'phc.photo', { when })];
    if (item.note) lines.push(item.note);
    const people = item.type === 'photo' && !!item.people;
    const consent = people && item.consent ? item.consent : null;
    if (people) lines.push(consent ? translate('phc.consent', { note: consent.note ?? '' }) : translate('phc.blurred'));
    const picture: Picture = { dataURL: `data:${item.mime ?? 'image/jpeg'};base64,${item.data}`, caption: lines.join('\n') };
    const size = sizes[i] ?? { width: 4, height: 3 };
    const placed = placePicture(picture, size, a.x, a.y);
    const image = placed.elements[0]!;
    image.customData = {
      ...image.customData,
      origin: 'picture',
      observe: true,
      ...(people ? { people: true, consent: consent ? { note: consent.note ?? '', at: consent.at ?? null } : null, blurred: !consent } : {}),
    };
    for (const e of placed.elements.slice(1)) e.customData = { ...e.customData, observe: true };
    elements.push(...placed.elements);
    files.push(placed.file);
    a.y += image.height + 40 + 20 * lines.length;
    if (consent?.voice) {
      elements.push(
        textElement(translate('phc.spoken'), a.x, a.y - 20, 16, {
          voice: { mime: consent.voiceMime || 'audio/webm', data: consent.voice, secs: 0, at: atOf(consent.at, now) },
          consentFor: placed.file.id,
          observe: true,
        }, VOICE_INK),
      );
      a.y += 40;
    }
  });
  return { elements, files, anchor: a };
}

/** The sheet a capture lands on. */
export interface SheetTarget {
  /** A picture placed as the Easel places a picture handed to it. */
  placePicture(picture: Picture): Promise<void>;
  /** What is on the sheet now. */
  elements(): Promise<SheetElement[]>;
  add(elements: SheetElement[], files: SheetFile[]): Promise<void>;
}

// The field anchor of each sheet, kept as long as the page holds the sheet.
const anchors = new Map<string, Anchor>();
export const anchorOf = (key: string): Anchor | null => anchors.get(key) ?? null;
export const keepAnchor = (key: string, a: Anchor) => void anchors.set(key, a);
export const forgetAnchor = (key: string) => void anchors.delete(key);

/** The person's stored sheet of a room, changed on disk through the save tracker. */
export function keptSheet(user: string, room: string): SheetTarget {
  const load = async () => {
    const text = await easelLoad(user, room);
    const scene = text ? (JSON.parse(text) as { elements?: SheetElement[]; files?: Record<string, SheetFile>; appState?: Record<string, unknown> }) : {};
    return { type: 'excalidraw', version: 2, source: 'kelm-studio', elements: scene.elements ?? [], appState: scene.appState ?? {}, files: scene.files ?? {} };
  };
  return {
    placePicture: (picture) => appendToKeptEasel(user, room, picture),
    elements: async () => (await load()).elements,
    add: async (elements, files) => {
      const scene = await load();
      scene.elements.push(...elements);
      for (const f of files) scene.files[f.id] = f;
      await saveEasel(user, room, JSON.stringify(scene));
      sheetWritten(user, room, 'added');
    },
  };
}

/** The natural size of a picture; null when the page cannot decode it. */
export const pictureSize = (dataURL: string) => measurePicture(dataURL).catch(() => null);
