// The shell page's application menu hook: keeps the core's menu in step with the page, and on hosts without a menu
// bar pops it up from F10 and the menu button.
import { useEffect } from 'react';
import { adapter, isMac } from '../../platform';
import { useLanguage } from '../useLanguage';
import { useNav, useStudio } from '../kit3';
import { buildMenu, createMenuSync, type MenuForm, type MenuInputs } from './model';
import { appMenuPopup, appMenuState, setAppMenu } from '../core/appMenu';

export const currentMenuForm = (): MenuForm => (isMac ? 'mac' : 'win');

/**
 * Whether the page draws its own menu button and window buttons: only on a host whose windows carry neither. The
 * desktop shell gives the studio window a framed window with the menu bar built from this same model (F10 opens it
 * from any view, tool views included), so a page button there would be a second copy of the same menu.
 */
export function drawsOwnMenu(kind: string = adapter.kind): boolean {
  return !isMac && kind !== 'web' && kind !== 'desktop';
}

const sync = createMenuSync({ setAppMenu, appMenuState });

/** Whether any of the person's courses is one they teach. */
export const canTeach = (courses: unknown[] | null) => !!courses?.some((c) => !!c && typeof c === 'object' && (c as { teaching?: unknown }).teaching === true);

/** The menu's inputs from the page's stores. */
export function useMenuInputs(): MenuInputs {
  const signedIn = useStudio((s) => s.signedIn);
  const teach = useStudio((s) => canTeach(s.courses));
  const canBack = useNav((s) => s.hist.back.length > 0);
  const canForward = useNav((s) => s.hist.fwd.length > 0);
  const atHome = useNav((s) => s.view.kind === 'home');
  return { signedIn, canTeach: teach, canBack, canForward, atHome };
}

/** Runs once in the shell page's root frame for the life of the page. */
export function useAppMenu(): void {
  const language = useLanguage();
  const { signedIn, canTeach: teach, canBack, canForward, atHome } = useMenuInputs();
  useEffect(() => {
    sync(buildMenu(currentMenuForm(), { signedIn, canTeach: teach, canBack, canForward, atHome }));
  }, [language, signedIn, teach, canBack, canForward, atHome]);
  useEffect(() => (currentMenuForm() === 'win' ? installMenuKey() : undefined), []);
}

/** Pops the core's menu up below the menu button, or near the top left corner when there is none. */
export function popupAppMenu(): void {
  const button = document.querySelector('[data-app-menu]');
  const r = button?.getBoundingClientRect();
  const at = r ? { x: Math.round(r.left), y: Math.round(r.bottom) } : { x: 8, y: 40 };
  appMenuPopup(at).catch(() => { /* no menu opens; F10 or the button asks again */ });
}

/** F10 alone, when nothing else took it, opens the menu; gives the function that removes the key. */
export function installMenuKey(): () => void {
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== 'F10' || e.defaultPrevented || e.ctrlKey || e.altKey || e.shiftKey || e.metaKey) return;
    e.preventDefault();
    popupAppMenu();
  };
  window.addEventListener('keydown', onKey);
  return () => window.removeEventListener('keydown', onKey);
}
