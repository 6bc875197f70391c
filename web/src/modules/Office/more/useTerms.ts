// What the Office screens around the board read: the terms they offer (each read once, so the screen can choose
// where to start) and the record a screen shows.
import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../../../frame/apiCore';
import { $, arr, obj, str, type Json } from '../model';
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

/** A record the screen reads on opening and again after each action; a failed read keeps its error text. */
export function useRecord(load: () => Promise<unknown>, deps: unknown[] = []) {
  const [data, setData] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const read = useCallback(async () => {
    try {
      setData(obj(await load()) ?? {});
      setErr(null);
    } catch (e) {
      setErr(errorText(e));
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller names what the reading depends on
  }, deps);
  useEffect(() => void read(), [read]);
  return { data, err, read };
}
