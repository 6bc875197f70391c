// The looks applied to the root element before the first paint, from this computer's storage.
export const ACCENTS = ['ink', 'blue'] as const;
export const TEXTURES = ['paper', 'dots', 'grid', 'none'] as const;
export const SEES = ['normal', 'prot', 'deut', 'trit', 'mono'] as const;
export type Accent = (typeof ACCENTS)[number];
export type Texture = (typeof TEXTURES)[number];
export type See = (typeof SEES)[number];

let see: See = 'normal';

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}
function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // storage failures are ignored
  }
}

export function currentAccent(): Accent {
  const v = read('kelm-accent');
  if (v === 'blue' || v === 'indigo' || v === 'teal' || v === 'petrol') return 'blue';
  return 'ink';
}
export function currentTexture(): Texture {
  const v = read('kelm-texture');
  return (TEXTURES as readonly string[]).includes(v ?? '') ? (v as Texture) : 'paper';
}
export function shapesOn(): boolean {
  return read('kelm-shapes') === 'on';
}
export function currentSee(): See {
  return see;
}

export function applyLooks(): void {
  const root = document.documentElement;
  root.setAttribute('data-accent', currentAccent());
  root.setAttribute('data-texture', currentTexture());
  root.classList.toggle('shapes', shapesOn());
  if (see === 'normal') root.removeAttribute('data-see');
  else root.setAttribute('data-see', see);
}

export function setLooks(change: { accent?: Accent; texture?: Texture; shapes?: boolean; see?: See }): void {
  if (change.accent !== undefined) write('kelm-accent', change.accent);
  if (change.texture !== undefined) write('kelm-texture', change.texture);
  if (change.shapes !== undefined) write('kelm-shapes', change.shapes ? 'on' : 'off');
  if (change.see !== undefined && (SEES as readonly string[]).includes(change.see)) see = change.see;
  applyLooks();
}

export function accentColour(accent: Accent = currentAccent()): string {
  const tone = document.documentElement.getAttribute('data-tone');
  const dark = tone === 'dark' || tone === 'dim' || tone === 'hcd';
  if (accent === 'blue') return dark ? '#69b2fc' : '#0e60a4';
  return dark ? '#ececec' : '#1d1f24';
}
