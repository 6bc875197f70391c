// A crit session held by a component: polling while it is shown, at once when the page becomes visible again.
import { useCallback, useEffect, useMemo, useSyncExternalStore } from 'react';
import { api } from '../../frame/apiCore';
import { CritSession, type SessionView } from './session';

export function useCritSession(address: string | null, where: 'room' | 'dock'): { session: CritSession | null; view: SessionView | null } {
  const session = useMemo(
    () =>
      address
        ? new CritSession(address, where, {
            get: (p) => api(p),
            post: (p, body, key) => api(p, { method: 'POST', body, key }),
            now: () => Date.now(),
            visible: () => document.visibilityState !== 'hidden',
            newKey: () => crypto.randomUUID(),
          })
        : null,
    [address, where],
  );
  useEffect(() => {
    if (!session) return;
    session.start();
    const onVisible = () => document.visibilityState !== 'hidden' && session.pollNow();
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      document.removeEventListener('visibilitychange', onVisible);
      session.stop();
    };
  }, [session]);
  const view = useSyncExternalStore(
    useCallback((fn: () => void) => (session ? session.subscribe(fn) : () => {}), [session]),
    () => session?.snapshot() ?? null,
  );
  return { session, view };
}
