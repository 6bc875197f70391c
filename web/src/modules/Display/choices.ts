// Which store each display choice goes to: a theme's comfort fields, and the starting points.
import type { Comfort, Theme } from '../../frame/Looks';
import type { Accent, Texture } from '../../boot/lookPrefs';

/** The theme kept on this computer: every theme while signed out, only dim and contrast-dark while signed in. */
export function localTheme(t: Theme, signedIn: boolean): Theme {
  return !signedIn || t === 'dim' || t === 'contrast-dark' ? t : 'system';
}

/** The comfort fields a theme implies for the person's account. */
export function themeComfort(t: Theme): Comfort {
  if (t === 'contrast' || t === 'contrast-dark') return { contrast: 'high', colours: t === 'contrast-dark' ? 'dark' : 'auto' };
  if (t === 'light' || t === 'dark') return { contrast: 'auto', colours: t };
  if (t === 'dim') return { contrast: 'auto', colours: 'dark' };
  return { contrast: 'auto', colours: 'auto' };
}

export interface Start {
  id: string;
  theme: Theme;
  comfort: Comfort;
  looks: { accent: Accent; texture: Texture; shapes: boolean };
}

const c = (size: string, reading: string, motion: string): Comfort => ({ size, reading, motion });

export const STARTS: Start[] = [
  { id: 'standard', theme: 'system', comfort: c('standard', 'standard', 'auto'), looks: { accent: 'ink', texture: 'paper', shapes: false } },
  { id: 'lowvision', theme: 'contrast', comfort: c('larger', 'standard', 'auto'), looks: { accent: 'ink', texture: 'none', shapes: true } },
  { id: 'colour', theme: 'system', comfort: c('standard', 'standard', 'auto'), looks: { accent: 'blue', texture: 'paper', shapes: true } },
  { id: 'calm', theme: 'system', comfort: c('standard', 'easy', 'calm'), looks: { accent: 'ink', texture: 'none', shapes: false } },
  { id: 'reading', theme: 'system', comfort: c('large', 'easy', 'auto'), looks: { accent: 'ink', texture: 'none', shapes: false } },
  { id: 'light', theme: 'dim', comfort: c('standard', 'standard', 'auto'), looks: { accent: 'ink', texture: 'none', shapes: false } },
];

const SCALES: Record<string, number> = { standard: 1, large: 1.12, larger: 1.25, largest: 1.45 };

/** How much larger a text size draws than the standard one (an unknown size as standard). */
export const sizeScale = (size: string): number => SCALES[size] ?? 1;

/** The preview's text size relative to the page's, which already carries the chosen size. */
export const previewScale = (shown: string, chosen: string): number => sizeScale(shown) / sizeScale(chosen);
