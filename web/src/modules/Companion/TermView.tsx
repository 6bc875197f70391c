// The end-of-term view: the person's own lines of the chosen term, in order.
import { useEffect, useMemo, useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import type { CompanionMoment } from './companion';
import { KIND_KEYS } from './companion';
import { dateFormat } from './dates';
import { courseTerm, currentTerm, rememberTerms, termsShown, weekInTerm, type DeskTerm, type Term } from './term';
import { pageHasContent, pageLines, type WeekPage } from './weekPage';
import { addDays, dayOfTime, readDay } from './weeks';

const TERMS_KEY = 'kelm-qovi-terms';

function dateText(day: string): string {
  const d = readDay(day);
  return d ? dateFormat(currentLocale(), { day: 'numeric', month: 'short', year: 'numeric', timeZone: 'UTC' }).format(d) : day;
}

/** Reads (and with a current term, writes back) the remembered terms of this person. */
export function useRememberedTerms(env: string, user: string, current: Term | null): Term[] {
  return useMemo(() => {
    if (!env || !user) return [];
    const key = `${TERMS_KEY}:${env}:${user}`;
    try {
      localStorage.removeItem(TERMS_KEY);
      const { terms, write } = rememberTerms(localStorage.getItem(key), current);
      if (write !== null) localStorage.setItem(key, write);
      return terms;
    } catch {
      return [];
    }
  }, [env, user, current]);
}

export function TermView(props: { pages: Record<string, WeekPage>; moments: CompanionMoment[]; env: string; user: string; desk: DeskTerm | null; today: string; online: boolean; weekLabel: (w: string) => string }) {
  const current = useMemo(() => currentTerm(props.desk, props.today), [props.desk, props.today]);
  const remembered = useRememberedTerms(props.env, props.user, current);
  const [courses, setCourses] = useState<Term[]>([]);
  const rooms = useMemo(() => {
    const first = new Map<string, CompanionMoment>();
    for (const m of [...props.moments].filter((m) => m.kept).sort((a, b) => a.at - b.at)) if (!first.has(m.room)) first.set(m.room, m);
    return [...first.values()];
  }, [props.moments]);
  const roomKey = rooms.map((m) => m.room).join(',');
  useEffect(() => {
    if (!props.online || rooms.length === 0) return;
    let live = true;
    void Promise.all(
      rooms.map((m) =>
        api(`/v1/wire/${encodeURIComponent(m.room)}/term`).then(
          (reply) => courseTerm(m.room, m.courseTitle || m.room, dayOfTime(m.at), reply),
          () => null,
        ),
      ),
    ).then((terms) => live && setCourses(terms.filter((t): t is Term => t !== null)));
    return () => void (live = false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [roomKey, props.online]);

  const content = Object.values(props.pages).filter(pageHasContent).map((p) => p.week);
  const terms = termsShown(current, remembered, courses, content, props.today);
  const outside = content.some((w) => !terms.some((t) => weekInTerm(w, t)));
  const [chosen, setChosen] = useState<string | null | undefined>(undefined);
  const term = chosen === null ? null : (terms.find((t) => t.id === chosen) ?? terms[0] ?? null);
  const label = (t: Term) => (t.now ? translate('qovi.termNow', { name: t.name }) : t.endedOn ? translate('qovi.termEnded', { name: t.name, date: dateText(t.endedOn) }) : t.name);
  const weeks = Object.keys(props.pages)
    .sort()
    .filter((w) => !term || weekInTerm(w, term));
  const lines = weeks.flatMap((w) => pageLines(props.pages[w]!));
  const last = term ? addDays(readDay(term.to)!, -1).toISOString().slice(0, 10) : '';

  return (
    <section className="qovi-term">
      <h2>{translate('qovi.termTitle')}</h2>
      {(terms.length > 1 || (terms.length > 0 && outside)) && (
        <div role="group" aria-label={translate('qovi.termChoose')}>
          {terms.map((t) => (
            <button key={t.id} type="button" className="pane-btn" aria-pressed={term?.id === t.id} onClick={() => setChosen(t.id)}>
              {label(t)}
            </button>
          ))}
          {outside && (
            <button type="button" className="pane-btn" aria-pressed={term === null} onClick={() => setChosen(null)}>
              {translate('qovi.termAllPages')}
            </button>
          )}
        </div>
      )}
      <p>{term ? translate('qovi.termDays', { term: label(term), from: dateText(term.from), to: dateText(last) }) : translate(terms.length ? 'qovi.termAllPages' : 'qovi.termNoDates')}</p>
      <p className="set-note">{translate('qovi.termSub')}</p>
      {lines.length === 0 ? (
        <p>{translate('qovi.termNone')}</p>
      ) : (
        <ol className="qovi-termlines">
          {lines.map((l, i) => (
            <li key={i}>
              {l.text}{' '}
              <small>
                {props.weekLabel(l.week)} · {translate(KIND_KEYS[l.kind])}
              </small>
            </li>
          ))}
        </ol>
      )}
      <p className="set-note">{translate('qovi.termNote')}</p>
    </section>
  );
}
