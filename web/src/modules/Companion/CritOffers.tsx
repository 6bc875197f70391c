// The crits the companion offers, kept in step with the course key dates, and the list that opens them.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { loadHome } from '../HomeDesk';
import { critsFromDates, dismissCrit, offeredCrits, readCrit, readCritMemory, refreshCritMemory, writeCritMemory, type CritMemory, type CritOffer, type CritRef } from './crits';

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

/** The stored crit pages whose crit reads and names the page; a page is stored only while it holds words. */
export function storedCritPages(stored: Record<string, unknown>): { crit: CritRef; hasContent: boolean }[] {
  return Object.values(stored).flatMap((p) => {
    const o = p && typeof p === 'object' ? (p as Record<string, unknown>) : {};
    const crit = readCrit(o.crit);
    return crit && o.key === crit.key ? [{ crit, hasContent: true }] : [];
  });
}

export interface CritListProps {
  offers: readonly CritOffer[];
  all?: boolean;
  open: (key: string) => void;
  dismiss?: (key: string) => void;
}

/** The crits offered; without "all" only the first three that are not cancelled. */
export function CritList({ offers, all, open, dismiss }: CritListProps) {
  const shown = all ? offers : offers.filter((o) => !o.cancelled).slice(0, 3);
  const list = (
    <ul className="qovi-crits">
      {shown.map(({ crit, after, cancelled }) => (
        <li key={crit.key} className="qovi-crit">
          <b>{translate(cancelled ? 'rg16.critCancelled' : after ? 'crit.after' : 'crit.ready', { crit: crit.title })}</b>
          <small>
            {[crit.courseTitle, crit.time ? `${crit.date} ${crit.time}` : crit.date, ...(cancelled ? [translate('rg16.critCancelledSub')] : [])].join(' · ')}
          </small>
          {cancelled && dismiss ? (
            <button type="button" className="pane-btn" onClick={() => dismiss(crit.key)}>
              {translate('rg16.critDismiss')}
            </button>
          ) : (
            !cancelled && (
              <button type="button" className="pane-btn" onClick={() => open(crit.key)}>
                {translate('crit.open')}
              </button>
            )
          )}
        </li>
      ))}
    </ul>
  );
  if (!all) return shown.length ? list : null;
  return (
    <section className="qovi-section">
      <h2>{translate('qovi.crits')}</h2>
      <p className="set-note">{translate('crit.listSub')}</p>
      {shown.length ? list : <p>{translate('crit.none')}</p>}
    </section>
  );
}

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
