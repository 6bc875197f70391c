// The page-wide guard against losing changes that are not saved yet.
import { useEffect, useId } from 'react';
import { confirmDialog } from './kit3/dialogs';
import { translate } from '../i18n/lang';

const unsaved = new Set<string>();

export function useDirty(flag: boolean): string {
  const id = useId();
  useEffect(() => {
    if (flag) unsaved.add(id);
    else unsaved.delete(id);
    return () => {
      unsaved.delete(id);
    };
  }, [flag, id]);
  return id;
}

/** Marks or unmarks a part outside React (and in tests). */
export function markDirty(id: string, flag: boolean): void {
  if (flag) unsaved.add(id);
  else unsaved.delete(id);
}

export function anyDirty(): boolean {
  return unsaved.size > 0;
}

export async function confirmClose(id: string): Promise<boolean> {
  if (!unsaved.has(id)) return true;
  const yes = await confirmDialog(translate('common.closeUnsaved'), translate('common.closeYes'));
  if (yes) unsaved.delete(id);
  return yes;
}

export async function confirmLeave(): Promise<boolean> {
  if (unsaved.size === 0) return true;
  const yes = await confirmDialog(translate('common.leaveUnsaved'), translate('common.leaveYes'));
  if (yes) unsaved.clear();
  return yes;
}

/**
 * Holds back a click on a button or link inside `within` (not the window's own buttons) while something is unsaved,
 * and makes it again once the person says they may leave it. The answer stops holding.
 */
export function holdClicksWhileUnsaved(doc: Document, within: string, ask: () => Promise<boolean> = confirmLeave): () => void {
  const onClick = (e: MouseEvent) => {
    if (!anyDirty() || !(e.target instanceof Element)) return;
    const control = e.target.closest('button, a[href]');
    if (!control || !control.closest(within) || control.closest('[data-window-button]')) return;
    e.preventDefault();
    e.stopPropagation();
    void ask().then((yes) => {
      if (yes && control.isConnected) (control as HTMLElement).click();
    });
  };
  doc.addEventListener('click', onClick, true);
  return () => doc.removeEventListener('click', onClick, true);
}
