// On a hand-in's page, for its teachers: whether everyone who made it agreed to AI reading, the consent requests made
// on it with each person's answer, and a request to show the hand-in or use one of its crits as an example.
// A course's field trials: the trials recorded and the form that records one.
import { useEffect, useRef, useState } from 'react';
import { translate } from '../../i18n/lang';
import { DURATIONS, PLACES } from '../../frame/consent';
import { ErrorLine } from '../../frame/kit3';
import { useDirty } from '../../frame/dirty';
import { str, type Thing } from '../../frame/wire/thing';
import {
  askables,
  canRecord,
  consentAskError,
  loadTrials,
  newRequestForm,
  newTrialForm,
  readHandinConsent,
  recordTrial,
  sendConsentRequest,
  type Askable,
  type Duration,
  type FieldTrial,
  type MadeRequest,
  type Place,
  type RequestForm,
  type TrialForm,
} from './consentAsk';

const answerWord = (answer: string) =>
  answer === 'yes' || answer === 'yesn' || answer === 'no' || answer === 'wd' ? translate(`cs.a.${answer}`) : translate('cs.rq.noAnswer');

const askLabel = (a: Askable) => (a.purpose === 'show-work' ? translate('cs.rq.askShow') : translate('cs.rq.askCrit', { kind: a.kind, who: a.who }));

/** A request made, named as the teacher asked it: the hand-in itself, or the crit of it by its kind and writer. */
function madeLabel(thing: Thing, r: MadeRequest): string {
  if (r.purpose !== 'crit-example') return translate('cs.rq.madeShow');
  const crit = thing.children.find((c) => String(c.id) === r.thing);
  return crit ? translate('cs.rq.madeCrit', { kind: str(crit.kindName) || str(crit.kind), who: str(crit.by) }) : translate('cs.rq.madeCritAny');
}

function RequestPanel({ slug, ask, onSent, onCancel }: { slug: string; ask: Askable; onSent: () => void; onCancel: () => void }) {
  const [form, setForm] = useState<RequestForm>(newRequestForm);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  // The form opens below the page's other sections: it comes into view whole.
  const box = useRef<HTMLFormElement>(null);
  useEffect(() => box.current?.scrollIntoView?.({ block: 'center' }), []);
  const send = async () => {
    setBusy(true);
    setError('');
    try {
      await sendConsentRequest(slug, ask, form);
      onSent();
    } catch (e) {
      setError(consentAskError(e));
    }
    setBusy(false);
  };
  return (
    <form
      ref={box}
      className="wire-make cs-request"
      data-consent-form={ask.purpose}
      onSubmit={(e) => {
        e.preventDefault();
        void send();
      }}
    >
      <h4>{askLabel(ask)}</h4>
      <label className="wire-field">
        <span>{translate('cs.rq.where')}</span>
        <select name="place" value={form.place} onChange={(e) => setForm((f) => ({ ...f, place: e.target.value as Place }))}>
          {PLACES.map((p) => (
            <option key={p} value={p}>
              {translate(`cs.place.${p}`)}
            </option>
          ))}
        </select>
      </label>
      <label className="wire-field">
        <span>{translate('cs.rq.howLong')}</span>
        <select name="until" value={form.until} onChange={(e) => setForm((f) => ({ ...f, until: e.target.value as Duration }))}>
          {DURATIONS.map((d) => (
            <option key={d} value={d}>
              {translate(`cs.until.${d}`)}
            </option>
          ))}
        </select>
      </label>
      <p className="v3-note">{translate('cs.rq.once')}</p>
      <div className="v3-btns">
        <button type="submit" className="primary" disabled={busy}>
          {translate(busy ? 'wire.sending' : 'cs.rq.send')}
        </button>
        <button type="button" className="pane-btn" disabled={busy} onClick={onCancel}>
          {translate('cs.rq.cancel')}
        </button>
      </div>
      {error && <ErrorLine className="v3-said is-err">{error}</ErrorLine>}
    </form>
  );
}

/** The maker's consents on a hand-in, as its teachers see them, and the requests they can still make. */
export function HandinConsentSection({ slug, thing, onChange }: { slug: string; thing: Thing; onChange: () => void }) {
  const [open, setOpen] = useState<string | null>(null);
  const [said, setSaid] = useState('');
  const consent = readHandinConsent(thing.raw.consent);
  if (!consent) return null;
  const open_ = askables(thing, consent);
  const keyOf = (a: Askable) => `${a.purpose}:${a.thing}`;
  const asking = open_.find((a) => keyOf(a) === open) ?? null;
  return (
    <section className="wire-consent" data-consent-section={consent.requests.length}>
      <h3>{translate('cs.rq.head')}</h3>
      {!consent.aiReading && (
        <p className="v3-note" data-consent-ai="off">
          {translate('cs.aiOff')}
        </p>
      )}
      {consent.requests.length > 0 && (
        <ul className="wire-children" data-consent-requests>
          {consent.requests.map((r, i) => (
            <li key={`${r.purpose}:${r.thing}:${i}`}>
              <strong>{madeLabel(thing, r)}</strong>
              {r.place && <> · {PLACES.includes(r.place as Place) ? translate(`cs.place.${r.place}`) : r.place}</>}
              {r.answers.length > 0 && (
                <ul>
                  {r.answers.map((a, j) => (
                    <li key={j}>
                      {a.name}: {answerWord(a.answer)}
                    </li>
                  ))}
                </ul>
              )}
            </li>
          ))}
        </ul>
      )}
      {open_.length > 0 && !asking && (
        <div className="v3-btns">
          {open_.map((a) => (
            <button
              key={keyOf(a)}
              type="button"
              className="pane-btn"
              data-consent-ask={a.purpose === 'show-work' ? 'show-work' : `crit-${a.thing}`}
              onClick={() => {
                setSaid('');
                setOpen(keyOf(a));
              }}
            >
              {askLabel(a)}
            </button>
          ))}
        </div>
      )}
      {asking && (
        <RequestPanel
          key={open!}
          slug={slug}
          ask={asking}
          onCancel={() => setOpen(null)}
          onSent={() => {
            setOpen(null);
            setSaid(translate('cs.asked'));
            onChange();
          }}
        />
      )}
      {said && (
        <p className="v3-said" role="status" data-consent-said>
          {said}
        </p>
      )}
    </section>
  );
}

function TrialRow({ t }: { t: FieldTrial }) {
  return (
    <li>
      <strong>{t.prototype}</strong> · {t.date}
      {t.place && <> · {t.place}</>}
      <span className="v3-sub">
        {' '}
        · {translate('cs.ft.formsKept', { n: t.forms, who: t.keptBy })}
        {t.file && <> · {t.file}</>}
      </span>
      {t.safety && <p className="v3-sub">{translate('cs.ft.safety')}: {t.safety}</p>}
      {t.ethics && <p className="v3-sub">{translate('cs.ft.ethics')}: {t.ethics}</p>}
    </li>
  );
}

const TRIAL_TEXTS: [keyof TrialForm, string, 'text' | 'date' | 'number' | 'area'][] = [
  ['prototype', 'cs.ft.prototype', 'text'],
  ['date', 'cs.ft.date', 'date'],
  ['place', 'cs.ft.place', 'text'],
  ['forms', 'cs.ft.forms', 'number'],
  ['keptBy', 'cs.ft.keptBy', 'text'],
  ['file', 'cs.ft.file', 'text'],
  ['safety', 'cs.ft.safety', 'area'],
  ['ethics', 'cs.ft.ethics', 'area'],
];

/** A course's field trials, for its teachers: the list, replaced by every answer, and the form recording a new one. */
export function FieldTrials({ slug }: { slug: string }) {
  const [trials, setTrials] = useState<FieldTrial[] | null>(null);
  const [form, setForm] = useState<TrialForm>(newTrialForm);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [said, setSaid] = useState('');
  useDirty(!busy && Object.values(form).some((v) => v.trim() !== ''));
  useEffect(() => {
    let live = true;
    loadTrials(slug).then(
      (t) => live && setTrials(t),
      (e) => live && setError(consentAskError(e)),
    );
    return () => {
      live = false;
    };
  }, [slug]);
  const record = async () => {
    setBusy(true);
    setError('');
    setSaid('');
    try {
      setTrials(await recordTrial(slug, form));
      setForm(newTrialForm());
      setSaid(translate('cs.ft.saved'));
    } catch (e) {
      setError(consentAskError(e));
    }
    setBusy(false);
  };
  return (
    <section className="wire-trials" data-field-trials={trials ? trials.length : 'loading'}>
      <h2>{translate('cs.ft.head')}</h2>
      {trials && trials.length === 0 && <p className="v3-empty">{translate('cs.ft.none')}</p>}
      {trials && trials.length > 0 && (
        <ul className="wire-children">
          {trials.map((t, i) => (
            <TrialRow key={i} t={t} />
          ))}
        </ul>
      )}
      <form
        className="wire-make"
        onSubmit={(e) => {
          e.preventDefault();
          if (canRecord(form)) void record();
        }}
      >
        {TRIAL_TEXTS.map(([name, label, kind]) => (
          <label key={name} className="wire-field">
            <span>{translate(label)}</span>
            {kind === 'area' ? (
              <textarea name={name} rows={2} value={form[name]} onChange={(e) => setForm((f) => ({ ...f, [name]: e.target.value }))} />
            ) : (
              <input
                name={name}
                type={kind}
                {...(kind === 'number' ? { min: 1, step: 1, placeholder: translate('cs.ft.atLeast1') } : {})}
                value={form[name]}
                onChange={(e) => setForm((f) => ({ ...f, [name]: e.target.value }))}
              />
            )}
          </label>
        ))}
        <div className="v3-btns">
          <button type="submit" className="primary" disabled={busy || !canRecord(form)}>
            {translate('cs.ft.record')}
          </button>
        </div>
      </form>
      {said && (
        <p className="v3-said" role="status" data-trials-said>
          {said}
        </p>
      )}
      {error && <ErrorLine className="v3-said is-err">{error}</ErrorLine>}
    </section>
  );
}
