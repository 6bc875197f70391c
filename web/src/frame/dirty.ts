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
