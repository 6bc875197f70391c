// My timetable's courses: the teacher confirms the weeks the coordinator's draft gives them, asks for a change in
// their own words, and marks the weeks they are away. Every answer carries Undo until the server's window ends.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, Loading, useStore, ErrorLine } from '../../../frame/kit3';
import { $, dateRange, dateText, obj, type OfficeMe } from '../model';
import { actionsOf, firstTerm, ledeOf, liveReceipts, readMine, tagOf, toggledAway, type Mine, type MyCourse, type Receipt } from './myCourses';
import { weeksInWords } from './weeks';
import { askStore, askSubject, endAsk, startAsk } from './askWriter';
import { TermChoice, undoIdOf } from './parts';
import { useOfferedTerms } from './useTerms';

const undoOf = (a: unknown) => ({ undo: undoIdOf(a), until: Number(obj(a)?.until) || 0 });

function Strip({ mine, c }: { mine: Mine; c: MyCourse }) {
  return (
    <div className="om-strip" aria-hidden="true">
      {mine.weeks.map((w) => {
        const away = mine.away.includes(w.n);
        const mark = away ? '×' : w.days === null ? 'E' : '';
        const cls = c.weeks.includes(w.n) ? 'om-wk on' : 'om-wk';
        return (
          <span key={w.n} className={cls} title={`W${w.n}`}>
            {mark}
          </span>
        );
      })}
    </div>
  );
}

export function MyCourses({ me }: { me: OfficeMe }) {
  const { terms, term, setTerm } = useOfferedTerms(
    me.today,
    (key) => $.mineCourses(key).then(readMine),
    (read) => firstTerm(read.map((r) => ({ key: r.key, mine: r.value })), me.term.id),
  );
  const [mine, setMine] = useState<Mine | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [receipts, setReceipts] = useState<Record<string, Receipt>>({});
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState<string | null>(null);
  // The ask is written in the studio bar; the card only shows that it is being written.
  const writing = useStore(askStore, (s) => s.writing);
  const sent = useStore(askStore, (s) => s.sent);

  const reread = useCallback(async () => {
    if (!term) return;
    try {
      setMine(readMine(await $.mineCourses(term)));
      setErr(null);
    } catch (e) {
      setErr(errorText(e));
    }
  }, [term]);
  useEffect(() => void reread(), [reread]);

  // An ask sent from the bar: its card shows the receipt with Undo, and the courses are read again.
  useEffect(() => {
    if (!sent) return;
    askStore.set({ sent: null });
    setReceipts((r) => ({ ...r, [sent.id]: { text: translate('om.my.asked'), ...undoOf(sent.answer) } }));
    void reread();
  }, [sent, reread]);

  // Drops receipts whose Undo window has ended, even when nothing else happens on the page.
  useEffect(() => {
    const { wakeIn } = liveReceipts(receipts, Date.now());
    if (wakeIn === null) return;
    const t = window.setTimeout(() => setReceipts((r) => liveReceipts(r, Date.now()).live), wakeIn);
    return () => window.clearTimeout(t);
  }, [receipts]);

  const run = async (key: string, call: () => Promise<unknown>, text: string, after?: () => void) => {
    if (busy) return;
    setBusy(true);
    setFailed(null);
    try {
      const a = undoOf(await call());
      setReceipts((r) => ({ ...r, [key]: { text, ...a } }));
      after?.();
      await reread();
    } catch (e) {
      setFailed(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const undo = async (key: string, r: Receipt, then?: () => void) => {
    if (!r.undo) return;
    setReceipts((all) => Object.fromEntries(Object.entries(all).filter(([k]) => k !== key)));
    try {
      await $.undo(r.undo);
      then?.();
    } catch (e) {
      setFailed(errorText(e));
    }
    await reread();
  };

  if (!terms || (!mine && !err)) return <Loading />;
  const termChoice = <TermChoice terms={terms} value={term} onChange={setTerm} />;
  if (err) return <ErrorLine>{translate('om.my.readErr', { e: err })}</ErrorLine>;
  if (!mine!.linked) return <p role="note">{translate('om.my.notLinked')}</p>;
  const m = mine!;
  const lede = ledeOf(m.courses);
  const withDates = (c: MyCourse) =>
    [weeksInWords(c.weeks, true), c.start ? dateRange(c.start, c.end) : '', c.days !== null ? translate('om.my.days', { n: c.days }) : '']
      .filter(Boolean)
      .join(' · ');

  const ask = (c: MyCourse) => startAsk({ id: c.id, term, subject: askSubject(c), last: m.weeks.length || 60 });
  const half = Math.ceil(m.weeks.length / 2);
  const awayReceipt = receipts.away;

  return (
    <section className="om-my" data-my-courses>
      {termChoice}
      <p>{translate(lede.key, { ...lede.vars, date: lede.vars.date ? dateText(String(lede.vars.date)) : '' })}</p>
      {failed && (
        <ErrorLine>
          {translate('om.notDone')} {failed}
        </ErrorLine>
      )}
      {m.courses.map((c) => {
        const r = receipts[c.id];
        const tag = tagOf(c, writing?.id === c.id);
        return (
          <article key={c.id} className="om-card" data-course={c.id} data-state={c.state}>
            <h3>
              {c.code} · {c.title}
            </h3>
            <p>
              {[c.batches.join(', '), c.with.length ? translate('om.my.with', { names: c.with.join(', ') }) : translate('om.my.alone'), c.room || translate('om.my.noRoom')].join(' · ')}
            </p>
            <span className={`om-tag ${c.state}`} data-tag>
              {translate(tag.key, tag.vars)}
            </span>
            <p>{withDates(c)}</p>
            <Strip mine={m} c={c} />
            {c.weekNotes.map((n) => (
              <p key={n.n} className="om-note">
                {n.days === null ? translate('om.my.midSem', { n: n.n }) : translate(n.hol ? 'om.my.weekNoteHol' : 'om.my.weekNote', { n: n.n, days: n.days, hol: n.hol })}
              </p>
            ))}
            {c.answer && (
              <p>
                {translate('om.my.answer', { date: dateText(c.answer.at.slice(0, 10)) })} “{c.answer.reply}”
              </p>
            )}
            {c.state === 'notyet' && <p className="om-note">{translate('om.my.notAskedNote')}</p>}
            {c.state === 'confirmed' && c.forYou && <p className="om-note">{translate('om.my.forYou')}</p>}
            {r && (
              <p role="status" data-receipt>
                {r.text}{' '}
                {r.undo && (
                  <Button onClick={() => void undo(c.id, r, () => c.state === 'asked' && ask(c))}>
                    {translate('om.undo')}
                  </Button>
                )}
              </p>
            )}
            {!r && c.state === 'asked' && <p className="om-note">{translate('om.my.waiting')}</p>}
            {writing?.id === c.id ? (
              <div className="om-writer" data-writer>
                <p className="om-note">{translate('om.my.askSubject', { code: c.code || c.title, weeks: weeksInWords(c.weeks) })}</p>
                <Button onClick={endAsk}>{translate('om.cancel')}</Button>
              </div>
            ) : (
              <div className="om-acts">
                {actionsOf(c, !!r).map((a) =>
                  a === 'confirm' ? (
                    <Button key={a} kind="primary" disabled={busy} onClick={() => void run(c.id, () => $.confirmWeeks(c.id, term), translate('om.my.confirmed', { weeks: weeksInWords(c.weeks) }))}>
                      {translate('om.my.confirm', { weeks: weeksInWords(c.weeks) })}
                    </Button>
                  ) : a === 'ask' ? (
                    <Button key={a} disabled={busy} onClick={() => ask(c)}>
                      {translate('om.my.askChange')}
                    </Button>
                  ) : (
                    <Button key={a} disabled={busy} onClick={() => void run(c.id, () => $.withdrawAsk(c.ask!.id, term), translate('om.my.withdrawn'))}>
                      {translate('om.my.withdraw')}
                    </Button>
                  ),
                )}
              </div>
            )}
          </article>
        );
      })}
      <section className="om-away" data-away>
        <h3>{translate('om.my.awayTitle')}</h3>
        <p>{translate('om.my.awayLede')}</p>
        {[m.weeks.slice(0, half), m.weeks.slice(half)].map((group, i) => (
          <div key={i} className="om-weeks" role="group">
            {group.map((w) => (
              <button
                key={w.n}
                type="button"
                className="om-wkbtn"
                aria-pressed={m.away.includes(w.n)}
                disabled={busy}
                onClick={() =>
                  void run('away', () => $.setAway(toggledAway(m.away, w.n), term), translate(m.away.includes(w.n) ? 'om.my.notAway' : 'om.my.savedAway', { n: w.n }))
                }
              >
                W{w.n} <small>{w.days === null ? translate('om.my.exams') : dateText(w.start)}</small>
              </button>
            ))}
          </div>
        ))}
        <p>{m.away.length ? translate('om.my.sharedAway', { w: m.away.join(', ') }) : translate('om.my.noAway')}</p>
        {awayReceipt && (
          <p role="status">
            {awayReceipt.text} {awayReceipt.undo && <Button onClick={() => void undo('away', awayReceipt)}>{translate('om.undo')}</Button>}
          </p>
        )}
      </section>
    </section>
  );
}
