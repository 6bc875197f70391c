// The course site's pages for telling the team something and for the people who read it: report a bug and the bug
// reports, report a piece on a class wall and the reports, the briefs offered and the beta testers.
import { useEffect, useState } from 'react';
import { translate, withLanguage } from '../../i18n/lang';
import { api, errorText, isApiCode, toApiError } from '../../frame/apiCore';
import { Said, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import type { SitePage } from '../../frame/siteAddress';
import { Frame, Loaded, SignInCard, dateText, list, rec, str, usePage, type Load } from './pageLoad';
import { BUG_MAX, EXPECTED_MAX, NEWS_MAX, NOTE_MAX, WHERE_MAX, bugErrors, newsErrors } from './people.rules';

type Line = { ok: boolean; text: string } | null;
const said = (line: Line) => line && <Said ok={line.ok}>{line.text}</Said>;
const failed = (e: unknown): Line => ({ ok: false, text: errorText(e) });

/** Posts to a page route with the interface language; the line says how it went. */
async function post(path: string, body: Record<string, unknown>): Promise<unknown> {
  return api(withLanguage(path), { method: 'POST', body });
}

/** A state choice and a note saved together for one row, as the admin pages keep them. */
function StateAndNote({ path, states, prefix, state, note, noteLabel }: { path: string; states: string[]; prefix: string; state: string; note: string; noteLabel: string }) {
  const [s, setS] = useState(state);
  const [n, setN] = useState(note);
  const [line, setLine] = useState<Line>(null);
  const [busy, setBusy] = useState(false);
  const save = async () => {
    setBusy(true);
    setLine(null);
    try {
      await post(path, { state: s, note: n });
      setLine({ ok: true, text: translate('wp1.saved') });
    } catch (e) {
      setLine(failed(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="site-form">
      <label className="dock-row">
        {translate('wp1.state')}
        <select value={s} onChange={(e) => setS(e.target.value)}>
          {states.map((x) => (
            <option key={x} value={x}>
              {translate(`${prefix}.${x}`)}
            </option>
          ))}
        </select>
      </label>
      <label className="dock-row">
        {translate(noteLabel)}
        <textarea value={n} maxLength={NOTE_MAX} onChange={(e) => setN(e.target.value.slice(0, NOTE_MAX))} />
      </label>
      <button type="button" className="pane-btn" disabled={busy} onClick={() => void save()}>
        {translate('wp1.save')}
      </button>
      {said(line)}
    </div>
  );
}

const BUG_STATES = ['new', 'seen', 'fixing', 'fixed', 'not-a-bug'];
const bugState = (v: unknown) => (BUG_STATES.includes(String(v)) ? String(v) : 'new');
const fromLine = (b: Record<string, unknown>) => (str(b.from) === 'website' ? translate('wp1.fromSite') : translate('wp1.fromApp', { v: str(b.version) }));

function BugRow({ b, admin }: { b: Record<string, unknown>; admin: boolean }) {
  return (
    <li className="v3-card" data-bug={str(b.id)}>
      <p className="set-note">
        {dateText(str(b.at))} · {fromLine(b)}
        {str(b.where) && ` · ${str(b.where)}`}
        {admin && str(b.by) && ` · ${str(b.by)}`}
      </p>
      <p>{str(b.what)}</p>
      {str(b.expected) && <p className="set-note">{translate('wp1.bugExpectedWas', { e: str(b.expected) })}</p>}
      {admin ? (
        <StateAndNote path={`/v1/pages/bugs/${encodeURIComponent(str(b.id))}`} states={BUG_STATES} prefix="wp1.bugState" state={bugState(b.state)} note={str(b.note)} noteLabel="wp1.noteForReporter" />
      ) : (
        <>
          <p>
            <strong>{translate(`wp1.bugState.${bugState(b.state)}`)}</strong>
          </p>
          {str(b.note) && <p>{translate('wp1.teamSays', { note: str(b.note) })}</p>}
        </>
      )}
    </li>
  );
}

export function BugReport({ page, site }: { page: SitePage; site: string }) {
  const signedIn = useStudio((s) => s.signedIn);
  const [what, setWhat] = useState('');
  const [expected, setExpected] = useState('');
  const [where, setWhere] = useState((page.where ?? '').slice(0, WHERE_MAX));
  const [line, setLine] = useState<Line>(null);
  const [busy, setBusy] = useState(false);
  const [mine, retry] = usePage<unknown>(page, '/v1/pages/bugs', true, site);
  if (!signedIn) return <Frame title={translate('wp1.bugTitle')}><SignInCard reason="wp1.bugSignIn" /></Frame>;
  const send = async () => {
    const wrong = bugErrors(what);
    if (wrong) return setLine({ ok: false, text: translate(wrong) });
    setBusy(true);
    setLine(null);
    try {
      await post('/v1/pages/bugs', { what: what.trim(), expected: expected.trim(), where: where.trim(), from: page.from === 'website' ? 'website' : 'app', v: page.v ?? '' });
      setWhat('');
      setExpected('');
      setLine({ ok: true, text: translate('wp1.bugThanks') });
      retry();
    } catch (e) {
      setLine(failed(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Frame title={translate('wp1.bugTitle')}>
      <form
        className="site-form"
        data-form="bug"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void send();
        }}
      >
        <label className="dock-row">
          {translate('wp1.bugWhat')}
          <textarea name="what" value={what} maxLength={BUG_MAX} onChange={(e) => setWhat(e.target.value.slice(0, BUG_MAX))} />
        </label>
        <label className="dock-row">
          {translate('wp1.bugExpected')}
          <textarea name="expected" value={expected} maxLength={EXPECTED_MAX} onChange={(e) => setExpected(e.target.value.slice(0, EXPECTED_MAX))} />
        </label>
        <label className="dock-row">
          {translate('wp1.bugWhere')}
          <input name="where" value={where} maxLength={WHERE_MAX} onChange={(e) => setWhere(e.target.value.slice(0, WHERE_MAX))} />
        </label>
        {page.v && <p className="set-note">{translate('wp1.bugVersion', { v: page.v })}</p>}
        <button type="submit" className="pane-btn primary" disabled={busy}>
          {translate(busy ? 'wp1.sending' : 'wp1.bugSend')}
        </button>
        {said(line)}
      </form>
      <h2>{translate('wp1.bugsMine')}</h2>
      <Loaded load={mine} retry={retry} reason="wp1.bugSignIn">
        {(raw) => {
          const r = rec(raw);
          const bugs = list(r.bugs);
          return (
            <>
              {bugs.length === 0 ? <p>{translate('wp1.bugsNone')}</p> : <ul className="site-list">{bugs.map((b) => <BugRow key={str(b.id)} b={b} admin={false} />)}</ul>}
              {r.admin === true && (
                <button type="button" className="pane-btn" onClick={() => go({ kind: 'page', page: { id: 'bugs' } })}>
                  {translate('wp1.bugsAll')}
                </button>
              )}
            </>
          );
        }}
      </Loaded>
    </Frame>
  );
}

/** Every report first; an answer of 403 or 404 falls back to the person's own. */
function useBugList(signedIn: boolean): [Load<Record<string, unknown>>, () => void] {
  const [load, setLoad] = useState<Load<Record<string, unknown>>>({ state: 'loading' });
  const [n, setN] = useState(0);
  useEffect(() => {
    if (!signedIn) return setLoad({ state: 'signin' });
    let live = true;
    setLoad({ state: 'loading' });
    api('/v1/pages/bugs?all=1')
      .catch((e: unknown) => {
        const s = toApiError(e).status;
        if (s === 403 || s === 404) return api('/v1/pages/bugs');
        throw e;
      })
      .then(
        (data) => live && setLoad({ state: 'ready', data: rec(data) }),
        (e: unknown) => live && setLoad({ state: 'failed', text: errorText(e), retry: true }),
      );
    return () => void (live = false);
  }, [signedIn, n]);
  return [load, () => setN((x) => x + 1)];
}

export function BugList() {
  const signedIn = useStudio((s) => s.signedIn);
  const [load, retry] = useBugList(signedIn);
  return (
    <Frame title={translate('wp1.bugsTitle')}>
      <Loaded load={load} retry={retry} reason="wp1.bugSignIn">
        {(r) => {
          const bugs = list(r.bugs);
          if (bugs.length === 0) return <p>{translate('wp1.bugsNone')}</p>;
          return (
            <ul className="site-list">
              {bugs.map((b) => (
                <BugRow key={str(b.id)} b={b} admin={r.admin === true} />
              ))}
            </ul>
          );
        }}
      </Loaded>
    </Frame>
  );
}

const REASONS = ['harassment', 'hate', 'sexual', 'privacy', 'spam', 'other'];

export function ReportPiece({ page }: { page: SitePage }) {
  const signedIn = useStudio((s) => s.signedIn);
  const [reason, setReason] = useState('');
  const [note, setNote] = useState('');
  const [line, setLine] = useState<Line>(null);
  const [busy, setBusy] = useState(false);
  const [sent, setSent] = useState(false);
  if (!signedIn) return <Frame title={translate('wp1.reportTitle')}><SignInCard reason="wp1.reportSignIn" /></Frame>;
  const send = async () => {
    if (!reason) return setLine({ ok: false, text: translate('wp1.reportWhy') });
    setBusy(true);
    setLine(null);
    try {
      await post('/v1/pages/reports', { what: page.what ?? 'pin', id: page.ref ?? '', reason, note: note.trim() });
      setSent(true);
      setLine({ ok: true, text: translate('wp1.reportSent') });
    } catch (e) {
      setLine(isApiCode(e, 'page-already-reported') ? { ok: false, text: translate('wp1.reportAlready') } : failed(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Frame title={translate('wp1.reportTitle')}>
      <p className="set-note">{translate('wp1.reportHelp')}</p>
      <form
        className="site-form"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void send();
        }}
      >
        <fieldset>
          <legend>{translate('wp1.reportReason')}</legend>
          {REASONS.map((r) => (
            <label key={r}>
              <input type="radio" name="reason" checked={reason === r} onChange={() => setReason(r)} /> {translate(`wp1.reason.${r}`)}
            </label>
          ))}
        </fieldset>
        <label className="dock-row">
          {translate('wp1.reportNote')}
          <textarea value={note} maxLength={NOTE_MAX} onChange={(e) => setNote(e.target.value.slice(0, NOTE_MAX))} />
        </label>
        <button type="submit" className="pane-btn primary" disabled={busy || sent}>
          {translate('wp1.reportSend')}
        </button>
        {said(line)}
      </form>
      <button type="button" className="link-btn" onClick={() => go({ kind: 'page', page: { id: 'reports', mine: true } })}>
        {translate('wp1.myReports')}
      </button>
    </Frame>
  );
}

function ModeratorAnswer({ id }: { id: string }) {
  const [reply, setReply] = useState('');
  const [line, setLine] = useState<Line>(null);
  const [busy, setBusy] = useState(false);
  const send = async (close: boolean) => {
    setBusy(true);
    setLine(null);
    try {
      await post(`/v1/pages/reports/${encodeURIComponent(id)}`, { reply: reply.trim(), close });
      setLine({ ok: true, text: translate('wp1.saved') });
    } catch (e) {
      setLine(failed(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="site-form">
      <label className="dock-row">
        {translate('wp1.reportAnswer')}
        <textarea value={reply} maxLength={NOTE_MAX} onChange={(e) => setReply(e.target.value.slice(0, NOTE_MAX))} />
      </label>
      <div className="v3-btns">
        <button type="button" className="pane-btn" disabled={busy || !reply.trim()} onClick={() => void send(false)}>
          {translate('wp1.sendAnswer')}
        </button>
        <button type="button" className="pane-btn" disabled={busy} onClick={() => void send(true)}>
          {translate('wp1.closeReport')}
        </button>
      </div>
      {said(line)}
    </div>
  );
}

export function Reports({ page, site }: { page: SitePage; site: string }) {
  const mine = page.mine === true;
  const [load, retry] = usePage<unknown>(page, mine ? '/v1/pages/reports?mine=1' : '/v1/pages/reports', true, site);
  const toMine = (
    <button type="button" className="pane-btn" onClick={() => go({ kind: 'page', page: { id: 'reports', mine: true } })}>
      {translate('wp1.myReports')}
    </button>
  );
  if (!mine && load.state === 'failed' && load.status === 403)
    return (
      <Frame title={translate('wp1.reportsTitle')}>
        <p>{translate('r2.reports.notYours')}</p>
        {toMine}
      </Frame>
    );
  return (
    <Frame title={translate(mine ? 'wp1.myReports' : 'wp1.reportsTitle')}>
      <Loaded load={load} retry={retry} reason="wp1.reportSignIn">
        {(raw) => {
          const r = rec(raw);
          const rows = list(r.reports);
          const moderator = !mine && r.moderator === true;
          if (rows.length === 0) return <p>{translate('wp1.reportsNone')}</p>;
          return (
            <ul className="site-list">
              {rows.map((x) => {
                const open = str(x.state) !== 'closed';
                const reason = REASONS.includes(str(x.reason)) ? str(x.reason) : 'other';
                return (
                  <li key={str(x.id)} className="v3-card" data-report={str(x.id)}>
                    <p className="set-note">
                      {dateText(str(x.at))} · {str(x.course)} · {translate(`wp1.reason.${reason}`)} · {translate(open ? 'wp1.rstate.open' : 'wp1.rstate.closed')}
                    </p>
                    {moderator && open && str(x.target) && <p>{str(x.target)}</p>}
                    {moderator && open && str(x.note) && <blockquote>{str(x.note)}</blockquote>}
                    {str(x.reply) && <p>{translate('wp1.teamSays', { note: str(x.reply) })}</p>}
                    {moderator && open && <ModeratorAnswer id={str(x.id)} />}
                  </li>
                );
              })}
            </ul>
          );
        }}
      </Loaded>
    </Frame>
  );
}

const OFFER_STATES = ['new', 'reading', 'taken', 'not-now'];

export function Offers({ site }: { site: string }) {
  const [load, retry] = usePage<unknown>({ id: 'offers' }, '/v1/pages/brief-offers', true, site);
  return (
    <Frame title={translate('wp1.offersTitle')}>
      <Loaded load={load} retry={retry} reason="wp1.adminSignIn">
        {(raw) => {
          const offers = list(Array.isArray(raw) ? raw : rec(raw).offers);
          if (offers.length === 0) return <p>{translate('wp1.offersNone')}</p>;
          return (
            <ul className="site-list">
              {offers.map((o) => (
                <li key={str(o.id)} className="v3-card" data-offer={str(o.id)}>
                  <h2>{str(o.org) || str(o.name)}</h2>
                  <p className="set-note">
                    {str(o.name)} · {str(o.email)} · {translate(`wp1.owner.${['me', 'org', 'community'].includes(str(o.owner)) ? str(o.owner) : 'me'}`)} · {dateText(str(o.at))}
                  </p>
                  <p>{str(o.problem)}</p>
                  {str(o.people) && <p>{translate('wp1.offerPeopleWas', { t: str(o.people) })}</p>}
                  {str(o.help) && <p>{translate('wp1.offerHelpWas', { t: str(o.help) })}</p>}
                  <StateAndNote path={`/v1/pages/brief-offers/${encodeURIComponent(str(o.id))}`} states={OFFER_STATES} prefix="wp1.offerState" state={OFFER_STATES.includes(str(o.state)) ? str(o.state) : 'new'} note={str(o.note)} noteLabel="wp1.privateNote" />
                </li>
              ))}
            </ul>
          );
        }}
      </Loaded>
    </Frame>
  );
}

function Round({ round }: { round: number }) {
  const [now, setNow] = useState(round);
  const [line, setLine] = useState<Line>(null);
  const change = async (next: number) => {
    setLine(null);
    try {
      const r = rec(await post('/v1/pages/beta', { do: 'round', round: next }));
      setNow(Number(r.round) || next);
      setLine({ ok: true, text: translate('wp1.saved') });
    } catch (e) {
      setLine(failed(e));
    }
  };
  return (
    <label className="dock-row">
      {translate('wp1.round')}
      <select value={now} onChange={(e) => void change(Number(e.target.value))}>
        {[1, 2, 3].map((n) => (
          <option key={n} value={n}>
            {n}
          </option>
        ))}
      </select>
      {said(line)}
    </label>
  );
}

function News() {
  const [text, setText] = useState('');
  const [line, setLine] = useState<Line>(null);
  const [busy, setBusy] = useState(false);
  const send = async () => {
    const wrong = newsErrors(text);
    if (wrong) return setLine({ ok: false, text: translate(wrong) });
    setBusy(true);
    setLine(null);
    try {
      const r = rec(await post('/v1/pages/beta', { do: 'news', text: text.trim() }));
      setText('');
      setLine({ ok: true, text: translate('wp1.newsSent', { n: Number(r.sent) || 0 }) });
    } catch (e) {
      setLine(failed(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="site-form">
      <label className="dock-row">
        {translate('wp1.news')}
        <textarea value={text} maxLength={NEWS_MAX} onChange={(e) => setText(e.target.value.slice(0, NEWS_MAX))} />
      </label>
      <button type="button" className="pane-btn" disabled={busy} onClick={() => void send()}>
        {translate('wp1.newsSend')}
      </button>
      {said(line)}
    </div>
  );
}

export function Testers({ site }: { site: string }) {
  const [load, retry] = usePage<unknown>({ id: 'testers' }, '/v1/pages/testers', true, site);
  return (
    <Frame title={translate('wp1.testersTitle')}>
      <Loaded load={load} retry={retry} reason="wp1.adminSignIn">
        {(raw) => {
          const t = rec(raw);
          const links = rec(t.links);
          const testers = list(t.testers);
          const demo = str(t.demo);
          return (
            <div data-testers="">
              <p>
                <strong>{translate('wp1.testersCount', { n: Number(t.count) || 0, limit: Number(t.limit) || 0 })}</strong>
              </p>
              {str(links.student) || str(links.teacher) ? (
                <dl>
                  {str(links.student) && (
                    <>
                      <dt>{translate('wp1.linkStudent')}</dt>
                      <dd>
                        <code>{str(links.student)}</code>
                      </dd>
                    </>
                  )}
                  {str(links.teacher) && (
                    <>
                      <dt>{translate('wp1.linkTeacher')}</dt>
                      <dd>
                        <code>{str(links.teacher)}</code>
                      </dd>
                    </>
                  )}
                </dl>
              ) : (
                <p>{translate('r2.testers.linksNone')}</p>
              )}
              {demo && (
                <button type="button" className="pane-btn" onClick={() => go({ kind: 'page', page: { id: 'shop', slug: demo } })}>
                  {translate('wp1.demo')}
                </button>
              )}
              <Round round={Math.min(3, Math.max(1, Number(t.round) || 1))} />
              <News />
              <ul className="site-list">
                {testers.map((x, i) => (
                  <li key={i}>
                    <strong>{str(x.name)}</strong> · {translate(str(x.kind) === 'teacher' ? 'wp1.kind.teacher' : 'wp1.kind.student')} · {translate('wp1.since', { date: dateText(str(x.since)) })}
                  </li>
                ))}
              </ul>
            </div>
          );
        }}
      </Loaded>
    </Frame>
  );
}
