// The course site's pages addressed to one person: an invitation to a role in a course (with the reviewer compact)
// and a witness statement asked for a student's Diziv av Irarar.
import { useState } from 'react';
import { translate, withLanguage } from '../../i18n/lang';
import { api, errorText, signInInteractively } from '../../frame/apiCore';
import { openUrl } from '../../frame/core/window';
import { ErrorLine, Said, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { SITE_INVITE, type SitePage } from '../../frame/siteAddress';
import { Frame, Loaded, dateText, rec, str, usePage } from './pageLoad';
import { CONFLICTS_MAX, WITNESS_MAX, inviteErrors, inviteRole, witnessErrors, witnessState } from './people.rules';

function InviteGone({ load, retry }: { load?: { text: string; retry: boolean }; retry?: () => void }) {
  return (
    <Frame title={translate('wp1.inviteGone')}>
      <p data-invite-gone="">{translate('wp1.inviteGoneWhy')}</p>
      {load?.retry && (
        <>
          <ErrorLine>{load.text}</ErrorLine>
          <button type="button" className="pane-btn" onClick={retry}>
            {translate('wp1.tryAgain')}
          </button>
        </>
      )}
      <button type="button" className="pane-btn" onClick={() => go({ kind: 'home' })}>
        {translate('ns.home')}
      </button>
    </Frame>
  );
}

export function Invite({ token, site }: { token: string; site: string }) {
  const valid = SITE_INVITE.test(token);
  const page: SitePage = { id: 'invite', token };
  const signedIn = useStudio((s) => s.signedIn);
  const [load, retry] = usePage<unknown>(page, valid ? withLanguage(`/v1/pages/invite/${token}`) : null, false, site);
  const [agree, setAgree] = useState(false);
  const [conflicts, setConflicts] = useState('');
  const [line, setLine] = useState<{ ok: boolean; text: string } | null>(null);
  const [busy, setBusy] = useState(false);
  if (!valid) return <InviteGone />;
  if (load.state === 'failed') return <InviteGone load={load} retry={retry} />;
  const accept = async (reviewer: boolean) => {
    const wrong = inviteErrors(reviewer, agree, conflicts);
    if (wrong) return setLine({ ok: false, text: translate(wrong) });
    setBusy(true);
    setLine(null);
    try {
      const r = rec(await api(withLanguage(`/v1/pages/invite/${token}/accept`), { method: 'POST', body: { agree: reviewer ? agree : true, conflicts: conflicts.trim() } }));
      const course = str(r.course);
      go(course ? { kind: 'wire', slug: course } : { kind: 'wire' });
    } catch (e) {
      setLine({ ok: false, text: errorText(e) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Frame title={translate('wp1.invite')}>
      <Loaded load={load} retry={retry} reason="">
        {(raw) => {
          const v = rec(raw);
          const role = inviteRole(v.role);
          const reviewer = v.reviewer === true;
          const enrol = str(v.enrol);
          return (
            <div data-invite={role}>
              <h2>{translate(`wp1.role.${role}`)}</h2>
              <p>{translate(`wp1.roleSays.${role}`)}</p>
              <p>{translate('wp1.invitedBy', { by: str(v.by), course: str(rec(v.course).title) })}</p>
              {str(v.ends) && <p>{translate('wp1.inviteEnds', { date: dateText(str(v.ends)) })}</p>}
              {str(v.note) && <blockquote>{str(v.note)}</blockquote>}
              {signedIn ? (
                <>
                  {reviewer && (
                    <section className="v3-card" data-compact="">
                      <h3>{translate('wp1.compactTitle')}</h3>
                      <ol>
                        {[1, 2, 3, 4, 5].map((n) => (
                          <li key={n}>{translate(`wp1.compact${n}`)}</li>
                        ))}
                      </ol>
                      <label className="set-check">
                        <input type="checkbox" checked={agree} onChange={(e) => setAgree(e.target.checked)} /> {translate('wp1.compactAgree')}
                      </label>
                      <label className="dock-row">
                        {translate('wp1.conflicts')}
                        <textarea value={conflicts} maxLength={CONFLICTS_MAX} onChange={(e) => setConflicts(e.target.value.slice(0, CONFLICTS_MAX))} />
                      </label>
                    </section>
                  )}
                  <button type="button" className="pane-btn primary" data-act="accept" disabled={busy} onClick={() => void accept(reviewer)}>
                    {translate('wp1.accept')}
                  </button>
                </>
              ) : (
                <>
                  <h3>{translate('wp1.haveAccount')}</h3>
                  <button type="button" className="pane-btn" onClick={() => void signInInteractively().catch(() => { /* the sign-in view says itself why it did not finish */ })}>
                    {translate('wp1.signInAccept')}
                  </button>
                  <h3>{translate('wp1.newHere')}</h3>
                  {enrol ? (
                    <>
                      <p>{translate('wp1.makeAccountLine', { email: str(v.email) })}</p>
                      <button type="button" className="pane-btn" onClick={() => void openUrl(enrol).catch(() => { /* the browser shows its own failure */ })}>
                        {translate('wp1.makeAccount')}
                      </button>
                    </>
                  ) : (
                    <p>{translate('wp1.noAccounts')}</p>
                  )}
                </>
              )}
              {line && <Said ok={line.ok}>{line.text}</Said>}
            </div>
          );
        }}
      </Loaded>
    </Frame>
  );
}

const RELATIONS = ['mentor', 'craft', 'work', 'family', 'other'];
const OFTEN = ['once', 'few', 'regular'];
const ids = (v: unknown, d: string[]) => {
  const got = (Array.isArray(v) ? v : []).filter((x): x is string => typeof x === 'string' && /^[a-z-]{1,30}$/.test(x));
  return got.length ? got : d;
};

function ConsentText({ words }: { words: Record<string, unknown> }) {
  const pairs = (v: unknown) => (Array.isArray(v) ? v : []).filter((p): p is [string, string] => Array.isArray(p) && typeof p[0] === 'string' && typeof p[1] === 'string');
  return (
    <section className="v3-card" data-words={str(words.fp)}>
      {str(words.title) && <h3>{str(words.title)}</h3>}
      {str(words.lead) && <p>{str(words.lead)}</p>}
      {pairs(words.items).length > 0 && (
        <ul>
          {pairs(words.items).map(([a, b], i) => (
            <li key={i}>
              <strong>{a}</strong> {b}
            </li>
          ))}
        </ul>
      )}
      {pairs(words.facts).length > 0 && (
        <dl>
          {pairs(words.facts).map(([a, b], i) => (
            <div key={i}>
              <dt>{a}</dt>
              <dd>{b}</dd>
            </div>
          ))}
        </dl>
      )}
      {str(words.body) && <p>{str(words.body)}</p>}
      {str(words.never) && <p>{str(words.never)}</p>}
    </section>
  );
}

export function Witness({ wid, site }: { wid: string; site: string }) {
  const page: SitePage = { id: 'witness', wid };
  const [load, retry] = usePage<unknown>(page, withLanguage(`/v1/pages/witness/${encodeURIComponent(wid)}`), true, site);
  const [answer, setAnswer] = useState<Record<string, unknown> | null>(null);
  const [relation, setRelation] = useState('');
  const [often, setOften] = useState('');
  const [text, setText] = useState('');
  const [agree, setAgree] = useState(false);
  const [line, setLine] = useState<{ ok: boolean; text: string } | null>(null);
  const [busy, setBusy] = useState(false);
  if (load.state === 'failed' && load.status === 403)
    return (
      <Frame title={translate('wp1.witnessTitle')}>
        <p data-witness="other">{translate('wp1.witnessOther')}</p>
      </Frame>
    );
  const send = async (body: Record<string, unknown>) => {
    setBusy(true);
    setLine(null);
    try {
      setAnswer(rec(await api(withLanguage(`/v1/pages/witness/${encodeURIComponent(wid)}`), { method: 'POST', body })));
      setLine({ ok: true, text: translate('wp1.saved') });
    } catch (e) {
      setLine({ ok: false, text: errorText(e) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Frame title={translate('wp1.witnessTitle')}>
      <Loaded load={load} retry={retry} reason="wp1.witnessSignIn">
        {(raw) => {
          const w = answer ?? rec(raw);
          const state = witnessState(w.state);
          const words = rec(w.words);
          const statement = rec(w.statement);
          const give = () => {
            const wrong = witnessErrors(relation, often, text, agree);
            if (wrong) return setLine({ ok: false, text: translate(wrong) });
            void send({ do: 'give', relation, often, text: text.trim(), agree: true, fp: str(words.fp) });
          };
          return (
            <div data-witness={state}>
              <p>{translate('wp1.witnessFor', { student: str(w.student), course: str(w.course) })}</p>
              {state === 'asked' && (
                <form
                  className="site-form"
                  noValidate
                  onSubmit={(e) => {
                    e.preventDefault();
                    give();
                  }}
                >
                  <fieldset>
                    <legend>{translate('wp1.witnessRelation')}</legend>
                    {ids(w.relations, RELATIONS).map((r) => (
                      <label key={r}>
                        <input type="radio" name="relation" checked={relation === r} onChange={() => setRelation(r)} /> {translate(`wp1.rel.${r}`)}
                      </label>
                    ))}
                  </fieldset>
                  <fieldset>
                    <legend>{translate('wp1.witnessOften')}</legend>
                    {ids(w.often, OFTEN).map((o) => (
                      <label key={o}>
                        <input type="radio" name="often" checked={often === o} onChange={() => setOften(o)} /> {translate(`wp1.often.${o}`)}
                      </label>
                    ))}
                  </fieldset>
                  <label className="dock-row">
                    {translate('wp1.witnessWhat')}
                    <textarea value={text} maxLength={WITNESS_MAX} onChange={(e) => setText(e.target.value.slice(0, WITNESS_MAX))} />
                  </label>
                  <ConsentText words={words} />
                  <label className="set-check">
                    <input type="checkbox" checked={agree} onChange={(e) => setAgree(e.target.checked)} /> {str(words.check) || translate('wp1.witnessAgree')}
                  </label>
                  <div className="v3-btns">
                    <button type="submit" className="pane-btn primary" disabled={busy}>
                      {translate('wp1.witnessGive')}
                    </button>
                    <button type="button" className="pane-btn" disabled={busy} onClick={() => void send({ do: 'decline' })}>
                      {translate('wp1.witnessDecline')}
                    </button>
                  </div>
                </form>
              )}
              {state === 'given' && (
                <section className="v3-card">
                  <p>
                    {translate(`wp1.rel.${str(statement.relation) || 'other'}`)} · {translate(`wp1.often.${str(statement.often) || 'once'}`)}
                  </p>
                  <blockquote>{str(statement.text)}</blockquote>
                  <p className="set-note">{translate('wp1.witnessNoEdit')}</p>
                  <button type="button" className="pane-btn" disabled={busy} onClick={() => void send({ do: 'withdraw' })}>
                    {translate('wp1.witnessWithdraw')}
                  </button>
                </section>
              )}
              {state !== 'asked' && state !== 'given' && <p>{translate(`wp1.witness.${state}`)}</p>}
              {line && <Said ok={line.ok}>{line.text}</Said>}
            </div>
          );
        }}
      </Loaded>
    </Frame>
  );
}

