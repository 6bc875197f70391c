// The studio's display functions: theme, the comfort record and the scale of drawing surfaces.
import './Looks.css';
import { applyLooks } from '../boot/lookPrefs';
import { setColorScheme } from './core/studio';
import { api } from './apiCore';

export const THEMES = ['system', 'light', 'dark', 'dim', 'contrast', 'contrast-dark'] as const;
export type Theme = (typeof THEMES)[number];

export interface Comfort {
  size?: string;
  reading?: string;
  motion?: string;
  contrast?: string;
  colours?: string;
  [field: string]: unknown;
}

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function storedTheme(): Theme {
  const v = read('kelm-theme');
  return (THEMES as readonly string[]).includes(v ?? '') ? (v as Theme) : 'system';
}

export function storedComfort(): Comfort | null {
  try {
    const v: unknown = JSON.parse(read('kelm-comfort') ?? 'null');
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Comfort) : null;
  } catch {
    return null;
  }
}

export function comfortTheme(c: Comfort | null = storedComfort()): string | null {
  if (!c) return null;
  if (c.contrast === 'high') return c.colours === 'dark' || c.colours === 'dim' ? 'contrast-dark' : 'contrast';
  if (c.colours === 'light' || c.colours === 'dark' || c.colours === 'dim') return c.colours;
  return null;
}

function prefersDark(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
}

export function applyTheme(theme: Theme = storedTheme()): void {
  const root = document.documentElement;
  const t = theme === 'system' ? comfortTheme(storedComfort()) : theme;
  const dataTheme = t === 'dim' || t === 'contrast-dark' ? 'dark' : t === 'light' || t === 'dark' || t === 'contrast' ? t : null;
  if (dataTheme) root.setAttribute('data-theme', dataTheme);
  else root.removeAttribute('data-theme');
  const tone =
    t === 'dim' ? 'dim' : t === 'contrast-dark' ? 'hcd' : t === 'contrast' ? 'hcl' : t === 'light' ? 'light' : t === 'dark' || (!t && prefersDark()) ? 'dark' : 'light';
  root.setAttribute('data-tone', tone);
  applyLooks();
  const scheme = t === 'contrast' ? 'light' : dataTheme === 'light' || dataTheme === 'dark' ? dataTheme : 'auto';
  setColorScheme(scheme).catch(() => { /* tool views keep their scheme until the next change; the page itself has changed */ });
}

export function applyComfort(c: Comfort | null): void {
  const root = document.documentElement;
  const words: string[] = [];
  if (c?.size === 'large' || c?.size === 'larger' || c?.size === 'largest') words.push(c.size);
  if (c?.reading === 'easy') words.push('easy');
  if (c?.motion === 'calm') words.push('calm');
  if (words.length) root.setAttribute('data-access', words.join(' '));
  else root.removeAttribute('data-access');
  window.dispatchEvent(new Event('kelm-comfort'));
}

export function storeComfort(c: Comfort | null): void {
  try {
    if (c) localStorage.setItem('kelm-comfort', JSON.stringify(c));
    else localStorage.removeItem('kelm-comfort');
  } catch {
    // storage failures are ignored
  }
  applyComfort(c);
}

export async function saveComfort(change: Comfort): Promise<Comfort> {
  const merged = { ...(storedComfort() ?? {}), ...change };
  storeComfort(merged);
  const answer = await api<{ saved?: unknown }>('/v1/comfort', { method: 'POST', body: { settings: merged } });
  // What the server kept is what holds; an answer that names nothing kept leaves the person with no settings.
  const saved = answer && typeof answer.saved === 'object' && answer.saved && !Array.isArray(answer.saved) ? (answer.saved as Comfort) : {};
  storeComfort(saved);
  return saved;
}

/** The zoom the page's access attribute asks for. */
export function comfortZoom(): number {
  const words = (typeof document === 'undefined' ? null : document.documentElement.getAttribute('data-access'))?.split(' ') ?? [];
  return words.includes('largest') ? 1.45 : words.includes('larger') ? 1.25 : words.includes('large') ? 1.12 : 1;
}

export function drawingScale(): number {
  const size = storedComfort()?.size;
  return size === 'largest' ? 1.45 : size === 'larger' ? 1.25 : size === 'large' ? 1.12 : 1;
}

export const TEXT_SIZES = ['standard', 'large', 'larger', 'largest'] as const;
