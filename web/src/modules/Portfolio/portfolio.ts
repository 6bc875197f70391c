// The portfolio record of a course as the page holds it, what Save sends, the handed takes appended once, and the
// comparison with the last saved record behind "Not saved yet".
import type { HandedTake } from './queue';

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const str = (v: unknown): string => (typeof v === 'string' ? v : '');

export type ItemKind = 'pin' | 'easel' | 'text' | 'picture';
const KINDS = new Set<string>(['pin', 'easel', 'text', 'picture']);
export const ITEM_TITLE_MAX = 160;

export interface FolioItem {
  kind: ItemKind;
  title: string;
  text: string;
  date: string;
  key?: string;
  /** Standard base64 of a JPEG, for an item just added. */
  picture?: string;
  /** The server's id of a kept picture. */
  attachment?: string;
  /** An address to show, given by the server. */
  image?: string;
}

export interface Folio {
  intro: string;
  shared: boolean;
  certificate: boolean;
  url: string;
  cert: { completed?: string } | null;
  items: FolioItem[];
}

export function readFolio(v: unknown): Folio {
  const r = rec(v);
  const cert = r.cert && typeof r.cert === 'object' ? rec(r.cert) : null;
  return {
    intro: str(r.intro),
    shared: r.shared === true,
    certificate: r.certificate === true,
    url: str(r.url),
    cert: cert ? (typeof cert.completed === 'string' ? { completed: cert.completed } : {}) : null,
    items: (Array.isArray(r.items) ? r.items : []).map(rec).map((i) => {
      const item: FolioItem = { kind: (KINDS.has(str(i.kind)) ? i.kind : 'text') as ItemKind, title: str(i.title).slice(0, ITEM_TITLE_MAX), text: str(i.text), date: str(i.date).slice(0, 10) };
      if (typeof i.key === 'string' && i.key) item.key = i.key;
      if (typeof i.attachment === 'string' || typeof i.attachment === 'number') item.attachment = String(i.attachment);
      else if (typeof i.picture === 'string' && i.picture) item.picture = i.picture;
      if (typeof i.image === 'string' && i.image) item.image = i.image;
      return item;
    }),
  };
}

/** What Save (newLink false) and New link (true) send. */
export function folioBody(f: Pick<Folio, 'intro' | 'shared' | 'certificate' | 'items'>, newLink: boolean): Rec {
  return {
    intro: f.intro,
    shared: f.shared,
    certificate: f.certificate,
    newLink,
    items: f.items.map((i) => ({ kind: i.kind, title: i.title, text: i.text, date: i.date, ...(i.attachment !== undefined ? { attachment: i.attachment } : i.picture ? { picture: i.picture } : {}) })),
  };
}

/** The base64 part of a "data:" address. */
export const base64Of = (dataUrl: string): string => dataUrl.slice(dataUrl.indexOf(',') + 1);

/** Appends each handed take whose key is not on the portfolio yet; answers the items and how many were added. */
export function appendHanded(items: readonly FolioItem[], handed: readonly HandedTake[]): { items: FolioItem[]; added: number } {
  const keys = new Set(items.map((i) => i.key).filter(Boolean));
  const out = [...items];
  for (const t of handed) {
    if (keys.has(t.key)) continue;
    keys.add(t.key);
    out.push({ kind: (KINDS.has(t.kind) ? t.kind : 'picture') as ItemKind, title: t.title.slice(0, ITEM_TITLE_MAX), text: '', date: t.date, key: t.key, picture: base64Of(t.picture) });
  }
  return { items: out, added: out.length - items.length };
}

const shape = (f: Pick<Folio, 'intro' | 'shared' | 'certificate' | 'items'>) =>
  JSON.stringify([f.intro, f.shared, f.certificate, f.items.map((i) => [i.kind, i.title, i.text, i.date, i.key ?? ''])]);

/** Whether the page differs from the last saved record: items (kind, title, text, date, key, in order), intro, flags. */
export function unsaved(page: Pick<Folio, 'intro' | 'shared' | 'certificate' | 'items'>, saved: Folio): boolean {
  return shape(page) !== shape(saved);
}

export function moveItem<T>(items: readonly T[], i: number, by: -1 | 1): T[] {
  const j = i + by;
  if (j < 0 || j >= items.length) return [...items];
  const out = [...items];
  [out[i], out[j]] = [out[j]!, out[i]!];
  return out;
}
