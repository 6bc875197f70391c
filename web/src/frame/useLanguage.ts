import { useSyncExternalStore } from 'react';
import { currentLanguage, onLanguageChange, CATALOGUES } from '../i18n/lang';

// A catalogue's arrival changes no language id, so the snapshot also counts the current table's keys.
export function useLanguage(): string {
  return useSyncExternalStore(
    onLanguageChange,
    () => `${currentLanguage()}:${Object.keys(CATALOGUES[currentLanguage()]).length}`,
  );
}
