// What the You page reads while it is shown: the person's record, the mode, whether the Office is offered, whether
// they may view as another role, the sidebar's mode and the kept error entries.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { readErrors, reportError, type ErrorEntry } from '../../boot/reporter';
import { api, READ_AGAIN_MS } from '../../frame/apiCore';
import { currentMode } from '../../frame/nav';
import { loadPart } from '../../frame/parts';
import { viewAs } from '../../frame/shell';
import type { Me } from './rules';
import { sideFrom } from './youModel';

export function useViewAsAllowed(): boolean {
  return useSyncExternalStore(viewAs.subscribe, viewAs.allowed);
}

/** The answer of /v1/me while the page is shown; none when it fails. */
export function useMe(signedIn: boolean): Me | null {
  const [me, setMe] = useState<Me | null>(null);
  useEffect(() => {
    if (!signedIn) return setMe(null);
    let live = true;
    api<unknown>('/v1/me').then(
      (r) => live && setMe(r && typeof r === 'object' ? (r as Me) : null),
      () => live && setMe(null),
    );
    return () => {
      live = false;
    };
  }, [signedIn]);
  return me;
}

export function useModeNow(): string {
  const [mode, set] = useState(currentMode);
  useEffect(() => {
    const on = () => set(currentMode());
    window.addEventListener('kelm-mode', on);
    return () => window.removeEventListener('kelm-mode', on);
  }, []);
  return mode;
}

// The Office mode is offered only when the Office is available to the person.
export function useOfficeAvailable(signedIn: boolean): boolean {
  const [on, setOn] = useState(false);
  useEffect(() => {
    if (!signedIn) return setOn(false);
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // The Office's code loads with the first read; a load that failed is tried again after the same pauses as a
    // failed read of the units, which retries itself and tells "kelm-units-me".
    const read = (attempt = 0) =>
      void loadPart('OfficeUnitsModule').then(
        (m) => m.ensureUnitsMe().then((me) => live && setOn(m.officeAvailable(me))),
        (e: unknown) => {
          reportError('script', e, 'office units');
          if (!live) return;
          setOn(false);
          const pause = READ_AGAIN_MS[attempt];
          if (pause !== undefined) timer = setTimeout(() => read(attempt + 1), pause);
        },
      );
    const heard = () => read();
    read();
    window.addEventListener('kelm-units-me', heard);
    return () => {
      live = false;
      clearTimeout(timer);
      window.removeEventListener('kelm-units-me', heard);
    };
  }, [signedIn]);
  return on;
}

function sideNow(): 'full' | 'hidden' {
  return document.querySelector('.studio')?.classList.contains('side-hidden') ? 'hidden' : 'full';
}

/** The sidebar's mode, as the frame announces it. */
export function useSideMode(): 'full' | 'hidden' {
  const [side, setSide] = useState(sideNow);
  useEffect(() => {
    const on = (e: Event) => setSide(sideFrom((e as CustomEvent).detail));
    window.addEventListener('kelm-side-mode', on);
    return () => window.removeEventListener('kelm-side-mode', on);
  }, []);
  return side;
}

/** Reads the kept error entries once, handing them to the page's steady dispatch while the page is shown. */
export function useErrorEntries(dispatch: (a: { kind: 'read'; entries: ErrorEntry[] }) => void): void {
  useEffect(() => {
    let live = true;
    void readErrors().then((entries) => live && dispatch({ kind: 'read', entries }));
    return () => {
      live = false;
    };
  }, [dispatch]);
}
