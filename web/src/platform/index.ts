// The one adapter through which every page of the app reaches the core. Nothing else touches the bridge.
import { makeDomBridge, type Bridge, type Channel, type CoreEvent, type EventHandler } from './bridge';
import { guardedInvoke } from './guard';

export type { Bridge, Channel, CoreEvent, EventHandler };
export * from './guard';
export { isMac, modKey, isEaselKey, macKeys } from './keys';
export { sampleAnswer, sampleIdentity, SAMPLE_PEOPLE, UNIT_ROLE } from './sample';

export type Args = Record<string, unknown>;

let bridge: Bridge | null = null;
function current(): Bridge {
  if (!bridge) bridge = makeDomBridge();
  return bridge;
}

/** Replaces the bridge (tests, or a plain browser without the core). */
export function setBridge(b: Bridge): void {
  bridge = b;
}

export interface WindowHandle {
  close(): Promise<void>;
  onCloseRequested(handler: () => void): Promise<() => void>;
  onFocusChanged(handler: (focused: boolean) => void): Promise<() => void>;
  onResized(handler: () => void): Promise<() => void>;
}

export interface Adapter {
  kind: 'desktop';
  invoke(name: string, args?: Args): Promise<unknown>;
  listen(event: string, handler: EventHandler): Promise<() => void>;
  currentWindow(): WindowHandle;
  openUrl(address: string): Promise<unknown>;
  channel<T>(): Channel<T>;
}

function domSubscription(target: EventTarget, names: string[], fn: (e: Event) => void): Promise<() => void> {
  for (const n of names) target.addEventListener(n, fn);
  return Promise.resolve(() => {
    for (const n of names) target.removeEventListener(n, fn);
  });
}

const windowHandle: WindowHandle = {
  close: () => rawInvoke('window_close').then(() => undefined),
  onCloseRequested: (handler) => listen('window-close-requested', () => handler()),
  // Focus and size are the page's own window's facts: the DOM already reports them.
  onFocusChanged: (handler) => domSubscription(window, ['focus', 'blur'], (e) => handler(e.type === 'focus')),
  onResized: (handler) => domSubscription(window, ['resize'], () => handler()),
};

export const adapter: Adapter = {
  kind: 'desktop',
  invoke: (name, args = {}) => current().invoke(name, args),
  listen: (event, handler) => current().listen(event, handler),
  currentWindow: () => windowHandle,
  openUrl: (address) => invoke('open_url', { url: address }),
  channel: <T>() => current().channel<T>(),
};

/** The adapter's call without the preview guard; only the guard itself and window plumbing use it. */
export function rawInvoke(name: string, args: Args = {}): Promise<unknown> {
  return adapter.invoke(name, args);
}

/** Every screen calls the core through this. */
export function invoke<T = unknown>(name: string, args: Args = {}): Promise<T> {
  return guardedInvoke(rawInvoke, name, args) as Promise<T>;
}

export function listen(event: string, handler: EventHandler): Promise<() => void> {
  return adapter.listen(event, handler);
}

export function currentWindow(): WindowHandle {
  return adapter.currentWindow();
}

export function openUrl(address: string): Promise<unknown> {
  return adapter.openUrl(address);
}

export function channel<T = unknown>(): Channel<T> {
  return adapter.channel<T>();
}

/** True for the addresses that may leave the app: pages from servers or outside may only open these. */
export function isWebAddress(address: string): boolean {
  try {
    const u = new URL(address);
    return u.protocol === 'http:' || u.protocol === 'https:';
  } catch {
    return false;
  }
}

const OUTSIDE_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);

/**
 * The shell injects no script into the page, so the page itself hands outside links to the system opener:
 * a plain primary click on a link to a new window (or any link with Ctrl or Shift held) whose address is
 * http, https, mail or telephone.
 */
export function linkClickTarget(e: MouseEvent): string | null {
  if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return null;
  const start = e.target instanceof Element ? e.target : null;
  const a = start?.closest('a');
  if (!a || !a.hasAttribute('href')) return null;
  if (a.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return null;
  try {
    const u = new URL(a.href, document.baseURI);
    return OUTSIDE_SCHEMES.has(u.protocol) ? u.href : null;
  } catch {
    return null;
  }
}

let linksInstalled = false;
export function installLinkOpener(): void {
  if (linksInstalled) return;
  linksInstalled = true;
  // Bubble phase on the window, so that any handler of the page may cancel the click first.
  window.addEventListener('click', (e) => {
    const url = linkClickTarget(e);
    if (!url) return;
    e.preventDefault();
    openUrl(url).catch(() => { /* the core refuses only addresses the opener may not open; the link then does nothing */ });
  });
}
