// The Servers page: the built-in environments and the added course servers; switch, check again, remove, and add
// a new one after looking it up.
import { useEffect, useState } from 'react';
import { listen } from '../../platform';
import { currentLocale, translate } from '../../i18n/lang';
import { confirmDialog, leftEnvironmentFields, Said, studioStore, useStudio } from '../../frame/kit3';
import { goHomeFresh } from '../../frame/nav';
import { startStudio } from '../../frame/start';
import { CHECK_KEYS, errorKind, orderServers, viewProblems, type ServerView } from './rules';
import { serverAdd, serverCheck, serverLook, serverRemove, setEnvironment } from '../../frame/core/servers';

interface EnvRow {
  id: string;
  name: string;
  box?: unknown;
}

type Flow =
  | { step: 'type' }
  | { step: 'looking'; address: string }
  | { step: 'refused'; address: string; kind: string; detail: string }
  | { step: 'see'; view: ServerView; problems: string[] }
  | { step: 'adding'; view: ServerView }
  | { step: 'added'; id: string; domain: string };

const errText = (e: unknown) => (e instanceof Error ? e.message : String(e));
const reload = () => startStudio().catch(() => { /* a start that fails shows its own failure page */ });

export function Servers() {
  const state = useStudio((s) => s.state);
  const [flow, setFlow] = useState<Flow>({ step: 'type' });
  const [field, setField] = useState('');
  const [status, setStatus] = useState<{ ok: boolean; text: string } | null>(null);
  useEffect(() => {
    let off: (() => void) | null = null;
    let gone = false;
    void listen('servers-changed', () => void reload()).then((f) => (gone ? f() : (off = f)));
    return () => {
      gone = true;
      off?.();
    };
  }, []);
  const envs = ((state?.environments as EnvRow[] | undefined) ?? []).filter((e) => !e.box);
  const servers = orderServers((state?.servers as ServerView[] | undefined) ?? []);
  const current = String(state?.environment ?? '');

  const look = async () => {
    setStatus(null);
    const address = field.trim();
    if (!address) return setFlow({ step: 'refused', address, kind: 'bad-address', detail: '' });
    setFlow({ step: 'looking', address });
    try {
      const view = await serverLook<ServerView>(address);
      if (view.blocked) setFlow({ step: 'refused', address, kind: 'key-changed', detail: view.domain });
      else setFlow({ step: 'see', view, problems: viewProblems(view) });
    } catch (e) {
      setFlow({ step: 'refused', address, ...errorKind(errText(e)) });
    }
  };
  const add = async (view: ServerView) => {
    setFlow({ step: 'adding', view });
    try {
      const id = await serverAdd(view.id);
      setFlow({ step: 'added', id: typeof id === 'string' ? id : view.id, domain: view.domain });
      setField('');
      await reload();
    } catch (e) {
      setFlow({ step: 'refused', address: view.address, ...errorKind(errText(e)) });
    }
  };
  const check = async (id: string) => {
    setStatus(null);
    try {
      const outcome = await serverCheck(id);
      const said = CHECK_KEYS[outcome] ?? { ok: false, key: 'srv.blockedTitle' };
      setStatus({ ok: said.ok, text: translate(said.key) });
    } catch (e) {
      setStatus({ ok: false, text: errText(e) });
    }
    await reload();
  };
  const remove = async (s: ServerView) => {
    if (!(await confirmDialog(translate('srv.removeAsk', { domain: s.domain }), translate('srv.remove')))) return;
    setStatus(null);
    await serverRemove(s.id).catch((e: unknown) => setStatus({ ok: false, text: errText(e) }));
    await reload();
  };
  const use = async (id: string) => {
    if (id === current) return;
    try {
      await setEnvironment(id);
      studioStore.set(leftEnvironmentFields());
      goHomeFresh();
      await reload();
    } catch (e) {
      const text = errText(e);
      setStatus({ ok: false, text });
      if (text.startsWith('key-changed')) await reload();
    }
  };
  const edit = (v: string) => {
    setField(v);
    if (flow.step !== 'type') setFlow({ step: 'type' });
  };

  return (
    <div className="servers">
      <p className="v3-lede">{translate('srv.head')}</p>
      {envs.map((e) => (
        <article className="srv-card" key={e.id} data-server={e.id}>
          <h3>
            {e.name} {e.id === current && <span className="v3-chip">{translate('srv.current')}</span>}
          </h3>
          <p className="set-note">{translate('srv.builtIn')}</p>
          {e.id !== current && (
            <button type="button" className="pane-btn" onClick={() => void use(e.id)}>
              {translate('srv.use')}
            </button>
          )}
        </article>
      ))}
      {servers.map((s) =>
        s.blocked ? (
          <article className="srv-card is-blocked" key={s.id} data-server={s.id} role="alert">
            <h3>{translate('srv.blockedTitle')}</h3>
            <p>{translate('srv.blockedBody', { domain: s.domain })}</p>
            <dl className="v3-kv">
              <div className="v3-kv-row">
                <dt>{translate('srv.keyKept')}</dt>
                <dd>{s.fingerprint}</dd>
              </div>
              <div className="v3-kv-row">
                <dt>{translate('srv.keyNow')}</dt>
                <dd>{s.blocked.fingerprint}</dd>
              </div>
            </dl>
            <p>{translate('srv.blockedWhat')}</p>
            <button type="button" className="pane-btn" onClick={() => void remove(s)}>
              {translate('srv.remove')}
            </button>
          </article>
        ) : (
          <article className="srv-card" key={s.id} data-server={s.id}>
            <h3>
              {s.domain} <span className="v3-chip">{translate('srv.unverified')}</span>{' '}
              {s.id === current && <span className="v3-chip">{translate('srv.current')}</span>}
            </h3>
            <p className="set-note">{translate('srv.callsItself', { name: s.callsItself })}</p>
            <p className="set-note">
              {translate('srv.addedOn', { date: s.added ? new Date(s.added * 1000).toLocaleDateString(currentLocale()) : '', key: s.fingerprint })}
            </p>
            <div className="v3-btns">
              {s.id !== current && (
                <button type="button" className="pane-btn" onClick={() => void use(s.id)}>
                  {translate('srv.use')}
                </button>
              )}
              <button type="button" className="pane-btn" data-act="srv-check" onClick={() => void check(s.id)}>
                {translate('srv.check')}
              </button>
              <button type="button" className="pane-btn" onClick={() => void remove(s)}>
                {translate('srv.remove')}
              </button>
            </div>
          </article>
        ),
      )}
      {status && <Said ok={status.ok}>{status.text}</Said>}
      <h2 className="set-gtitle">{translate('srv.add')}</h2>
      <p className="set-note">{translate('srv.addNote')}</p>
      <form
        className="srv-form"
        onSubmit={(e) => {
          e.preventDefault();
          void look();
        }}
      >
        <label>
          {translate('srv.address')}
          <input type="url" inputMode="url" autoComplete="off" spellCheck={false} name="server-address" value={field} onChange={(e) => edit(e.target.value)} />
        </label>
        <small>{translate('srv.addressHint')}</small>
        <button type="submit" className="pane-btn primary" disabled={!field.trim() || flow.step === 'looking'}>
          {translate('srv.lookUp')}
        </button>
      </form>
      <FlowOut flow={flow} onAdd={(v) => void add(v)} onCancel={() => setFlow({ step: 'type' })} />
    </div>
  );
}

function FlowOut({ flow, onAdd, onCancel }: { flow: Flow; onAdd: (v: ServerView) => void; onCancel: () => void }) {
  if (flow.step === 'looking') return <Said>{translate('srv.looking')}</Said>;
  if (flow.step === 'refused') return <Said ok={false}>{translate(`srv.r.${flow.kind}`, { detail: flow.detail })}</Said>;
  if (flow.step === 'added') return <Said>{translate('srv.addedSaid', { domain: flow.domain })}</Said>;
  if (flow.step !== 'see' && flow.step !== 'adding') return null;
  const v = flow.view;
  const problems = flow.step === 'see' ? flow.problems : [];
  const rows: [string, string][] = [
    [translate('srv.signInPage'), v.signIn],
    [translate('srv.tools'), v.tools.map(([k, h]) => `${k} · ${h}`).join(', ')],
  ];
  if (v.sealed?.length) rows.push([translate('srv.sealed'), v.sealed.map(([n, h]) => `${n} · ${h}`).join(', ')]);
  if (v.sso?.length) rows.push([translate('srv.sso'), v.sso.map(([l, hs]) => `${l} (${hs.join(', ')})`).join('; ')]);
  if (v.swayam) rows.push([translate('srv.swayam'), 'swayam.gov.in']);
  if (v.updates) rows.push([translate('srv.updates'), v.updates]);
  if (v.languages?.length) rows.push([translate('srv.languages'), v.languages.join(', ')]);
  rows.push([translate('srv.key'), v.fingerprint]);
  return (
    <article className="srv-card srv-see" aria-label={translate('srv.seeTitle')}>
      <h3>{translate('srv.seeTitle')}</h3>
      <p className="srv-host">{v.host}</p>
      <p>
        <span className="v3-chip">{translate('srv.unverified')}</span> {translate('srv.callsItself', { name: v.callsItself })}
      </p>
      <h4>{translate('srv.asks')}</h4>
      <dl className="v3-kv">
        {rows.map(([k, val]) => (
          <div className="v3-kv-row" key={k}>
            <dt>{k}</dt>
            <dd>{val}</dd>
          </div>
        ))}
      </dl>
      <p className="set-note">{translate('srv.keyNote')}</p>
      {problems.length > 0 && <Said ok={false}>{translate('srv.problems', { list: problems.join('; ') })}</Said>}
      <div className="v3-btns">
        {flow.step === 'see' && problems.length === 0 && (
          <button type="button" className="pane-btn primary" data-act="srv-confirm" onClick={() => onAdd(v)}>
            {translate('srv.confirm')}
          </button>
        )}
        <button type="button" className="pane-btn" onClick={onCancel}>
          {translate('srv.cancel')}
        </button>
      </div>
    </article>
  );
}
