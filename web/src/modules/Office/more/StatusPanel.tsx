// The Office status panel on Office today: the term's steps in order with their counts, the teachers' asks to
// answer, and the batches whose teachers are asked to confirm their weeks.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, ErrorLine } from '../../../frame/kit3';
import { $, arr, dateText, momentText, obj, str, type Json, type OfficeMe } from '../model';
import { TermChoice, undoIdOf } from './parts';
import { SilentTeachers } from './VisitingQueries';
import { useOfferedTerms } from './useTerms';
import { askNewCourses } from './allotment';
import { panelTerm, readAsks, replyBy, stepLine, stepPlace, type Ask } from './status';

type Receipt = { at: string; text: string; undo: string | null; ok: boolean };

export function StatusPanel({ me, go }: { me: OfficeMe; go: (place: string) => void }) {
  const { terms, term, setTerm } = useOfferedTerms(
    me.today,
    (key) => $.steps(key).then(obj),
    (read) => panelTerm(read.map((r) => ({ key: r.key, steps: r.value ?? null })), me.term.id),
  );
  const [steps, setSteps] = useState<Json | null>(null);
  const [asks, setAsks] = useState<Ask[]>([]);
  const [err, setErr] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [receipt, setReceipt] = useState<Receipt | null>(null);
  const [replies, setReplies] = useState<Record<string, string>>({});
  const head = me.words.head;


  const read = useCallback(async () => {
    if (!term) return;
    try {
      const [s, a] = await Promise.all([$.steps(term), me.can.asks === true ? $.asks(term) : Promise.resolve(null)]);
      setSteps(obj(s));
      setAsks(readAsks(a));
      setErr(null);
    } catch (e) {
      setErr(errorText(e));
    }
  }, [term, me.can.asks]);
  useEffect(() => void read(), [read]);

  const act = async (at: string, call: () => Promise<unknown>, text: string) => {
    setBusy(true);
    try {
      const a = obj(await call()) ?? {};
      setReceipt({ at, text, undo: undoIdOf(a), ok: true });
    } catch (e) {
      setReceipt({ at, text: `${translate('om.notDone')} ${errorText(e)}`, undo: null, ok: false });
    } finally {
      setBusy(false);
      await read();
    }
  };
  const undo = async (id: string) => {
    setReceipt(null);
    await $.undo(id).catch(() => undefined);
    await read();
  };
  const receiptAt = (at: string) =>
    receipt?.at === at && (
      <p role={receipt.ok ? 'status' : 'alert'} data-receipt>
        {receipt.text} {receipt.undo && <Button onClick={() => void undo(receipt.undo!)}>{translate('om.undo')}</Button>}
      </p>
    );

  if (err) return <ErrorLine>{translate('om.st.readErr', { e: err })}</ErrorLine>;
  if (!steps) return null;
  const open = asks.filter((a) => a.state === 'asked');
  const t = obj(steps.term) ?? {};
  return (
    <section className="om-status" data-status-panel>
      <h2>{translate('om.st.title')}</h2>
      <TermChoice terms={terms ?? []} value={term} onChange={setTerm} />
      <p>{translate('om.st.lede', { term: str(t.name), start: t.start ? dateText(str(t.start)) : '' })}</p>
      {me.can.asks === true && (
        <section data-asks>
          <h3>{open.length ? translate('om.st.asksN', { n: open.length }) : translate('om.st.asksNone')}</h3>
          <ul className="om-list">
            {asks.map((a) => (
              <li key={a.id} data-ask={a.id}>
                <strong>{[a.who, a.code, a.weeksNow].filter(Boolean).join(' · ')}</strong> <span className="om-tag">{translate(`om.st.ask.${a.state}`)}</span>
                <br />
                {a.state === 'withdrawn' ? translate('om.st.withdrawnWords') : `“${a.text}”`}
                {a.at ? ` · ${momentText(a.at)}` : ''}
                {a.wanted ? ` · ${translate('om.st.wanted', { weeks: a.wanted })}` : ''}
                {a.reply && <span> · “{a.reply}”</span>}
                {a.state === 'asked' && (
                  <div className="om-acts">
                    <textarea
                      aria-label={translate('om.st.reply')}
                      maxLength={600}
                      value={replies[a.id] ?? ''}
                      onChange={(e) => setReplies({ ...replies, [a.id]: e.target.value })}
                    />
                    <Button kind="primary" disabled={busy} onClick={() => void act(`ask-${a.id}`, () => $.answerAsk(a.id, replies[a.id] ?? ''), translate('om.st.answered', { who: a.who }))}>
                      {translate('om.st.markAnswered')}
                    </Button>
                    <Button onClick={() => go('board')}>{translate('om.st.openBoard')}</Button>
                  </div>
                )}
                {receiptAt(`ask-${a.id}`)}
              </li>
            ))}
          </ul>
        </section>
      )}
      {me.can.confirmSend === true && (
        <section data-silent-teachers>
          {arr<Json>(steps.batches).map((b) => (
            <SilentTeachers key={str(b.group)} batch={b} busy={busy} act={(at, call, text) => void act(at, call, text)} term={term} receipt={receiptAt} />
          ))}
        </section>
      )}
      <section data-steps>
        <h3>{translate('om.st.steps')}</h3>
        <ol className="om-steps">
          {arr<Json>(steps.steps).map((s) => {
            const key = str(s.key);
            const line = stepLine(s);
            const place = stepPlace(key, me.role === 'head');
            return (
              <li key={key} data-step={key}>
                <strong>{translate(`tt.st.s.${key}`)}</strong> <span className={`om-tag ${str(s.state)}`}>{translate(`om.st.state.${str(s.state) || 'notyet'}`)}</span>
                <br />
                <span className="om-note">{translate(`tt.st.who.${key}`, { head })}</span>
                {key === 'confirm' && s.due ? <span className="om-note"> · {translate('om.st.replyBy', { date: dateText(str(s.due)) })}</span> : null}
                <br />
                {translate(line.key, { ...line.vars, head, at: line.vars.at ? momentText(String(line.vars.at)) : '' })}{' '}
                {place && <Button onClick={() => (key === 'approvals' && askNewCourses(), go(place))}>{translate('om.st.open')}</Button>}
              </li>
            );
          })}
        </ol>
      </section>
      {(me.can.confirmSend === true || me.can.plan === true) && (
        <section data-batches>
          <h3>{translate('om.st.batches')}</h3>
          <ul className="om-list">
            {arr<Json>(steps.batches).map((b) => {
              const group = str(b.group);
              const agreed = obj(b.agreed);
              const sent = obj(b.sent);
              return (
                <li key={group} data-batch={group}>
                  <strong>{str(b.label) || group}</strong> ·{' '}
                  {agreed ? translate('om.st.agreed', { by: str(agreed.by), at: momentText(str(agreed.at)) }) : translate('om.st.notAgreed')} ·{' '}
                  {translate('om.st.onBoard', { n: Number(b.courses ?? 0) })}
                  {sent && (
                    <>
                      {' · '}
                      {translate('om.st.asked', { at: momentText(str(sent.at)), due: dateText(str(sent.due)) })} · {translate('om.st.confirmedOf', { c: Number(b.confirmed ?? 0), n: Number(b.teachers ?? 0) })}
                    </>
                  )}{' '}
                  {agreed && !sent && me.can.confirmSend === true && (
                    <Button disabled={busy} onClick={() => void act(`batch-${group}`, () => $.sendConfirmations(group, replyBy(me.today), term), translate('om.st.askedToConfirm', { batch: str(b.label) || group }))}>
                      {translate('om.st.askConfirm')}
                    </Button>
                  )}
                  {!agreed && <Button onClick={() => go('lists')}>{translate('om.st.lists')}</Button>}
                  {receiptAt(`batch-${group}`)}
                </li>
              );
            })}
          </ul>
        </section>
      )}
    </section>
  );
}
