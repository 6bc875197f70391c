// What the drawing screens hand the look and pin-up dialogs, and the error words those screens share.
import { translate } from '../i18n/lang';
import type { ErrorTextOptions } from './apiCore';

/** The looks screens' failures: sign in again, start the project first (the server's `needsProject`), or its words. */
export const LOOKS_ERRORS: ErrorTextOptions = { signedOut: 'look.signedOut', codes: { needsProject: 'look.needsProject' } };

/** Error words of the looks screens: sign in again, start the project first, or the failure's own text. */
export function looksError(e: unknown): string {
  const text = (e instanceof Error ? e.message : String(e)).replace(/^Error: /, '');
  if (String(e) === 'signed-out' || text === 'signed-out' || (e as { kind?: unknown })?.kind === 'signed_out') return translate('look.signedOut');
  if (text.includes('needsProject') || text.includes('Start your project')) return translate('look.needsProject');
  return text.replace(/\s*\(\d{3}\)$/, '');
}

export interface Prepared {
  picture: string;
  sheet: string;
}

export interface Brief {
  id: string;
  title: string;
}

export interface CharrettePin {
  id: string;
  title: string;
  note?: string;
}

