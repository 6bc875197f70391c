// The shell page's own shortcuts: what a key pressed in the page means, apart from what the screens take themselves.
import type { View } from './kit3';

export type PageKeyAction =
  | { do: 'palette' | 'side' | 'focus' | 'back' | 'forward' | 'chooser' | 'shortcuts' | 'ask' | 'briefs' | 'aside' | 'home' }
  | { do: 'leaveFocus' | 'closePackage' }
  | { do: 'text'; step: 1 | -1 }
  | { do: 'tool'; n: number };

export interface KeyLike {
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export interface PageKeyWhere {
  mac: boolean;
  /** Running in a plain browser rather than the studio window. */
  browser: boolean;
  /** A text field has the focus. */
  typing: boolean;
  signedIn: boolean;
  view: View;
  focusMode: boolean;
  /** A field, dialog, menu or peek is holding Escape. */
  escapeTaken: boolean;
  /** The lesson room has a live pane in front (it takes Alt+Up itself). */
  roomLivePane: boolean;
}

// Alt with a letter gives a composed character on some layouts, so the physical key is read too.
const letter = (e: KeyLike): string => (e.code?.startsWith('Key') ? e.code.slice(3).toLowerCase() : e.key.toLowerCase());

export function pageKeyAction(e: KeyLike, w: PageKeyWhere): PageKeyAction | null {
  const cmd = w.mac ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
  const alt = e.altKey && !e.ctrlKey && !e.metaKey;
  // On macOS Cmd+[ and Cmd+] also work in fields.
  if (w.mac && cmd && !e.altKey && (e.key === '[' || e.key === ']')) return { do: e.key === '[' ? 'back' : 'forward' };
  if (e.key === 'Escape' && !cmd && !e.altKey) {
    if (w.focusMode) return { do: 'leaveFocus' };
    return w.view.kind === 'pkg' && !w.escapeTaken && !w.typing ? { do: 'closePackage' } : null;
  }
  if (w.typing) return null;
  if (e.key === 'F11' && !cmd && !e.altKey) return w.browser ? null : { do: 'focus' };
  if (cmd && !e.altKey) {
    const k = letter(e);
    if (k === 'k') return { do: 'palette' };
    if (k === 'b') return { do: 'side' };
    if (k === 'n' && !w.browser) return w.signedIn ? { do: 'chooser' } : null;
    if (e.key === '/') return { do: 'shortcuts' };
    if (e.key === ';') return { do: 'aside' };
    if (e.key === '=' || e.key === '+') return { do: 'text', step: 1 };
    if (e.key === '-') return { do: 'text', step: -1 };
    if (e.key === '0') return { do: 'home' };
    if (/^[1-9]$/.test(e.key)) return { do: 'tool', n: Number(e.key) };
    return null;
  }
  if (!alt) return null;
  if (!w.mac && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) return { do: e.key === 'ArrowLeft' ? 'back' : 'forward' };
  if (e.key === 'ArrowUp') {
    if (w.view.kind === 'home' || (w.view.kind === 'room' && w.roomLivePane)) return null;
    return { do: 'home' };
  }
  if (e.code === 'Backslash' || e.key === '\\') return { do: 'side' };
  switch (letter(e)) {
    case 'k':
      return { do: 'palette' };
    case 'b':
    case 's':
      return { do: 'side' };
    case 'a':
      return { do: 'ask' };
    case 'j':
      return { do: 'briefs' };
    case 'n':
      return w.browser && w.signedIn ? { do: 'chooser' } : null;
    default:
      return null;
  }
}
