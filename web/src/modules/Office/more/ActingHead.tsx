// The acting-Head card of the roles place, and the records place's renewal and weeks-not-available dialogs. An
// acting order counts only once the Head (without a Head, the platform lead) confirms it.
import { useEffect, useRef, useState } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { ApiError, errorText } from '../../../frame/apiCore';
import { Button, confirmDialog, ErrorLine } from '../../../frame/kit3';
import { $, arr, dateRange, dateText, gate, num, obj, str, whoOf, type Json, type OfficeMe } from '../model';
import { actingCalls } from './actingCalls';
import { PersonChoice, personKey, SaidLine, undoIdOf, type Said } from './parts';
import { termWeeks } from './records';
import { weeksInWords } from './weeks';
import { actingOrders, actingRefusal, firstOpenTerm, mayTakeOrderBack, openTerms, renewRefusal } from './roleRules';

const stale = (e: unknown) => e instanceof ApiError && (e.status === 404 || e.status === 409);

/** An undo that reads again afterwards, for a receipt. */
const undoOf = (a: unknown, after: () => void, t: string, set: (s: Said) => void) => {
  const id = undoIdOf(a);
  return id ? { undo: () => void $.undo(id).then(after, after).then(() => set({ ok: true, t })) } : {};
};

export function ActingHeadCard({ me, holders, people, narrow, reload }: { me: OfficeMe; holders: Json[]; people: { id: unknown; name: string }[]; narrow: boolean; reload: () => Promise<void> }) {
  const head = me.words.head;
  const who = me.headless ? translate('os.ah.lead') : head;
  const names = [me.faculty ?? '', me.person.name, me.account];
  const { waiting, inForce } = actingOrders(holders);
  const office = gate(whoOf(me), 'acting') === true;
  const [f, setF] = useState({ person: '', from: me.today, until: me.today, order: '' });
  const [said, setSaid] = useState<Said>(null);
  const [busy, setBusy] = useState(false);
  const title = useRef<HTMLHeadingElement>(null);
  if (!(me.can.acting === true || waiting.length || inForce.length)) return null;
  const run = async (call: () => Promise<unknown>, ok: (a: unknown) => Said) => {
    setBusy(true);
    try {
      const a = await call();
      await reload();
      window.dispatchEvent(new Event('kelm-office-me'));
      setSaid(ok(a));
    } catch (e) {
      if (stale(e)) await reload();
      setSaid({ ok: false, t: translate('om.notChanged'), s: errorText(e) });
    } finally {
      setBusy(false);
    }
  };
  const line = (h: Json) => ({ name: str(h.name), head, from: dateText(str(h.from)), until: dateText(str(h.until)), ref: str(h.order) });
  const takeBack = async (h: Json) => {
    const v = line(h);
    if (!(await confirmDialog(`${translate('os.ah.takeBackQ')} ${translate('os.ah.takeBackText', v)}`, translate('os.ah.takeBack')))) return;
    await run(
      () => $.withdrawClaim(h.claim ?? h.id),
      () => ({ ok: true, t: translate('os.ah.takenBack', { name: v.name }) }),
    );
    title.current?.focus();
  };
  const record = () => {
    const no = actingRefusal(f);
    if (no) return setSaid({ ok: false, t: translate('om.notChanged'), s: translate(no) });
    const chosen = people.find((p) => personKey(p) === f.person);
    const name = chosen?.name ?? f.person;
    const vars = { name, head, from: dateText(f.from), until: dateText(f.until), who };
    void run(
      () => actingCalls.acting({ person: chosen?.id ?? f.person, from: f.from, until: f.until, order: f.order.trim() }),
      (a) => ({ ok: true, t: translate('os.ah.recorded', vars), s: translate(me.headless ? 'os.ah.toldNoHead' : 'os.ah.told', vars), ...undoOf(a, () => void reload(), translate('om.rec.undone'), setSaid) }),
    );
  };
  return (
    <section className="om-form" data-acting-card>
      <h2 ref={title} tabIndex={-1}>
        {translate('os.ah.title', { head })}
      </h2>
      <p>{translate(me.headless ? 'os.ah.ledeLead' : 'os.ah.lede', { head })}</p>
      {waiting.length > 0 && (
        <>
          <h3>{translate('os.ah.waiting', { who })}</h3>
          <ul className="om-list">
            {waiting.map((h) => (
              <li key={String(h.id)} data-order={String(h.id)}>
                <strong>{str(h.name)}</strong> · {dateRange(str(h.from), str(h.until))} · {translate('os.ah.order', { ref: str(h.order) })}{' '}
                <span className="om-tag">{translate('os.ah.notYet')}</span>{' '}
                {mayTakeOrderBack(h, names) && (
                  <Button disabled={busy} onClick={() => void takeBack(h)}>
                    {translate('os.ah.takeBack')}
                  </Button>
                )}
              </li>
            ))}
          </ul>
        </>
      )}
      <h3>{translate('os.ah.inForce')}</h3>
      {inForce.length === 0 ? (
        <p>{translate('os.ah.none', { head })}</p>
      ) : (
        <ul className="om-list">
          {inForce.map((h) => (
            <li key={String(h.id)} data-order={String(h.id)}>
              <strong>{str(h.name)}</strong> · {dateRange(str(h.from), str(h.until))} · {translate('os.ah.order', { ref: str(h.order) })}
              {h.now !== false && <span className="om-tag"> {translate('os.ah.now')}</span>}{' '}
              {office && (
                <Button
                  disabled={busy}
                  onClick={() => void run(() => actingCalls.endActing(h.id), (a) => ({ ok: true, t: translate('os.ah.ended'), ...undoOf(a, () => void reload(), translate('om.rec.undone'), setSaid) }))}
                >
                  {translate('os.ah.end')}
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
      {office && !narrow && (
        <div data-acting-form>
          <PersonChoice label={translate('os.ro.person')} people={people} value={f.person} onChange={(person) => setF({ ...f, person })} blank />
          <label className="om-field">
            {translate('om.dg.from')}
            <input type="date" value={f.from} onChange={(e) => setF({ ...f, from: e.target.value })} />
          </label>
          <label className="om-field">
            {translate('om.dg.until')}
            <input type="date" min={f.from} value={f.until} onChange={(e) => setF({ ...f, until: e.target.value })} />
          </label>
          <label className="om-field">
            {translate('os.ah.ref')}
            <input maxLength={120} value={f.order} onChange={(e) => setF({ ...f, order: e.target.value })} />
          </label>
          <p className="om-note">{translate('os.ah.refHint')}</p>
          <Button kind="primary" disabled={busy} onClick={record}>
            {translate('os.ah.record')}
          </Button>
        </div>
      )}
      <SaidLine said={said} />
    </section>
  );
}

type Done = (t: string, s: string | undefined, answer: unknown) => void;

export function RenewDialog({ me, person, done, cancel }: { me: OfficeMe; person: Json; done: Done; cancel: () => void }) {
  const present = str(obj(person.record)?.tenureUntil);
  const [term, setTerm] = useState<{ name: string; end: string } | null>(null);
  const [until, setUntil] = useState('');
  const [why, setWhy] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const head = me.words.head;
  useEffect(() => {
    void $.termsList().then((a) => {
      const t = arr<Json>(obj(a)?.terms).find((x) => str(x.key) === me.term.id);
      if (!t) return;
      setTerm({ name: str(t.name), end: str(t.end) });
      setUntil((u) => u || (str(t.end) > present ? str(t.end) : ''));
    }, () => undefined);
  }, [me.term.id, present]);
  const name = str(person.name);
  const renew = async () => {
    const no = renewRefusal(until, present);
    if (no) return setWhy(translate(no.key, { d: no.d ? dateText(no.d) : '' }));
    setBusy(true);
    try {
      const a = await actingCalls.renew(person.id, until);
      const told = num(obj(a)?.told) ?? arr(obj(a)?.told).length;
      done(translate('os.rn.renewed', { name, d: dateText(until) }), translateCount('os.rn.told', told || 1, { head, n: told || 1 }), a);
    } catch (e) {
      setWhy(errorText(e));
      setBusy(false);
    }
  };
  return (
    <section className="om-form" role="dialog" aria-label={translate('os.rn.title', { name })} data-renew>
      <h3>{translate('os.rn.title', { name })}</h3>
      <p>{present ? translate('os.rn.runsTo', { d: dateText(present) }) : translate('os.rn.noEnd')}</p>
      <label className="om-field">
        {translate('om.rec.tenureUntil')}
        <input type="date" min={present || undefined} value={until} onChange={(e) => setUntil(e.target.value)} />
      </label>
      {term && <p className="om-note">{translate('os.rn.termEnds', { term: term.name, d: dateText(term.end) })}</p>}
      <p className="om-note">{translate('os.rn.headTold', { head })}</p>
      {why && <ErrorLine>{why}</ErrorLine>}
      <Button kind="primary" disabled={busy} onClick={() => void renew()}>
        {translate('os.rn.renew')}
      </Button>
      <Button onClick={cancel}>{translate('om.cancel')}</Button>
    </section>
  );
}

export function UnavailableDialog({ me, person, done, cancel }: { me: OfficeMe; person: Json; done: Done; cancel: () => void }) {
  const [terms, setTerms] = useState<Json[]>([]);
  const [term, setTerm] = useState('');
  const [weeks, setWeeks] = useState<number[]>([]);
  const [why, setWhy] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const head = me.words.head;
  const name = str(person.name);
  useEffect(() => {
    void $.termsList().then((a) => {
      const offered = openTerms(arr<Json>(obj(a)?.terms), me.today);
      setTerms(offered);
      setTerm(firstOpenTerm(offered, me.today, me.term.id));
    }, () => setTerm(me.term.id));
  }, [me.today, me.term.id]);
  const t = terms.find((x) => str(x.key) === term);
  const list = t ? termWeeks(str(t.start), str(t.end)) : [];
  const send = async () => {
    if (!weeks.length) return setWhy(translate('os.un.choose'));
    setBusy(true);
    try {
      const a = await actingCalls.unavailable(person.id, term, weeks);
      done(translate('os.un.sent', { head, name, weeks: weeksInWords(weeks), term: str(t?.name) || term }), translate('os.un.sentLine', { head }), a);
    } catch (e) {
      setWhy(errorText(e));
      setBusy(false);
    }
  };
  return (
    <section className="om-form" role="dialog" aria-label={translate('os.un.title', { name, term: str(t?.name) })} data-unavailable-form>
      <h3>{translate('os.un.title', { name, term: str(t?.name) })}</h3>
      {terms.length > 1 && (
        <label className="om-field">
          {translate('om.my.term')}
          <select
            value={term}
            onChange={(e) => {
              setTerm(e.target.value);
              setWeeks([]);
            }}
          >
            {terms.map((x) => (
              <option key={str(x.key)} value={str(x.key)}>
                {str(x.name)}
              </option>
            ))}
          </select>
        </label>
      )}
      <p className="om-note">{translate('os.un.lede', { head })}</p>
      <div className="om-acts" data-weeks>
        {list.map((w) => (
          <button
            key={w.n}
            type="button"
            aria-pressed={weeks.includes(w.n)}
            onClick={() => setWeeks((ws) => (ws.includes(w.n) ? ws.filter((x) => x !== w.n) : [...ws, w.n].sort((a, b) => a - b)))}
          >
            W{w.n} <small>{dateText(w.monday)}</small>
          </button>
        ))}
      </div>
      <p>{weeks.length ? weeksInWords(weeks) : translate('os.un.choose')}</p>
      {why && <ErrorLine>{why}</ErrorLine>}
      <Button kind="primary" disabled={busy} onClick={() => void send()}>
        {translate('os.un.send', { head })}
      </Button>
      <Button onClick={cancel}>{translate('om.cancel')}</Button>
    </section>
  );
}

export type RecordDialogKind = { kind: 'renew' | 'unavailable'; p: Json };

/** The records place's renewal or weeks-not-available dialog; `said` gets the receipt and the answer. */
export function RecordDialog({ me, dialog, close, said }: { me: OfficeMe; dialog: RecordDialogKind; close: () => void; said: Done }) {
  const done: Done = (t, s, a) => {
    close();
    said(t, s, a);
  };
  return dialog.kind === 'renew' ? <RenewDialog me={me} person={dialog.p} done={done} cancel={close} /> : <UnavailableDialog me={me} person={dialog.p} done={done} cancel={close} />;
}
