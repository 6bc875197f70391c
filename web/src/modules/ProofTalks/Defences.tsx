// The examiners' page "Defences": own talks and free times behind the examiner compact, getting ready with
// calibration samples, hosts, and for coordinators the pool, second examiners and agreement; and one talk's page.
import { useCallback, useEffect, useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { confirmDialog, Loading, Tabs, ErrorLine } from '../../frame/kit3';
import { get, joinCall, post, readPool, useClock, type Pool } from './api';
import { PackLine } from './packView';
import { LevelPicks, OfferTime, Said } from './parts';
import { compactReady, conflictNames, defenceTabs, joinOpen, levelDistance, mayJudge, noteOk, placeOk, readTalk, ROOM_LENGTHS, sampleBody, sampleReady, staffLoginOk, type DefenceTab, type SampleDraft } from './rules';
import { errorText } from '../../frame/apiCore';

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const list = (v: unknown): Rec[] => (Array.isArray(v) ? v.map(rec) : []);
const s = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const LANGS = ['en', 'hi', 'ta', 'te'] as const;

/** A POST that answers the page's new state or says what failed. */
function useAct(reload: () => void) {
  const [said, setSaid] = useState({ text: '', ok: true });
  const act = async (path: string, body: unknown = {}, ok = '') => {
    try {
      const v = await post(path, body);
      setSaid({ text: ok, ok: true });
      reload();
      // A success answers something even when the server's answer is empty.
      return v ?? {};
    } catch (e) {
      setSaid({ text: errorText(e), ok: false });
      return null;
    }
  };
  return { said, act };
}

export function DefencesScreen({ talk, tab }: { talk?: string; tab?: string }) {
  const [pool, setPool] = useState<Pool | null>(null);
  const [talks, setTalks] = useState<Rec[]>([]);
  const [err, setErr] = useState('');
  const [open, setOpen] = useState<string | null>(talk ?? null);
  const load = useCallback(() => {
    get('/v1/proof-pool').then((v) => setPool(readPool(v)), (e) => setErr(errorText(e)));
    get<Rec>('/v1/proof-defences').then((v) => setTalks(list(rec(v).defences ?? rec(v).talks ?? v)), () => setTalks([]));
  }, []);
  useEffect(load, [load]);
  const tabs = pool ? defenceTabs(pool) : [];
  const [chosen, setChosen] = useState<DefenceTab | null>(null);
  if (err) return <ErrorLine className="v3-said is-err">{err}</ErrorLine>;
  if (!pool) return <Loading />;
  if (open) return <TalkPage id={open} onBack={() => (setOpen(null), load())} />;
  const current = chosen ?? (tabs.includes(tab as DefenceTab) ? (tab as DefenceTab) : tabs[0]);
  return (
    <section className="pot-defences" data-screen="defences">
      <h1>{translate('pot.defences')}</h1>
      {tabs.length === 0 ? (
        <p>{translate('pot.notInPool')}</p>
      ) : (
        <>
          <Tabs label={translate('pot.defences')} value={current!} onChange={setChosen} tabs={tabs.map((id) => ({ id, label: translate(`pot.tab.${id}`) }))} />
          {current === 'mine' && <MyTalks pool={pool} talks={talks} open={setOpen} reload={load} />}
          {current === 'ready' && <Calibration admin={pool.admin} />}
          {current === 'hosts' && <Hosts admin={pool.admin} />}
          {current === 'pool' && <PoolPanel />}
        </>
      )}
    </section>
  );
}

function MyTalks({ pool, talks, open, reload }: { pool: Pool; talks: Rec[]; open: (id: string) => void; reload: () => void }) {
  const me = rec(pool.raw.me ?? pool.raw);
  const accepted = me.compact === true || me.accepted === true;
  const { said, act } = useAct(reload);
  const [conflicts, setConflicts] = useState(() => (Array.isArray(me.conflicts) ? (me.conflicts as unknown[]).map(s).join(', ') : ''));
  const [note, setNote] = useState('');
  const [langs, setLangs] = useState<string[]>(['en']);
  if (!accepted) {
    return (
      <div data-compact="">
        <h2>{translate('pot.compact.title')}</h2>
        <ol>
          {[1, 2, 3, 4, 5].map((n) => (
            <li key={n}>{translate(`pot.compact.p${n}`)}</li>
          ))}
        </ol>
        <label>
          {translate('pot.conflicts')} <textarea value={conflicts} onChange={(e) => setConflicts(e.target.value)} />
        </label>
        <label>
          {translate('pot.compact.note')} <textarea value={note} maxLength={1000} onChange={(e) => setNote(e.target.value)} />
        </label>
        <fieldset>
          <legend>{translate('pot.compact.langs')}</legend>
          {LANGS.map((l) => (
            <label key={l}>
              <input type="checkbox" checked={langs.includes(l)} onChange={(e) => setLangs(e.target.checked ? [...langs, l] : langs.filter((x) => x !== l))} /> {translate(`pot.lang.${l}`)}
            </label>
          ))}
        </fieldset>
        <button type="button" className="primary" disabled={!compactReady(note, langs)} onClick={() => void act('/v1/proof-pool/compact', { conflicts: conflictNames(conflicts), note, langs })}>
          {translate('pot.compact.accept')}
        </button>
        <Said {...said} />
      </div>
    );
  }
  const slots = list(me.slots);
  return (
    <div data-my-talks="">
      <ul className="pot-rows">
        {talks.map((t) => {
          const x = readTalk(t);
          return (
            <li key={x.id}>
              <button type="button" data-defence={x.id} onClick={() => open(x.id)}>
                <b>{[x.when, s(t.title)].filter(Boolean).join(' · ')}</b>
                <small>{[s(t.course), translate(`pot.fmt.${x.format || 'video'}`), ...x.needs.map((n) => translate(`pot.need.${n}`)), translate(`pot.state.${x.state || 'booked'}`)].join(' · ')}</small>
              </button>
            </li>
          );
        })}
      </ul>
      <h2>{translate('pot.conflicts')}</h2>
      <textarea value={conflicts} onChange={(e) => setConflicts(e.target.value)} />
      <div className="v3-btns">
        <button type="button" className="pane-btn" onClick={() => void act('/v1/proof-pool/conflicts', { conflicts: conflictNames(conflicts) }, translate('pot.savedList'))}>
          {translate('pot.saveList')}
        </button>
        <small>{translate('pot.cap', { n: Number(me.talks ?? 0), cap: Number(me.cap ?? 0) })}</small>
      </div>
      <h2>{translate('pot.freeTimes')}</h2>
      <p className="v3-sub">{translate('pot.freeLead')}</p>
      <ul className="pot-rows">
        {slots.map((t) => (
          <li key={s(t.id)}>
            {s(t.when)} · {translateCount('pot.minutes', Number(t.minutes ?? 0), { n: Number(t.minutes ?? 0) })}
            {t.booked !== true && (
              <button type="button" className="pane-btn" onClick={() => void act('/v1/proof-pool/slots', { remove: [t.id] })}>
                {translate('pom.s.remove')}
              </button>
            )}
          </li>
        ))}
      </ul>
      <OfferTime lengths={[20, 30, 40]} initial={30} onOffer={(at, minutes) => void act('/v1/proof-pool/slots', { add: [{ start: at, minutes }] })} />
      <Said {...said} />
    </div>
  );
}

function TalkPage({ id, onBack }: { id: string; onBack: () => void }) {
  const now = useClock();
  const path = `/v1/proof-defence/${encodeURIComponent(id)}`;
  const [t, setT] = useState<Rec | null>(null);
  const [err, setErr] = useState('');
  const load = useCallback(() => get<Rec>(path).then((v) => setT(rec(v)), (e) => setErr(errorText(e))), [path]);
  useEffect(() => void load(), [load]);
  const { said, act } = useAct(() => void load());
  const [questions, setQuestions] = useState<{ text: string; from?: string }[]>([]);
  const [mine, setMine] = useState('');
  const [declared, setDeclared] = useState('');
  const [levels, setLevels] = useState<Record<string, string>>({});
  const [note, setNote] = useState('');
  const [alone, setAlone] = useState(false);
  if (err) return <ErrorLine className="v3-said is-err">{err}</ErrorLine>;
  if (!t) return <Loading />;
  const x = readTalk(t);
  const open = x.state === 'booked' && joinOpen(x.start, x.minutes, now);
  const outcomes = list(t.outcomes);
  const judged = !!t.mine && Object.keys(rec(t.mine)).length > 0;
  const identity = rec(t.identity).result;
  const hosted = rec(t.hosted);
  const record = async (answer: string) => {
    if (await confirmDialog(translate('pot.id.confirm', { answer: translate(`pot.id.${answer}`) }))) void act(`${path}/identity`, { result: answer });
  };
  const draftAi = async () => {
    const v = rec(await act(`${path}/questions`, {}));
    setQuestions((q) => [...q, ...list(v.questions).map((d) => ({ text: s(d.text ?? d.q), from: s(d.from) }))]);
  };
  return (
    <section className="pot-talk" data-talk-page={id}>
      <button type="button" className="page-back" onClick={onBack}>
        ‹ {translate('pot.defences')}
      </button>
      <h1>{s(t.student) || translate('pot.nameHidden')}</h1>
      <p>{[x.when, s(t.course), translate(`pot.fmt.${x.format || 'video'}`), ...x.needs.map((n) => translate(`pot.need.${n}`))].join(' · ')}</p>
      <div className="v3-btns">
        {open && (
          <button type="button" className="primary" data-act="join" onClick={() => joinCall(id, 'examiner')}>
            {translate('pot.join')}
          </button>
        )}
        {!judged && (
          <button type="button" className="pane-btn" onClick={async () => (await confirmDialog(translate('pot.technicalAsk'))) && void act(`${path}/technical`)}>
            {translate('pot.technical')}
          </button>
        )}
      </div>
      <h2>{translate('pot.packHanded')}</h2>
      <PackLine course={s(t.course)} pack={rec(t.pack)} />
      <h2>{translate('pot.q.title')}</h2>
      {t.aiQuestions === true ? (
        <button type="button" className="pane-btn" onClick={() => void draftAi()}>
          {translate('pot.q.draft')}
        </button>
      ) : (
        <p>{translate('pot.q.noAi')}</p>
      )}
      <ul>
        {questions.map((q, i) => (
          <li key={i}>
            {q.text} {q.from !== undefined && <small>{translate('pot.q.aiMark', { from: q.from })}</small>}
          </li>
        ))}
      </ul>
      <input value={mine} aria-label={translate('pot.q.mine')} placeholder={translate('pot.q.mine')} onChange={(e) => setMine(e.target.value)} />
      <button type="button" className="pane-btn" disabled={!mine.trim()} onClick={() => (setQuestions((q) => [...q, { text: mine.trim() }]), setMine(''))}>
        {translate('pot.q.add')}
      </button>
      <p className="v3-sub">{translate('pot.q.kept')}</p>
      <h2>{translate('pot.id.title')}</h2>
      {hosted.place ? (
        <p>{translate('pot.id.byHost')}</p>
      ) : identity ? (
        <p>{translate(`pot.id.${s(identity)}`)}</p>
      ) : (
        <div className="v3-btns">
          {open && (
            <button type="button" className="pane-btn" onClick={async () => setDeclared(s(rec(await get(`${path}/declared`).catch(() => ({}))).name))}>
              {translate('pot.id.show')}
            </button>
          )}
          {declared && <b>{declared}</b>}
          {['match', 'nomatch', 'unchecked'].map((a) => (
            <button key={a} type="button" className="pane-btn" onClick={() => void record(a)}>
              {translate(`pot.id.${a}`)}
            </button>
          ))}
        </div>
      )}
      <h2>{translate('pot.j.title')}</h2>
      {judged ? (
        <p>{translate('pot.j.recorded')}</p>
      ) : (
        <div data-judge="">
          <LevelPicks outcomes={outcomes.map((o) => ({ id: s(o.id), name: s(o.name) }))} levels={levels} onChange={setLevels} />
          <textarea aria-label={translate('pot.j.note')} value={note} maxLength={3000} onChange={(e) => setNote(e.target.value)} />
          {t.pairs === true && Number(t.examiners ?? 1) < 2 && <p>{translate('pot.j.noSecond')}</p>}
          {t.pairs === true && (
            <label>
              <input type="checkbox" checked={alone} onChange={(e) => setAlone(e.target.checked)} /> {translate('pot.j.alone')}
            </label>
          )}
          <button
            type="button"
            className="primary"
            disabled={!mayJudge({ levels, note, alone }, { outcomes: outcomes.map((o) => s(o.id)), pairs: t.pairs === true, examiners: Number(t.examiners ?? 1), start: x.start, now })}
            onClick={() => void act(`${path}/judge`, { levels, note, alone })}
          >
            {translate('pot.j.send')}
          </button>
          <p className="v3-sub">{translate('pot.j.rule')}</p>
        </div>
      )}
      <Said {...said} />
    </section>
  );
}

function Calibration({ admin }: { admin: boolean }) {
  const [samples, setSamples] = useState<Rec[] | null>(null);
  const [calib, setCalib] = useState<Rec>({});
  const [open, setOpen] = useState<Rec | null>(null);
  const [agree, setAgree] = useState<Rec | null>(null);
  const [levels, setLevels] = useState<Record<string, string>>({});
  const [note, setNote] = useState('');
  const [result, setResult] = useState<Rec | null>(null);
  const load = useCallback(() => {
    get<Rec>('/v1/proof-calibration').then(
      (v) => (setCalib(rec(v)), setSamples(list(rec(v).samples ?? v))),
      () => setSamples([]),
    );
    if (admin) get<Rec>('/v1/proof-agreement').then((v) => setAgree(rec(v)), () => setAgree(null));
  }, [admin]);
  useEffect(load, [load]);
  const { said, act } = useAct(load);
  if (!samples) return <Loading />;
  if (open) {
    const outs = list(open.outcomes);
    return (
      <div data-sample={s(open.id)}>
        <button type="button" className="page-back" onClick={() => (setOpen(null), setResult(null))}>
          ‹ {translate('pot.tab.ready')}
        </button>
        <h2>{s(open.name)}</h2>
        {result ? (
          <>
            <h3>{translate('cal.compare')}</h3>
            <ul>
              {outs.map((o) => {
                const anchor = rec(rec(result.anchor)[s(o.id)]);
                return (
                  <li key={s(o.id)}>
                    {s(o.name)}: {translate(`cal.d.${levelDistance(levels[s(o.id)] ?? '', s(anchor.level))}`)} · {s(anchor.reason)}
                  </li>
                );
              })}
            </ul>
          </>
        ) : (
          <>
            <LevelPicks outcomes={outs.map((o) => ({ id: s(o.id), name: s(o.name) }))} levels={levels} onChange={setLevels} />
            <textarea aria-label={translate('pot.j.note')} value={note} onChange={(e) => setNote(e.target.value)} />
            <button
              type="button"
              className="primary"
              disabled={!noteOk(note) || !outs.every((o) => levels[s(o.id)])}
              onClick={async () => setResult(rec(await act(`/v1/proof-calibration/${encodeURIComponent(s(open.id))}/practice`, { levels, note })))}
            >
              {translate('cal.practise')}
            </button>
          </>
        )}
        <Said {...said} />
      </div>
    );
  }
  return (
    <div data-calibration="">
      <p>{translate('cal.guide')}</p>
      <ul className="pot-rows">
        {samples.map((x) => (
          <li key={s(x.id)}>
            <button type="button" onClick={() => (setLevels({}), setNote(''), setOpen(x))}>
              <b>{s(x.name)}</b> {x.done === true && <small>{translate('cal.done')}</small>}
            </button>
          </li>
        ))}
      </ul>
      {admin && <MakeSample demos={list(calib.demos)} act={act} />}
      <Said {...said} />
      {admin && agree && (
        <div data-agreement="">
          <h2>{translate('cal.agree')}</h2>
          <ul>
            {list(agree.outcomes).map((o) => (
              <li key={s(o.id)}>{translate('cal.agreeLine', { name: s(o.name), met: s(o.met), exact: s(o.exact), kappa: s(o.kappa) })}</li>
            ))}
          </ul>
          {agree.overall !== undefined && <p>{translate('cal.agreeLine', { name: translate('cal.overall'), met: s(rec(agree.overall).met), exact: s(rec(agree.overall).exact), kappa: s(rec(agree.overall).kappa) })}</p>}
        </div>
      )}
    </div>
  );
}

function Hosts({ admin }: { admin: boolean }) {
  const [h, setH] = useState<Rec | null>(null);
  const load = useCallback(() => void get<Rec>('/v1/proof-host').then((v) => setH(rec(v)), () => setH({})), []);
  useEffect(load, [load]);
  const { said, act } = useAct(load);
  const [place, setPlace] = useState({ name: '', kind: 'college', town: '', state: '' });
  if (!h) return <Loading />;
  return (
    <div data-hosts="">
      <h2>{translate('poh.title')}</h2>
      <ul className="pot-rows">
        {list(h.places).map((p) => (
          <li key={s(p.id)}>
            <b>{s(p.name)}</b> <small>{[translate(`poh.kind.${s(p.kind) || 'other'}`), s(p.town), s(p.state), p.paused === true ? translate('poh.paused') : ''].filter(Boolean).join(' · ')}</small>
            {admin && (
              <button type="button" className="pane-btn" onClick={() => void act('/v1/proof-host/save', { place: p.id, paused: p.paused !== true })}>
                {translate(p.paused === true ? 'poh.reopen' : 'poh.pause')}
              </button>
            )}
            {h.staff === true && <HostRooms place={p} act={act} />}
            {admin && <AddStaff place={p} act={act} />}
          </li>
        ))}
      </ul>
      {h.staff === true && h.compact !== true && (
        <div data-host-compact="">
          <h3>{translate('poh.compact.title')}</h3>
          <ol>
            {[1, 2, 3, 4, 5].map((n) => (
              <li key={n}>{translate(`poh.compact.p${n}`)}</li>
            ))}
          </ol>
          <button type="button" className="primary" onClick={() => void act('/v1/proof-host/compact', {})}>
            {translate('poh.accept')}
          </button>
        </div>
      )}
      {list(h.talks).map((t) => (
        <HostCheck key={s(t.id)} talk={t} act={act} />
      ))}
      {admin && (
        <div className="v3-btns">
          <input aria-label={translate('poh.name')} placeholder={translate('poh.name')} maxLength={120} value={place.name} onChange={(e) => setPlace({ ...place, name: e.target.value })} />
          <select value={place.kind} onChange={(e) => setPlace({ ...place, kind: e.target.value })}>
            {['college', 'library', 'csc', 'other'].map((k) => (
              <option key={k} value={k}>
                {translate(`poh.kind.${k}`)}
              </option>
            ))}
          </select>
          <input aria-label={translate('poh.town')} placeholder={translate('poh.town')} maxLength={80} value={place.town} onChange={(e) => setPlace({ ...place, town: e.target.value })} />
          <input aria-label={translate('poh.state')} placeholder={translate('poh.state')} maxLength={80} value={place.state} onChange={(e) => setPlace({ ...place, state: e.target.value })} />
          <button type="button" className="pane-btn" disabled={!placeOk(place)} onClick={() => void act('/v1/proof-host/save', place)}>
            {translate('poh.add')}
          </button>
        </div>
      )}
      <Said {...said} />
    </div>
  );
}

const HOST_IDENTITY = ['match', 'nomatch', 'unchecked'] as const;

/**
 * The in-person check of one talk in a host's room: who the student is and whether the talk was held here, both
 * answered by the host and confirmed once; a recorded check is shown, not asked again.
 */
function HostCheck({ talk, act }: { talk: Rec; act: (path: string, body?: unknown, ok?: string) => Promise<unknown> }) {
  const check = rec(talk.check);
  const [identity, setIdentity] = useState('');
  const [held, setHeld] = useState<boolean | null>(null);
  const heldWord = (yes: boolean) => translate(yes ? 'poh.held.yes' : 'poh.held.no');
  if (check.done === true) {
    const known = HOST_IDENTITY.includes(check.identity as (typeof HOST_IDENTITY)[number]);
    return (
      <p className="v3-btns" data-host-check={s(talk.id)}>
        {s(talk.when)}{' '}
        {known && typeof check.held === 'boolean' ? translate('poh.checked', { identity: translate(`pot.id.${s(check.identity)}`), held: heldWord(check.held) }) : translate('poh.checkDone')}
      </p>
    );
  }
  const record = async () => {
    if (!identity || held === null) return;
    if (await confirmDialog(translate('poh.checkConfirm', { identity: translate(`pot.id.${identity}`), held: heldWord(held) }))) {
      void act('/v1/proof-host/check', { defence: talk.id, identity, held });
    }
  };
  const name = `host-check-${s(talk.id)}`;
  return (
    <fieldset className="v3-btns" data-host-check={s(talk.id)}>
      <legend>{s(talk.when)}</legend>
      <span role="radiogroup" aria-label={translate('pot.id.title')}>
        {HOST_IDENTITY.map((a) => (
          <label key={a}>
            <input type="radio" name={`${name}-id`} checked={identity === a} onChange={() => setIdentity(a)} /> {translate(`pot.id.${a}`)}
          </label>
        ))}
      </span>
      <span role="radiogroup" aria-label={translate('poh.held')}>
        {translate('poh.held')}{' '}
        {[true, false].map((yes) => (
          <label key={String(yes)}>
            <input type="radio" name={`${name}-held`} checked={held === yes} onChange={() => setHeld(yes)} /> {heldWord(yes)}
          </label>
        ))}
      </span>
      <button type="button" className="pane-btn" disabled={!identity || held === null} onClick={() => void record()}>
        {translate('poh.record')}
      </button>
    </fieldset>
  );
}

/** A host place's room times: offered by its staff, removed while not booked. */
function HostRooms({ place, act }: { place: Rec; act: (path: string, body?: unknown, ok?: string) => Promise<unknown> }) {
  const rooms = list(place.rooms);
  return (
    <div className="pot-host-rooms" data-host-rooms={s(place.id)}>
      <h3>{translate('poh.rooms')}</h3>
      {rooms.length === 0 ? (
        <p className="v3-sub">{translate('poh.noRooms')}</p>
      ) : (
        <ul className="pot-rows">
          {rooms.map((r) => (
            <li key={s(r.id)}>
              {s(r.when)} · {translateCount('pot.minutes', Number(r.minutes ?? 0), { n: Number(r.minutes ?? 0) })} · {translate(r.booked === true ? 'poh.booked' : 'pci.free')}
              {r.booked !== true && (
                <button type="button" className="pane-btn" onClick={() => void act('/v1/proof-host/rooms', { place: place.id, remove: [r.id] })}>
                  {translate('pom.s.remove')}
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      <OfferTime lengths={[...ROOM_LENGTHS]} initial={40} onOffer={(at, minutes) => void act('/v1/proof-host/rooms', { place: place.id, add: [{ start: at, minutes }] })} />
    </div>
  );
}

/** A coordinator adds a member of staff to a host place by user name. */
function AddStaff({ place, act }: { place: Rec; act: (path: string, body?: unknown, ok?: string) => Promise<unknown> }) {
  const [login, setLogin] = useState('');
  const staff = list(place.staff);
  return (
    <div className="v3-btns" data-host-staff={s(place.id)}>
      {staff.length > 0 && <small>{staff.map((m) => s(m.name) || s(m.login)).join(', ')}</small>}
      <input aria-label={translate('poh.staffLogin')} placeholder={translate('poh.staffLogin')} maxLength={60} value={login} onChange={(e) => setLogin(e.target.value)} />
      <button
        type="button"
        className="pane-btn"
        disabled={!staffLoginOk(login)}
        onClick={async () => {
          if (await act('/v1/proof-host/staff', { place: place.id, login: login.trim() }, translate('poh.staffAdded', { name: login.trim(), place: s(place.name) }))) setLogin('');
        }}
      >
        {translate('poh.addStaff')}
      </button>
    </div>
  );
}

/** A coordinator makes a calibration sample from a demo pack: a name, and an anchor level and reason per outcome. */
function MakeSample({ demos, act }: { demos: Rec[]; act: (path: string, body?: unknown, ok?: string) => Promise<unknown> }) {
  const [draft, setDraft] = useState<SampleDraft>({ pack: '', name: '', anchor: {} });
  const demo = demos.find((d) => s(d.id) === draft.pack);
  const outcomes = list(demo?.outcomes).map((o) => ({ id: s(o.id), name: s(o.name) }));
  const ids = outcomes.map((o) => o.id);
  const levels = Object.fromEntries(Object.entries(draft.anchor).map(([k, v]) => [k, v.level]));
  const setAnchor = (id: string, part: { level?: string; reason?: string }) =>
    setDraft({ ...draft, anchor: { ...draft.anchor, [id]: { level: draft.anchor[id]?.level ?? '', reason: draft.anchor[id]?.reason ?? '', ...part } } });
  if (demos.length === 0) return null;
  return (
    <div className="qovi-box" data-make-sample="">
      <h2>{translate('cal.make')}</h2>
      <select aria-label={translate('cal.demo')} value={draft.pack} onChange={(e) => setDraft({ pack: e.target.value, name: draft.name, anchor: {} })}>
        <option value="">{translate('cal.demo')}</option>
        {demos.map((d) => (
          <option key={s(d.id)} value={s(d.id)}>
            {s(d.title ?? d.name)}
          </option>
        ))}
      </select>
      <input aria-label={translate('cal.name')} placeholder={translate('cal.name')} maxLength={120} value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
      {demo && (
        <>
          <LevelPicks outcomes={outcomes} levels={levels} onChange={(l) => setDraft({ ...draft, anchor: Object.fromEntries(ids.map((id) => [id, { level: l[id] ?? '', reason: draft.anchor[id]?.reason ?? '' }])) })} />
          {outcomes.map((o) => (
            <label key={o.id} className="trail-field">
              <span>{translate('cal.reason', { name: o.name })}</span>
              <textarea maxLength={1000} value={draft.anchor[o.id]?.reason ?? ''} onChange={(e) => setAnchor(o.id, { reason: e.target.value })} />
            </label>
          ))}
        </>
      )}
      <button
        type="button"
        className="primary"
        disabled={!sampleReady(draft, ids)}
        onClick={async () => {
          if (await act('/v1/proof-calibration/mark', sampleBody(draft, ids), translate('cal.made', { name: draft.name.trim() }))) setDraft({ pack: '', name: '', anchor: {} });
        }}
      >
        {translate('cal.makeIt')}
      </button>
    </div>
  );
}

function PoolPanel() {
  const [p, setP] = useState<Rec | null>(null);
  const [sample, setSample] = useState<Rec[]>([]);
  const [login, setLogin] = useState('');
  const load = useCallback(() => {
    get<Rec>('/v1/proof-pool').then((v) => setP(rec(v)), () => setP({}));
    get<Rec>('/v1/proof-sample').then((v) => setSample(list(rec(v).talks ?? v)), () => setSample([]));
  }, []);
  useEffect(load, [load]);
  const { said, act } = useAct(load);
  if (!p) return <Loading />;
  return (
    <div data-pool="">
      <ul className="pot-rows">
        {list(p.pool).map((m) => (
          <li key={s(m.login)}>
            <b>{s(m.name)}</b> <small>{[s(m.login), translate(m.compact === true ? 'pot.p.accepted' : 'pot.p.notAccepted'), translate('pot.cap', { n: Number(m.talks ?? 0), cap: Number(m.cap ?? 0) }), translateCount('cal.practised', Number(m.practice ?? 0), { n: Number(m.practice ?? 0) })].join(' · ')}</small>
            <button type="button" className="pane-btn" onClick={() => void act('/v1/proof-pool/remove', { login: m.login })}>
              {translate('pom.s.remove')}
            </button>
          </li>
        ))}
      </ul>
      <div className="v3-btns">
        <input aria-label={translate('pwi.login')} value={login} onChange={(e) => setLogin(e.target.value)} />
        <button type="button" className="pane-btn" disabled={login.trim().length < 2} onClick={() => void act('/v1/proof-pool/add', { login: login.trim() })}>
          {translate('pot.p.add')}
        </button>
      </div>
      <h2>{translate('pot.p.second')}</h2>
      <ul className="pot-rows">
        {sample.map((t) => (
          <li key={s(t.id)}>
            <b>{s(t.when)}</b> <small>{s(t.course)}</small>
            {list(t.candidates).map((c) => (
              <button key={s(c.login)} type="button" className="pane-btn" onClick={() => void act(`/v1/proof-defence/${encodeURIComponent(s(t.id))}/second`, { login: c.login })}>
                {translate('pot.p.addSecond', { name: s(c.name) || s(c.login) })}
              </button>
            ))}
          </li>
        ))}
      </ul>
      <Said {...said} />
    </div>
  );
}

