// Which appearance the studio shows for Kelmhub: its own project pages ("new") or the service's classic pages.
export const LOOK_KEY = 'kelm-kelmhub-look';

/** Anything but a stored "classic" counts as the new appearance, an unreadable store too. */
export function kelmhubLookIsNew(store: Pick<Storage, 'getItem'> | null = typeof localStorage === 'undefined' ? null : localStorage): boolean {
  try {
    return store?.getItem(LOOK_KEY) !== 'classic';
  } catch {
    return true;
  }
}
