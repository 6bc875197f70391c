// Panels carried out into windows of their own and back: the window keys, the core's panel-window commands and the
// answer to a window that closed.
import { useEffect } from 'react';
import { adapter, listen } from '../../platform';
import { translate } from '../../i18n/lang';
import { errorText } from '../apiCore';
import { navStore } from '../kit3';
import { installPanelKeys, panels, type Panels } from './panelStore';
import { isPanelKind, panelSlot, type PanelKind } from './panelModel';
import { panelWindowClose, panelWindowFocus, panelWindowOpen } from '../core/panelWindows';

export type PanelTarget = { t: 'page'; url: string } | { t: 'sealed'; id: string; url: string } | { t: 'app'; query: Record<string, string> };

export interface PanelWindowRequest {
  kind: PanelKind;
  scope?: string | null;
  win?: string | null;
  title: string;
  target: PanelTarget;
}

const KIND_KEYS: Partial<Record<PanelKind, string>> = { aside: 'p3b.k.aside', walk: 'r2b.k.walk' };

/** The display name of a panel kind. */
export function panelKindLabel(kind: string): string {
  if (!isPanelKind(kind)) return kind;
  return translate(KIND_KEYS[kind] ?? `fr.k.${kind}`);
}

function fnv1a(text: string): string {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h.toString(16).padStart(8, '0');
}

/** A window id made of the given parts that the core takes as the id of a panel key. */
export function panelScopeId(...parts: unknown[]): string {
  const joined = parts
    .filter((p) => p !== undefined && p !== null && String(p) !== '')
    .map(String)
    .join('-');
  const id =
    joined
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, '-')
      .replace(/^-+|-+$/g, '') || 'x';
  if (id.length <= 40) return id;
  return `${id.slice(0, 31).replace(/-+$/, '')}-${fnv1a(joined)}`;
}

// The page's registry: which window now holds a slot, and what each window key stands for.
export function createRegistry() {
  const slotToKey = new Map<string, string>();
  const keyToPanel = new Map<string, { kind: string; scope?: string }>();
  return {
    record(kind: PanelKind, scope: string | null | undefined, key: string): void {
      slotToKey.set(panelSlot(kind, scope), key);
      keyToPanel.set(key, scope ? { kind, scope } : { kind });
    },
    keyOf: (slot: string) => slotToKey.get(slot),
    /** A window went: the panel it held, unless a newer window has taken the panel's slot since. */
    closed(key: string): { kind: string; scope?: string } | null {
      const panel = keyToPanel.get(key);
      if (!panel) {
        const at = key.indexOf(':');
        return at < 0 ? { kind: key } : { kind: key.slice(0, at), scope: key.slice(at + 1) };
      }
      keyToPanel.delete(key);
      const slot = panelSlot(panel.kind as PanelKind, panel.scope);
      if (slotToKey.get(slot) !== key) return null;
      slotToKey.delete(slot);
      return panel;
    },
  };
}

export const panelWindowRegistry = createRegistry();

const inDesktopShell = () => (adapter.kind as string) === 'desktop';

export function panelWindowKey(req: Pick<PanelWindowRequest, 'kind' | 'scope' | 'win'>): string {
  const id = req.win || req.scope;
  return id ? `${req.kind}:${id}` : req.kind;
}

/**
 * Asks the core for a window of the panel's own. A refusal leaves the panel where it was and is said on the page's
 * error line, so that the person knows why nothing opened.
 */
export async function openPanelWindow(req: PanelWindowRequest, p: Panels = panels, registry = panelWindowRegistry): Promise<boolean> {
  if (!inDesktopShell()) return false;
  const key = panelWindowKey(req);
  const slot = panelSlot(req.kind, req.scope);
  registry.record(req.kind, req.scope, key);
  try {
    await panelWindowOpen(key, req.title, req.target);
  } catch (e) {
    p.markWindow(slot, false);
    navStore.set({ error: translate('fr.windowFailed', { name: req.title || panelKindLabel(req.kind), e: errorText(e) }) });
    return false;
  }
  // A window replaced under the same key announced its closing while this one opened: the key is recorded again.
  registry.record(req.kind, req.scope, key);
  p.markWindow(slot, true);
  return true;
}

function keyFor(kind: PanelKind, scope: string | null | undefined, registry: ReturnType<typeof createRegistry>): string {
  const slot = panelSlot(kind, scope);
  return registry.keyOf(slot) ?? slot;
}

export function closePanelWindow(kind: PanelKind, scope?: string | null, registry = panelWindowRegistry): void {
  panelWindowClose(keyFor(kind, scope, registry)).catch(() => { /* a panel window that is gone needs neither */ });
}

export function focusPanelWindow(kind: PanelKind, scope?: string | null, registry = panelWindowRegistry): void {
  panelWindowFocus(keyFor(kind, scope, registry)).catch(() => { /* a panel window that is gone needs neither */ });
}

/** Hears the core's "panel-window-closed" and brings each panel back to where it was; gives the stop function. */
export function listenPanelWindows(p: Panels = panels, registry = panelWindowRegistry): () => void {
  if (!inDesktopShell()) return () => {};
  const off = listen('panel-window-closed', (e) => {
    const panel = registry.closed(String(e.payload));
    if (!panel || !isPanelKind(panel.kind)) return;
    const slot = panelSlot(panel.kind, panel.scope);
    p.markWindow(slot, false);
    p.dispatch(slot, { t: 'windowClosed' });
  });
  return () => void off.then((f) => f(), () => { /* a listener that never started has nothing to stop */ });
}

/**
 * The shell page's side of the panels, run once by its root frame: the page width and the sidebar's for the widths,
 * windows where the desktop shell can make them, the panel keys and the answer to closed panel windows.
 */
export function useShellPanels(sidebar: number, p: Panels = panels): void {
  useEffect(() => {
    const width = () => p.setEnv({ viewport: window.innerWidth, canWindow: inDesktopShell() });
    width();
    window.addEventListener('resize', width);
    const stopKeys = installPanelKeys(p);
    const stopWindows = listenPanelWindows(p);
    return () => {
      window.removeEventListener('resize', width);
      stopKeys();
      stopWindows();
    };
  }, [p]);
  useEffect(() => p.setEnv({ sidebar }), [sidebar, p]);
}

// What the panels of the page give when asked to go into a window of their own.

const app = (query: Record<string, string | number | null | undefined>): PanelTarget => {
  const q: Record<string, string> = {};
  for (const [k, v] of Object.entries(query)) if (v !== undefined && v !== null && v !== '') q[k] = String(v);
  return { t: 'app', query: q };
};

export const windowRequests = {
  easel(kind: 'lecture' | 'easel', c: { course: string; courseTitle: string; user: string; teaching: boolean; idea?: string | null }): PanelWindowRequest {
    return {
      kind,
      scope: c.course,
      win: panelScopeId(c.course),
      title: `${c.courseTitle} · ${translate('easel.title')}`,
      target: app({ own: 'easel', course: c.course, user: c.user, title: c.courseTitle, teaching: c.teaching ? '1' : '0', id: c.idea }),
    };
  },
  crit(c: { slug: string; courseTitle: string; title: string; date: string; time: string; kind?: string; id?: string }): PanelWindowRequest {
    return {
      kind: 'crit',
      scope: c.slug,
      win: panelScopeId(c.slug, c.id || `${c.date}-${c.time}`),
      title: c.title,
      target: app({ own: 'crit', slug: c.slug, courseTitle: c.courseTitle, title: c.title, date: c.date, time: c.time, kind: c.kind, id: c.id }),
    };
  },
  wall(c: { slug: string; course: string; charrette?: string | null }): PanelWindowRequest {
    return {
      kind: 'wall',
      scope: c.slug,
      win: panelScopeId(c.slug, c.charrette),
      title: c.charrette ? translate('char.wallTitle', { course: c.course }) : translate('wall.title', { course: c.course }),
      target: app({ own: 'wall', slug: c.slug, charrette: c.charrette, title: c.course }),
    };
  },
  handin(c: { slug: string; thing: number; review?: number | null; title?: string }): PanelWindowRequest {
    return {
      kind: 'handin',
      scope: c.slug,
      win: panelScopeId(c.slug, c.thing, c.review),
      title: c.title || panelKindLabel('handin'),
      target: app({ own: 'handin', slug: c.slug, thing: c.thing, review: c.review }),
    };
  },
  timetable(unit: string): PanelWindowRequest {
    return { kind: 'timetable', scope: unit, win: panelScopeId(unit), title: translate('tt.p.board'), target: app({ own: 'timetable', unit }) };
  },
  sealed(id: string, name: string, url: string): PanelWindowRequest {
    return { kind: 'sealed', scope: id, title: name, target: { t: 'sealed', id, url } };
  },
  tool(id: string, name: string, home: string): PanelWindowRequest {
    return { kind: 'tool', scope: id, title: name, target: { t: 'page', url: home } };
  },
};
