// The student's panels of the pack page's "During the term" tab: booking a talk, check-ins with the teacher,
// statements from people who watched the work, and the process signature.
import { useEffect, useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { confirmDialog, Loading, ErrorLine } from '../../frame/kit3';
import { coursePath, get, joinCall, post, useClock } from './api';
import { Said } from './parts';
import {
  beforeStart,
  bookingBody,
  canBook,
  coveringRooms,
  FORMATS,
  joinOpen,
  KINDS,
  mayAskWitness,
  mayBookCheckin,
  NEEDS,
  readSlots,
  readStudentCheckins,
  readWitnesses,
  shownSlots,
  shownTalks,
  witnessLoginOk,
  type Booking,
  type Talk,
} from './rules';
import { errorText } from '../../frame/apiCore';

type State = Record<string, unknown>;
interface PanelProps {
  course: string;
  state: State;
  onState: (s: State) => void;
}

/** "Talk about your work": the free times, the way to talk, needs, and the student's talks. */
export function TalkBooking({ course, state, onState }: PanelProps) {
  const now = useClock();
  const handedIn = !!state.mine && typeof state.mine === 'object' && (state.mine as State).withdrawn !== true;
  const allowed = handedIn && state.booking !== false;
  const [kind, setKind] = useState('first');
  const [slots, setSlots] = useState<ReturnType<typeof readSlots> | null>(null);
  const [b, setB] = useState<Booking>({ slot: '', format: '', needs: [], kind: 'first', aiQuestions: false, room: '' });
  const [said, setSaid] = useState<{ text: string; ok: boolean }>({ text: '', ok: true });
  const [reload, setReload] = useState(0);
  useEffect(() => {
    if (!allowed) return;
    let alive = true;
    get(coursePath(course, `/slots${kind !== 'first' ? `?kind=${encodeURIComponent(kind)}` : ''}`)).then(
      (v) => alive && setSlots(readSlots(v)),
      (e) => alive && (setSlots(readSlots({})), setSaid({ text: errorText(e), ok: false })),
    );
    return () => void (alive = false);
  }, [course, kind, allowed, reload]);
  const talks = shownTalks(state.talks);
  if (!allowed) {
    return (
      <section className="pot-book" data-panel="talk">
        <h2>{translate('pot.title')}</h2>
        <p>{translate('pot.handInFirst')}</p>
      </section>
    );
  }
  const list = slots ? shownSlots(slots.slots) : [];
  const chosen = list.find((s) => s.id === b.slot) ?? null;
  const rooms = coveringRooms(slots?.rooms ?? [], chosen);
  const book = async () => {
    try {
      onState(await post<State>(coursePath(course, '/book'), bookingBody({ ...b, kind })));
      setSaid({ text: translate('pot.booked'), ok: true });
      setB({ ...b, slot: '', room: '' });
    } catch (e) {
      setSaid({ text: errorText(e), ok: false });
    }
    setReload((n) => n + 1);
  };
  const cancel = async (t: Talk) => {
    if (!(await confirmDialog(translate('pot.cancelAsk'), translate('pot.cancel')))) return;
    try {
      onState(await post<State>(coursePath(course, '/cancel'), { defence: t.id }));
      setReload((n) => n + 1);
    } catch (e) {
      setSaid({ text: errorText(e), ok: false });
    }
  };
  return (
    <section className="pot-book" data-panel="talk">
      <h2>{translate('pot.title')}</h2>
      <p className="v3-sub">{translate('pot.notRecorded')}</p>
      {talks.length > 0 && (
        <ul className="pot-rows" data-talks="">
          {talks.map((t) => (
            <TalkRow key={t.id} talk={t} now={now} onCancel={() => void cancel(t)} />
          ))}
        </ul>
      )}
      {slots === null ? (
        <Loading />
      ) : (
        <div className="pot-form">
          {slots.kinds.length > 1 && (
            <fieldset>
              <legend>{translate('pot.whichTalk')}</legend>
              {KINDS.filter((k) => slots.kinds.includes(k)).map((k) => (
                <label key={k}>
                  <input type="radio" name="pot-kind" checked={kind === k} onChange={() => setKind(k)} /> {translate(`pot.kind.${k}`)}
                </label>
              ))}
            </fieldset>
          )}
          <fieldset data-slots="">
            <legend>{translate('pot.when')}</legend>
            {list.length === 0 ? (
              <p>{translate('pot.noSlots')}</p>
            ) : (
              list.map((s) => (
                <label key={s.id} data-slot={s.id}>
                  <input type="radio" name="pot-slot" checked={b.slot === s.id} onChange={() => setB({ ...b, slot: s.id, room: '' })} /> {s.when} ·{' '}
                  {translateCount('pot.minutes', s.minutes, { n: s.minutes })}
                </label>
              ))
            )}
          </fieldset>
          <fieldset data-formats="">
            <legend>{translate('pot.how')}</legend>
            {FORMATS.map((f) => (
              <label key={f} data-format={f}>
                <input type="radio" name="pot-format" checked={b.format === f} onChange={() => setB({ ...b, format: f, room: '' })} /> <b>{translate(`pot.fmt.${f}`)}</b>{' '}
                <small>{translate(`pot.fmtLead.${f}`)}</small>
              </label>
            ))}
          </fieldset>
          {b.format === 'host' &&
            chosen &&
            (rooms.length === 0 ? (
              <ErrorLine>{translate('poh.noRoom')}</ErrorLine>
            ) : (
              <label>
                {translate('poh.room')}{' '}
                <select value={b.room} onChange={(e) => setB({ ...b, room: e.target.value })}>
                  <option value="">{translate('poh.chooseRoom')}</option>
                  {rooms.map((r) => (
                    <option key={r.id} value={r.id}>
                      {r.name}
                    </option>
                  ))}
                </select>
              </label>
            ))}
          <fieldset>
            <legend>{translate('pot.needs')}</legend>
            {NEEDS.map((n) => (
              <label key={n}>
                <input type="checkbox" checked={b.needs.includes(n)} onChange={(e) => setB({ ...b, needs: e.target.checked ? [...b.needs, n] : b.needs.filter((x) => x !== n) })} />{' '}
                {translate(`pot.need.${n}`)}
              </label>
            ))}
          </fieldset>
          <label>
            <input type="checkbox" checked={b.aiQuestions} onChange={(e) => setB({ ...b, aiQuestions: e.target.checked })} /> {translate('pot.aiq')}
          </label>
          <div className="v3-btns">
            <button type="button" className="primary" data-act="book" disabled={!canBook(b, list, slots.rooms)} onClick={() => void book()}>
              {translate('pot.book')}
            </button>
          </div>
        </div>
      )}
      <Said {...said} />
    </section>
  );
}

function TalkRow({ talk, now, onCancel }: { talk: Talk; now: number; onCancel: () => void }) {
  const open = talk.state === 'booked' && joinOpen(talk.start, talk.minutes, now);
  return (
    <li data-talk={talk.id} data-state={talk.state}>
      <b>
        {talk.when} · {translate(`pot.fmt.${talk.format || 'video'}`)}
      </b>
      <small>
        {[translate(`pot.state.${talk.state || 'booked'}`), ...talk.needs.map((n) => translate(`pot.need.${n}`))].join(' · ')}
      </small>
      {talk.state === 'booked' && (
        <span className="v3-btns">
          {open ? (
            <button type="button" className="primary" data-act="join" onClick={() => joinCall(talk.id, 'student')}>
              {translate('pot.join')}
            </button>
          ) : (
            <small>{translate('pot.joinLater')}</small>
          )}
          {beforeStart(talk.start, now) && (
            <button type="button" className="pane-btn" onClick={onCancel}>
              {translate('pot.cancel')}
            </button>
          )}
        </span>
      )}
      {talk.result && (
        <div className="pot-result">
          <ul>
            {talk.result.outcomes.map((o) => (
              <li key={o.id}>
                {o.name}: {translate(o.met ? 'pot.met' : 'pot.notYet')} · {translate(`pot.level.${o.level}`)}
              </li>
            ))}
          </ul>
          {talk.result.notes && <p>{talk.result.notes}</p>}
          {talk.result.assurance && <p>{translate('pot.assured', { level: talk.result.assurance })}</p>}
        </div>
      )}
    </li>
  );
}

/** "Check-ins with your teacher": the held ones, the booked one, and free times while more may be booked. */
export function StudentCheckins({ course, state, onState }: PanelProps) {
  const now = useClock();
  const c = readStudentCheckins(state.checkins);
  const [said, setSaid] = useState<{ text: string; ok: boolean }>({ text: '', ok: true });
  if (!c || c.n <= 0) return null;
  const act = async (path: string, body: unknown) => {
    try {
      onState(await post<State>(coursePath(course, path), body));
      setSaid({ text: '', ok: true });
    } catch (e) {
      setSaid({ text: errorText(e), ok: false });
    }
  };
  const cancel = async (id: string) => {
    if (await confirmDialog(translate('pci.cancelAsk'), translate('pot.cancel'))) await act('/checkin-cancel', { checkin: id });
  };
  return (
    <section className="pci-student" data-panel="checkins">
      <h2>{translate('pci.title')}</h2>
      <p>{translate('pci.heldOf', { n: c.held.length, of: c.n })}</p>
      <ul className="pot-rows">
        {c.held.map((h) => (
          <li key={h.id}>
            <b>
              {h.when} · {translate(h.mode === 'call' ? 'pci.inCall' : 'pci.inStudio')}
            </b>
            {h.note && <small>{h.note}</small>}
          </li>
        ))}
      </ul>
      {c.booked && (
        <div data-checkin={c.booked.id}>
          <p>{translate('pci.booked', { when: c.booked.when, teacher: c.booked.teacher })}</p>
          <div className="v3-btns">
            {joinOpen(c.booked.start, c.booked.minutes, now) && (
              <button type="button" className="primary" onClick={() => joinCall(c.booked!.id, 'student')}>
                {translate('pot.join')}
              </button>
            )}
            {beforeStart(c.booked.start, now) && (
              <button type="button" className="pane-btn" onClick={() => void cancel(c.booked!.id)}>
                {translate('pot.cancel')}
              </button>
            )}
          </div>
        </div>
      )}
      {mayBookCheckin(c) &&
        (c.free.length === 0 ? (
          <p>{translate('pci.noneFree')}</p>
        ) : (
          <ul className="pot-rows">
            {shownSlots(c.free).map((f) => (
              <li key={f.id}>
                <b>{f.when}</b> <small>{[f.teacher, translateCount('pot.minutes', f.minutes, { n: f.minutes })].join(' · ')}</small>
                <button type="button" className="pane-btn" onClick={() => void act('/checkin-book', { slot: f.id })}>
                  {translate('pci.book')}
                </button>
              </li>
            ))}
          </ul>
        ))}
      <Said {...said} />
    </section>
  );
}

/** "People who watched the work grow": statements asked, given, withdrawn. */
export function Statements({ course, state, onState }: PanelProps) {
  const [login, setLogin] = useState('');
  const [said, setSaid] = useState<{ text: string; ok: boolean }>({ text: '', ok: true });
  if (state.witnessesOn !== true) return null;
  const ws = readWitnesses(state.witnesses);
  const act = async (path: string, body: unknown, done = '') => {
    try {
      onState(await post<State>(coursePath(course, path), body));
      setSaid({ text: done, ok: true });
      if (done) setLogin('');
    } catch (e) {
      setSaid({ text: errorText(e), ok: false });
    }
  };
  return (
    <section className="pwi" data-panel="statements">
      <h2>{translate('pwi.title')}</h2>
      <p className="v3-sub">{translate('pwi.who')}</p>
      <ul className="pot-rows">
        {ws.map((w) => (
          <li key={w.id} data-witness={w.id}>
            <b>{w.name}</b> <small>{translate(`pwi.state.${w.state}`)}</small>
            {w.state === 'given' && (
              <p>
                {translate(`pwi.rel.${w.relation}`)} · {translate(`pwi.often.${w.often}`)}
                <br />
                {w.text}
              </p>
            )}
            {(w.state === 'asked' || w.state === 'given') && (
              <button type="button" className="pane-btn" onClick={() => void act('/witness-cancel', { witness: w.id })}>
                {translate(w.state === 'asked' ? 'pwi.cancel' : 'pwi.dontUse')}
              </button>
            )}
          </li>
        ))}
      </ul>
      {mayAskWitness(ws) && (
        <div className="v3-btns">
          <label>
            {translate('pwi.login')} <input value={login} maxLength={60} onChange={(e) => setLogin(e.target.value)} />
          </label>
          <button type="button" className="pane-btn" disabled={!witnessLoginOk(login)} onClick={() => void act('/witness-ask', { login: login.trim() }, translate('pwi.asked'))}>
            {translate('pwi.ask')}
          </button>
        </div>
      )}
      <Said {...said} />
    </section>
  );
}

/** The process signature: an internal test, with no method installed in this version. */
export function ProcessSignature() {
  const [s, setS] = useState<Record<string, unknown> | null>(null);
  const [err, setErr] = useState('');
  useEffect(() => {
    let alive = true;
    get<Record<string, unknown>>('/v1/proof-signature').then(
      (v) => alive && setS(v ?? {}),
      (e) => alive && setErr(errorText(e)),
    );
    return () => void (alive = false);
  }, []);
  if (err) return <Said text={err} ok={false} />;
  if (!s) return null;
  const words = (s.words && typeof s.words === 'object' ? s.words : s) as Record<string, unknown>;
  const answer = String(s.answer ?? s.consent ?? '');
  const send = async (a: 'yes' | 'no') => {
    try {
      setS((await post<Record<string, unknown>>('/v1/proof-signature/consent', { answer: a, fp: words.fp ?? '' })) ?? { ...s, answer: a });
    } catch (e) {
      setErr(errorText(e));
    }
  };
  return (
    <section className="psg" data-panel="signature">
      <h2>{translate('psg.title')}</h2>
      <p className="v3-sub">{translate('psg.internal')}</p>
      {answer !== 'yes' ? (
        <>
          {typeof words.body === 'string' && <p>{words.body}</p>}
          <div className="v3-btns">
            <button type="button" className="pane-btn" onClick={() => void send('yes')}>
              {translate('psg.yes')}
            </button>
            {answer !== 'no' && answer !== 'withdrawn' && (
              <button type="button" className="pane-btn" onClick={() => void send('no')}>
                {translate('psg.no')}
              </button>
            )}
          </div>
        </>
      ) : (
        <>
          <p>{translate('psg.noMethod')}</p>
          <button type="button" className="pane-btn" onClick={() => void send('no')}>
            {translate('psg.stop')}
          </button>
        </>
      )}
    </section>
  );
}

/** Every panel of "During the term" that these screens own, in order. */
export function ProofTermPanels(props: PanelProps) {
  return (
    <div className="pot-term">
      <TalkBooking {...props} />
      <StudentCheckins {...props} />
      <Statements {...props} />
      <ProcessSignature />
    </div>
  );
}

/**
 * The course's proof page as far as these panels go: reads the proof state and shows the term panels; a talk named
 * in the view opens its call. The evidence pack page holds the same panels in its "During the term" tab.
 */
export function ProofTermScreen({ course, talk }: { course: string; talk?: string }) {
  const [state, setState] = useState<State | null>(null);
  const [err, setErr] = useState('');
  useEffect(() => {
    let alive = true;
    get<State>(coursePath(course, '')).then(
      (v) => alive && setState(v ?? {}),
      (e) => alive && setErr(errorText(e)),
    );
    return () => void (alive = false);
  }, [course]);
  useEffect(() => {
    if (talk) joinCall(talk, 'student');
  }, [talk]);
  if (err) return <ErrorLine className="v3-said is-err">{err}</ErrorLine>;
  if (!state) return <Loading />;
  return (
    <section className="pot-screen" data-screen="proof-term" data-course={course}>
      <h1>{translate('pot.page', { course: String(state.title ?? course) })}</h1>
      <ProofTermPanels course={course} state={state} onState={(s) => setState(s ?? {})} />
    </section>
  );
}
