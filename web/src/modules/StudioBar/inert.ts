// The outbox inspector as a modal dialog: the rest of the studio is inert except the bar's foot, Tab and Shift+Tab
// cycle through the inspector and the foot, and on closing the focus returns to where it was.
const FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement | null): HTMLElement[] {
  return root ? [...root.querySelectorAll<HTMLElement>(FOCUSABLE)] : [];
}

/** Holds the focus in `dialog` and `foot` until the returned function runs; `fallback` takes it when the element that
 * had it before is gone. */
export function holdFocusIn(dialog: HTMLElement, foot: HTMLElement | null, fallback: () => void): () => void {
  const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const kept = new Set<Element>([dialog, ...(foot ? [foot] : [])]);
  const made: HTMLElement[] = [];
  // Every sibling of every ancestor of the kept parts, that holds none of them, goes inert.
  for (const part of kept) {
    for (let el: Element | null = part; el && el !== document.body; el = el.parentElement) {
      for (const sib of el.parentElement ? [...el.parentElement.children] : []) {
        if (!(sib instanceof HTMLElement) || sib === el || sib.inert) continue;
        if ([...kept].some((k) => sib.contains(k))) continue;
        sib.inert = true;
        made.push(sib);
      }
    }
  }
  focusables(dialog)[0]?.focus();
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== 'Tab') return;
    const ring = [...focusables(dialog), ...focusables(foot)];
    if (ring.length === 0) return;
    const at = ring.indexOf(document.activeElement as HTMLElement);
    const next = e.shiftKey ? (at <= 0 ? ring.length - 1 : at - 1) : at < 0 || at === ring.length - 1 ? 0 : at + 1;
    e.preventDefault();
    ring[next]!.focus();
  };
  document.addEventListener('keydown', onKey, true);
  return () => {
    document.removeEventListener('keydown', onKey, true);
    for (const el of made) el.inert = false;
    if (before && before.isConnected && before !== document.body) before.focus();
    else fallback();
  };
}
