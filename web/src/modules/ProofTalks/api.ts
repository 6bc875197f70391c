// The talks' and course setup's server calls (all through the gateway), the error line they show, the clock that
// redraws talk pages and the examiner pool as other screens read it.
import { useEffect, useState } from 'react';
import { api } from '../../frame/apiCore';

const enc = encodeURIComponent;
export const coursePath = (course: string, rest: string) => `/v1/courses/${enc(course)}/proof${rest}`;

export const get = <T = unknown>(path: string) => api<T>(path);
export const post = <T = unknown>(path: string, body: unknown = {}) => api<T>(path, { method: 'POST', body });


/** Pages that show talks are redrawn every 30 s so their buttons open and close on time. */
export function useClock(every = 30_000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const t = setInterval(() => setNow(Date.now()), every);
    return () => clearInterval(t);
  }, [every]);
  return now;
}

export interface Pool {
  inPool: boolean;
  admin: boolean;
  hostStaff: boolean;
  raw: Record<string, unknown>;
}

const NONE: Pool = { inPool: false, admin: false, hostStaff: false, raw: {} };

export function readPool(v: unknown): Pool {
  if (!v || typeof v !== 'object') return NONE;
  const a = v as Record<string, unknown>;
  return { inPool: a.inPool === true, admin: a.admin === true, hostStaff: a.hostStaff === true, raw: a };
}

/** The examiner pool as the caller stands in it; a read that fails counts as not in it. */
export const loadPool = (): Promise<Pool> => get('/v1/proof-pool').then(readPool, () => NONE);

export function usePool(): Pool | null {
  const [pool, setPool] = useState<Pool | null>(null);
  useEffect(() => {
    let alive = true;
    void loadPool().then((p) => alive && setPool(p));
    return () => void (alive = false);
  }, []);
  return pool;
}

/** Asks the shell to open the call panel for a talk or check-in. */
export function joinCall(id: string, role: 'student' | 'examiner'): void {
  window.dispatchEvent(new CustomEvent('kelm-proof-call', { detail: { id, role } }));
}
