// The crits the companion offers, kept in step with the course key dates, and the list that opens them.
import { useCallback, useEffect, useState } from 'react';
import { loadHome } from '../../frame/desk';
import { critsFromDates, dismissCrit, offeredCrits, readCritMemory, readCritPage, refreshCritMemory, writeCritMemory, type CritMemory, type CritOffer, type CritPage, type CritRef } from './crit';

// The key dates from today to the last day a crit is ready for.
const COMING_DAYS = 8;

/** The crits on offer for this person here, and the dismiss action of a cancelled one. */
export function useCritOffers(env: string, user: string, today: string, stored: Record<string, unknown>): { offers: CritOffer[]; dismiss: (key: string) => void } {
  const [coming, setComing] = useState<CritRef[] | null>(null);
  const [memory, setMemory] = useState<CritMemory>({ list: [], cancelled: [], dismissed: [] });
  useEffect(() => {
    let live = true;
    loadHome(undefined, COMING_DAYS, new Date(`${today}T12:00:00`))
      .then((home) => live && setComing(home && Array.isArray(home.coming) ? critsFromDates(home.coming) : null))
      .catch(() => live && setComing(null));
    return () => void (live = false);
  }, [env, user, today]);
  useEffect(() => {
    if (!user) return;
    const next = refreshCritMemory(readCritMemory(localStorage, env, user), coming ?? [], today, coming !== null);
    writeCritMemory(localStorage, env, user, next);
    setMemory(next);
  }, [env, user, today, coming]);
  const dismiss = useCallback(
    (key: string) => {
      const next = dismissCrit(readCritMemory(localStorage, env, user), key);
      writeCritMemory(localStorage, env, user, next);
      setMemory(next);
    },
    [env, user],
  );
  const now = new Date();
  const hhmm = `${String(now.getHours()).padStart(2, '0')}:${String(now.getMinutes()).padStart(2, '0')}`;
  return { offers: offeredCrits(memory.list, storedCritPages(stored), today, hhmm, memory.cancelled), dismiss };
}

/** The stored crit pages that read. */
export function storedCritPages(stored: Record<string, unknown>): CritPage[] {
  return Object.values(stored).flatMap((p) => {
    const page = readCritPage(p);
    return page ? [page] : [];
  });
}

export { CritList } from './CritList';
