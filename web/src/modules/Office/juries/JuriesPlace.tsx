// The juries place: the coordinator's batches and their stage presentations, the start form, and the jury view; a
// panel's day opens over it.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Loading, ErrorLine } from '../../../frame/kit3';
import { arr, dateText, obj, str, type Json, type OfficeMe } from '../model';
import { juries, juryError } from './api';
import { JuryView } from './JuryView';
import { DayScreen } from './DayScreen';

const BATCH_KEY = 'kelm-office.jury.batch';
const stored = (): string | null => {
  try {
    return localStorage.getItem(BATCH_KEY);
  } catch {
    return null;
  }
};
const store = (b: string) => {
  try {
    localStorage.setItem(BATCH_KEY, b);
  } catch {
    // the choice is only a convenience
  }
};

/** The current term at `today`: started, not history, not ended, the earliest by start. */
export function currentTerm(terms: Json[], today: string): Json | null {
  const live = terms.filter((t) => str(t.start) !== '' && str(t.start) <= today && !t.history && (!str(t.end) || str(t.end) >= today));
  return live.sort((a, b) => (str(a.start) < str(b.start) ? -1 : 1))[0] ?? null;
}

export const juryLabel = (j: Json): string => {
  const c = obj(j.course) ?? {};
  return `${str(j.stage)} · ${str(c.title) || str(c.slug)}`;
};

export function JuriesPlace({ me }: { me: OfficeMe }) {
  const [term, setTerm] = useState<{ key: string; name: string } | null>(null);
  const [batches, setBatches] = useState<Json[] | null>(null);
  const [batch, setBatch] = useState<string | null>(null);
  const [list, setList] = useState<Json | null>(null);
  const [jury, setJury] = useState<string | null>(null);
  const [starting, setStarting] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const [day, setDay] = useState<{ jury: string; panel: number } | null>(null);
  const [seen, setSeen] = useState(0);
  const [hello, setHello] = useState<string | null>(null);

  useEffect(() => {
    void (async () => {
      const terms = await juries.terms().then((a) => arr<Json>(obj(a)?.terms), () => []);
      const cur = currentTerm(terms, me.today);
      const t = cur ? { key: str(cur.key), name: str(cur.name) } : me.term.id ? { key: me.term.id, name: me.term.name } : null;
      if (!t) return setErr(translate('tt.j.noTerm'));
      setTerm(t);
      try {
        const bs = arr<Json>(obj(await juries.batches(t.key))?.batches);
        setBatches(bs);
        const keep = stored();
        setBatch(bs.find((b) => str(b.id) === keep) ? keep : bs[0] ? str(bs[0].id) : null);
      } catch (e) {
        setErr(translate('tt.j.err', { e: juryError(e) }));
      }
    })();
  }, [me.today, me.term.id, me.term.name]);

  const readList = useCallback(
    async (q?: string) => {
      if (!term || !batch) return null;
      try {
        const l = obj(await juries.list(term.key, batch, q)) ?? {};
        setList(l);
        setErr(null);
        return l;
      } catch (e) {
        setErr(translate('tt.j.err', { e: juryError(e) }));
        return null;
      }
    },
    [term, batch],
  );
  useEffect(() => {
    setList(null);
    setJury(null);
    void readList().then((l) => {
      const js = arr<Json>(l?.juries);
      if (js.length > 0) setJury(str(js[js.length - 1]!.id) || String(js[js.length - 1]!.id));
    });
  }, [readList]);

  if (day)
    return (
      <DayScreen
        jury={day.jury}
        panel={day.panel}
        onBack={() => {
          setDay(null);
          setSeen((n) => n + 1);
        }}
      />
    );

  const head = (
    <header className="jr-head">
      <h1>
        {translate('tt.j.title')} {me.dept.short}
        {term ? ` · ${term.name}` : ''}
      </h1>
    </header>
  );
  if (err && !list)
    return (
      <section className="jr-place">
        {head}
        <ErrorLine>{err}</ErrorLine>
      </section>
    );
  if (!batches)
    return (
      <section className="jr-place">
        {head}
        <Loading />
      </section>
    );
  if (batches.length === 0 || !batch)
    return (
      <section className="jr-place">
        {head}
        <p>{translate('tt.j.noBatch')}</p>
      </section>
    );
  const js = arr<Json>(list?.juries);
  const free = arr<string>(list?.free);
  const showStart = list !== null && (starting || js.length === 0);
  return (
    <section className="jr-place" data-juries>
      {head}
      <div className="jr-pick">
        {batches.length > 1 && (
          <label>
            {translate('tt.j.batches')}
            <select
              value={batch}
              onChange={(e) => {
                store(e.target.value);
                setBatch(e.target.value);
              }}
            >
              {batches.map((b) => (
                <option key={str(b.id)} value={str(b.id)}>
                  {str(b.name) || str(b.id)}
                </option>
              ))}
            </select>
          </label>
        )}
        {js.length > 0 && (
          <label>
            {translate('tt.j.stages')}
            <select
              value={jury ?? ''}
              data-stage-pick
              onChange={(e) => {
                setJury(e.target.value);
                setStarting(false);
              }}
            >
              {js.map((j) => (
                <option key={String(j.id)} value={String(j.id)}>
                  {juryLabel(j)}
                </option>
              ))}
            </select>
          </label>
        )}
        {js.length > 0 && free.length > 0 && !starting && <Button onClick={() => setStarting(true)}>{translate('tt.j.another')}</Button>}
      </div>
      {err && <ErrorLine>{err}</ErrorLine>}
      {!list && <Loading />}
      {showStart && term && (
        <StartForm
          list={list!}
          term={term.key}
          batch={batch}
          cancel={js.length > 0 ? () => setStarting(false) : null}
          search={(q) => void readList(q)}
          started={async (id, said) => {
            setStarting(false);
            await readList();
            setHello(said);
            setJury(id);
          }}
        />
      )}
      {!showStart && jury && <JuryView key={`${jury}-${seen}`} id={jury} hello={hello} changed={() => void readList()} openDay={(panel) => setDay({ jury, panel })} />}
    </section>
  );
}

function roundWords(r: Json): string {
  const name = r.kind === 'jury' ? translate('tt.j.finalJury') : translate('tt.j.reviewN', { n: r.n });
  const from = str(r.starts);
  const to = str(r.ends);
  return `${name} · ${dateText(from)}${to && to !== from ? ` – ${dateText(to)}` : ''}`;
}

function StartForm(props: { list: Json; term: string; batch: string; cancel: (() => void) | null; search: (q: string) => void; started: (id: string, said: string) => Promise<void> }) {
  const free = arr<string>(props.list.free);
  const stages = free.length > 0 ? free : ['P1'];
  const courses = arr<Json>(props.list.courses);
  const rounds = arr<Json>(props.list.rounds);
  const [stage, setStage] = useState(stages[0]!);
  const [q, setQ] = useState('');
  const [course, setCourse] = useState('');
  const [round, setRound] = useState('');
  const [days, setDays] = useState(2);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  useEffect(() => {
    if (!course && courses[0]) setCourse(str(courses[0].slug));
  }, [courses, course]);
  const go = async () => {
    setBusy(true);
    setErr(null);
    try {
      const body: Json = { stage, course };
      if (round) Object.assign(body, { round, days });
      const a = obj(await juries.add(props.term, props.batch, body)) ?? {};
      const id = obj(a.jury)?.id ?? a.id;
      await props.started(String(id), translate('tt.j.r.started', { stage }));
    } catch (e) {
      setErr(juryError(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="jr-card jr-start" data-start-form onSubmit={(e) => e.preventDefault()}>
      <h2>{translate('tt.j.start')}</h2>
      <p>{translate('tt.j.startLede')}</p>
      <label className="jr-field">
        {translate('tt.j.stage')}
        <select value={stage} onChange={(e) => setStage(e.target.value)}>
          {stages.map((s) => (
            <option key={s}>{s}</option>
          ))}
        </select>
      </label>
      <label className="jr-field">
        {translate('tt.j.course')}
        <input value={q} placeholder={translate('tt.j.coursePh')} data-course-q onChange={(e) => setQ(e.target.value)} />
      </label>
      <Button onClick={() => props.search(q)}>{translate('tt.j.find')}</Button>
      {courses.length > 0 && (
        <label className="jr-field">
          {translate('tt.j.chooseCourse')}
          <select value={course} data-course onChange={(e) => setCourse(e.target.value)}>
            {courses.map((c) => (
              <option key={str(c.slug)} value={str(c.slug)}>
                {str(c.title) || str(c.slug)}
              </option>
            ))}
          </select>
        </label>
      )}
      <label className="jr-field">
        {translate('tt.j.daysFrom')}
        <select value={round} onChange={(e) => setRound(e.target.value)}>
          <option value="">{translate('tt.j.daysLater')}</option>
          {rounds.map((r) => (
            <option key={str(r.key)} value={str(r.key)}>
              {roundWords(r)}
            </option>
          ))}
        </select>
      </label>
      <p className="jr-hint">{translate(rounds.length > 0 ? 'tt.j.roundHint' : 'tt.j.noRounds')}</p>
      {round && (
        <label className="jr-field">
          {translate('tt.j.days')}
          <select value={days} onChange={(e) => setDays(Number(e.target.value))}>
            {[1, 2, 3].map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
        </label>
      )}
      {props.list.guestsReady === false ? <p className="jr-warn">{translate('tt.j.guestsNotReady')}</p> : props.list.termsReady === false ? <p className="jr-warn">{translate('tt.j.termsNotReady')}</p> : null}
      {err && <ErrorLine>{err}</ErrorLine>}
      <div className="jr-row">
        <Button kind="primary" disabled={busy || !course} onClick={() => void go()}>
          {translate('tt.j.startGo', { stage })}
        </Button>
        {props.cancel && <Button onClick={props.cancel}>{translate('tt.j.cancel')}</Button>}
      </div>
    </form>
  );
}
