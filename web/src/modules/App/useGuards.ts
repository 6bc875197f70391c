// Page-wide watches of the frame: the office guard, the Library's asks and the proof calls.
import { useEffect, useState } from 'react';
import { listen } from '../../platform';
import { navStore, useNav, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { openPackage } from '../ToolRoom';
import { showShell } from '../../frame/core/shell';

export const OFFICE_WAIT_MS = 4000;

/** Whether the person is office staff; null while their office identity is not known yet. */
export function useOfficeStaff(): boolean | null {
  const user = useStudio((s) => s.myUser);
  const staff = useStudio((s) => s.staff);
  return user === null ? null : staff;
}

/** Office and sealed views are for office staff: others go Home, at once or after 4 s without an identity. */
export function useOfficeGuard(): void {
  const kind = useNav((s) => s.view.kind);
  const signedIn = useStudio((s) => s.signedIn);
  const staff = useOfficeStaff();
  useEffect(() => {
    if (!signedIn || (kind !== 'office' && kind !== 'sealed')) return;
    if (staff === false) {
      go({ kind: 'home' });
      return;
    }
    if (staff !== null) return;
    const t = setTimeout(() => {
      const v = navStore.get().view.kind;
      if (v === 'office' || v === 'sealed') go({ kind: 'home' });
    }, OFFICE_WAIT_MS);
    return () => clearTimeout(t);
  }, [kind, signedIn, staff]);
}

/**
 * A Library ask from the core: the shell page comes forward first, then the ask is shown; when it is done, a package
 * view in front is opened again.
 */
export function useLibraryAsk(): [unknown, () => void] {
  const [ask, setAsk] = useState<unknown>(null);
  useEffect(() => {
    const off = listen('library-ask', (e) => {
      void showShell()
        .catch(() => { /* the ask is shown even when the shell page could not come forward */ })
        .then(() => setAsk(e.payload ?? {}));
    });
    return () => void off.then((f) => f(), () => { /* a listener that never started has nothing to stop */ });
  }, []);
  const done = () => {
    setAsk(null);
    const v = navStore.get().view;
    // The same language, theme and scale it runs with, so the core shows its view again without reloading it.
    if (v.kind === 'pkg') openPackage(String(v.id), v.trial === true, typeof v.lang === 'string' ? v.lang : null).catch(() => { /* the package's view stays as it is; the person opens it again from the Library */ });
  };
  return [ask, done];
}

/** A proof call pending from the page event "kelm-proof-call" ({id, role}). */
export function useProofCall(): unknown {
  const [call, setCall] = useState<unknown>(null);
  useEffect(() => {
    const on = (e: Event) => setCall((e as CustomEvent).detail ?? null);
    window.addEventListener('kelm-proof-call', on);
    return () => window.removeEventListener('kelm-proof-call', on);
  }, []);
  return call;
}
