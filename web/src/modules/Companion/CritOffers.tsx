// The crits the companion offers, kept in step with the course key dates, and the list that opens them.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { loadHome } from '../HomeDesk';
import { critsFromDates, offeredCrits, readCritPage, type CritOffer, type CritPage, type CritRef } from './crit';
import { dismissCrit, readCritMemory, refreshCritMemory, writeCritMemory, type CritMemory } from './crits';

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

/** Where a crit's own page goes until this studio has it. */
export function CritPlaceholder({ crit, back }: { crit: CritRef; back: () => void }) {
  return (
    <section className="qovi-section">
      <button type="button" className="link-btn" onClick={back}>
        {translate('qovi.crits')}
      </button>
      <h2>{crit.title}</h2>
      <p className="set-note">{translate('crit.notBuilt', { crit: crit.title })}</p>
    </section>
  );
}
