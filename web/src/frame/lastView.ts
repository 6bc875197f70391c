// The last view of each person on this computer, opened again once per page session when they come back Home.
import type { View } from './kit3';

const YOU_PAGES = new Set(['you', 'display', 'studio', 'computer', 'keys', 'consents', 'mydata', 'notices', 'about', 'accounts']);
export const RESTORED_FLAG = 'kelm-view-restored';
export const lastViewKey = (environment: string, user: string) => `kelm-last-view:${environment}:${user}`;

const str = (v: unknown): v is string => typeof v === 'string';

/** The form of a view that is kept, or null when the view is not one to come back to. */
export function restorable(v: View): View | null {
  switch (v.kind) {
    case 'place':
      return str(v.id) ? { kind: 'place', id: v.id } : null;
    case 'library':
      return str(v.item) ? { kind: 'library', item: v.item } : { kind: 'library' };
    case 'course':
      return str(v.slug) ? { kind: 'course', slug: v.slug } : null;
    case 'studio':
      return str(v.page) ? { kind: 'studio', page: v.page } : null;
    case 'aimap':
      return { kind: 'aimap' };
    case 'you':
      return str(v.page) && YOU_PAGES.has(v.page) ? { kind: 'you', page: v.page } : null;
    default:
      return null;
  }
}

export const isHomeView = (v: View) => v.kind === 'home' || (v.kind === 'place' && v.id === 't-today' && v.date === undefined);

/** Keeps the view: Home removes the entry, a view not to come back to leaves it as it was. */
export function saveLastView(storage: Storage | null, key: string, v: View): void {
  try {
    if (v.kind === 'home') storage?.removeItem(key);
    else {
      const r = restorable(v);
      if (r) storage?.setItem(key, JSON.stringify(r));
    }
  } catch {
    // storage failures are ignored
  }
}

/** The stored view, when it is exactly its own restorable form; null otherwise. */
export function storedLastView(storage: Storage | null, key: string): View | null {
  try {
    const raw = storage?.getItem(key);
    if (!raw) return null;
    const v = JSON.parse(raw) as View;
    if (!v || typeof v !== 'object' || Array.isArray(v) || !str(v.kind)) return null;
    const r = restorable(v);
    return r && JSON.stringify(r) === JSON.stringify(v) ? v : null;
  } catch {
    return null;
  }
}

/** Reads and sets the session's flag: true once per page session (also across reloads). */
export function firstRestore(session: Storage | null): boolean {
  try {
    if (!session || session.getItem(RESTORED_FLAG)) return false;
    session.setItem(RESTORED_FLAG, '1');
    return true;
  } catch {
    return false;
  }
}
