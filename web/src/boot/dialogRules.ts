// Page-wide keyboard and focus rules for dialogs, run in the capture phase before any screen's own handlers.
const DIALOGS = '[role="dialog"], [role="alertdialog"]';
const FOCUSABLE = 'a[href], button, input, select, textarea, summary, [tabindex], [contenteditable=""], [contenteditable="true"]';

const shown = (el: Element) => (el as HTMLElement).getClientRects().length > 0;

function lastDialog(): HTMLElement | null {
  const all = [...document.querySelectorAll<HTMLElement>(DIALOGS)].filter(shown);
  return all[all.length - 1] ?? null;
}

function focusablesIn(d: HTMLElement): HTMLElement[] {
  return [...d.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && shown(el) && !el.closest('[inert]'),
  );
}

let installed = false;
let resending = false;

export function installDialogRules(): void {
  if (installed) return;
  installed = true;
  let lastOutside: HTMLElement | null = null;

  document.addEventListener(
    'keydown',
    (e) => {
      if (resending || e.defaultPrevented) return;
      if (e.key === 'Escape') {
        const d = lastDialog();
        const inAny = [...document.querySelectorAll(DIALOGS)].some((x) => x.contains(document.activeElement));
        if (!d || inAny) return;
        e.preventDefault();
        e.stopPropagation();
        if (d.tabIndex >= 0 || d.hasAttribute('tabindex')) d.focus();
        resending = true;
        try {
          d.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
        } finally {
          resending = false;
        }
      } else if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) {
        const d = lastDialog();
        if (!d) return;
        const list = focusablesIn(d);
        const a = document.activeElement as HTMLElement | null;
        if (!list.length) {
          e.preventDefault();
          d.focus();
          return;
        }
        const first = list[0]!;
        const last = list[list.length - 1]!;
        if (a && d.contains(a)) {
          if (!e.shiftKey && a === last) {
            e.preventDefault();
            first.focus();
          } else if (e.shiftKey && (a === first || a === d)) {
            e.preventDefault();
            last.focus();
          }
        } else {
          e.preventDefault();
          (e.shiftKey ? last : first).focus();
        }
      }
    },
    true,
  );

  document.addEventListener(
    'focusin',
    (e) => {
      const t = e.target as HTMLElement;
      if (t instanceof HTMLElement && !t.closest(DIALOGS)) lastOutside = t;
    },
    true,
  );

  let hadDialog = false;
  new MutationObserver(() => {
    const any = document.querySelector(DIALOGS) !== null;
    if (any) {
      hadDialog = true;
      return;
    }
    if (!hadDialog) return;
    hadDialog = false;
    const a = document.activeElement;
    if ((!a || a === document.body) && lastOutside && lastOutside.isConnected && shown(lastOutside)) lastOutside.focus();
  }).observe(document.body, { childList: true, subtree: true });
}
