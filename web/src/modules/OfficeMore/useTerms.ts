// The terms a screen offers, each read once at the same time so the screen can choose where to start.
import { useEffect, useState } from 'react';
import { $, arr, obj, str, type Json } from '../units';
import { termsOffered } from './myCourses';

/** The offered terms and the chosen one: `start` picks from each term's reading (null when it failed). */
export function useOfferedTerms<T>(today: string, readTerm: (key: string) => Promise<T>, start: (read: { key: string; value: T | null }[]) => string) {
  const [terms, setTerms] = useState<Json[] | null>(null);
  const [term, setTerm] = useState('');
  useEffect(() => {
    let live = true;
    void (async () => {
      const offered = termsOffered(arr<Json>(obj(await $.termsList().catch(() => null))?.terms), today);
      const read = await Promise.all(offered.map((t) => readTerm(str(t.key)).catch(() => null)));
      if (!live) return;
      setTerms(offered);
      setTerm(start(offered.map((t, i) => ({ key: str(t.key), value: read[i] ?? null }))));
    })();
    return () => void (live = false);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read once per day; the readers are fixed per screen
  }, [today]);
  return { terms, term, setTerm };
}
