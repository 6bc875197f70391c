// Whether the person can see the window: the document is not hidden (the web view reports a minimised window as
// hidden too). Every change is announced with the in-page event "kelm-visible" {visible, minimised}; the state is read
// when the window is resized or changes focus, and every 3 s while it cannot be seen.
export const VISIBLE_EVENT = 'kelm-visible';
export const HIDDEN_CHECK_MS = 3_000;

export interface VisibilityDeps {
  hidden: () => boolean;
  emit: (detail: { visible: boolean; minimised: boolean }) => void;
  on: (type: string, fn: () => void) => () => void;
  every: (ms: number, fn: () => void) => () => void;
}

const pageDeps = (): VisibilityDeps => ({
  hidden: () => document.hidden,
  emit: (detail) => window.dispatchEvent(new CustomEvent(VISIBLE_EVENT, { detail })),
  on: (type, fn) => {
    const target: EventTarget = type === 'visibilitychange' ? document : window;
    target.addEventListener(type, fn);
    return () => target.removeEventListener(type, fn);
  },
  every: (ms, fn) => {
    const t = setInterval(fn, ms);
    return () => clearInterval(t);
  },
});

/** Starts watching; the answer stops it. */
export function startVisibility(deps: VisibilityDeps = pageDeps()): () => void {
  let shown = !deps.hidden();
  let stopCheck: (() => void) | null = null;
  const read = () => {
    const now = !deps.hidden();
    if (!now && !stopCheck) stopCheck = deps.every(HIDDEN_CHECK_MS, read);
    if (now && stopCheck) {
      stopCheck();
      stopCheck = null;
    }
    if (now === shown) return;
    shown = now;
    deps.emit({ visible: now, minimised: !now });
  };
  const stops = ['visibilitychange', 'resize', 'focus', 'blur'].map((t) => deps.on(t, read));
  read();
  return () => {
    for (const s of stops) s();
    stopCheck?.();
  };
}
