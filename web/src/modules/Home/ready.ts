// When the signed-in summary may be drawn: the rest read, then the person's things or 1.5 s; at the latest 12 s.
import { useEffect, useState } from 'react';

export const THINGS_WAIT = 1500;
export const LATEST = 12_000;

export function useSummaryReady(restReady: boolean, thingsRead: boolean): boolean {
  const [waited, setWaited] = useState(false);
  const [late, setLate] = useState(false);
  useEffect(() => {
    const t = setTimeout(() => setLate(true), LATEST);
    return () => clearTimeout(t);
  }, []);
  useEffect(() => {
    if (!restReady || thingsRead) return;
    const t = setTimeout(() => setWaited(true), THINGS_WAIT);
    return () => clearTimeout(t);
  }, [restReady, thingsRead]);
  return late || (restReady && (thingsRead || waited));
}

export function greetingKey(hour: number): string {
  return hour < 12 ? 'fr3.greet.morning' : hour < 17 ? 'fr3.greet.afternoon' : 'fr3.greet.evening';
}

/** The first word of the name, else of the user name; empty when there is neither. */
export function firstName(name: string | null, user: string | null): string {
  return (name?.trim() || user?.trim() || '').split(/\s+/)[0] ?? '';
}
