// The review queue: tool versions waiting for a reviewer, one version's facts, and the reviewer's decision.
import { useCallback, useEffect, useState } from 'react';
import { currentLanguage, translate } from '../../i18n/lang';
import { api, toApiError } from '../../frame/apiCore';
import { apiPath } from '../../frame/outbox';
import { Loading } from '../../frame/kit3';
import type { Library } from './model';
import { blockers, CHECKS, confirmMode, decisionLine, levelOf, listedLine, readQueue, type QueueEntry } from './review';
import { openToolAt } from '../../frame/core/shell';

const inLanguage = (m: Record<string, string>) => (m[currentLanguage()] ?? m.en ?? '').trim();

function Review({ entry, lib, onSaved }: { entry: QueueEntry; lib: Library; onSaved: (status: string) => void }) {
  const [ticked, setTicked] = useState<string[]>([]);
  const [noConflict, setNoConflict] = useState(false);
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const decisionKey = JSON.stringify(entry.decision);
  useEffect(() => {
    setTicked([]);
    setNoConflict(false);
    setNote('');
    setError('');
  }, [decisionKey]);
  const confirming = confirmMode(entry);
  const why = blockers(entry, { ticked, noConflict, note });
  const level = levelOf(ticked);
  const save = async (decision: 'return' | 'accept' | 'confirm') => {
    setBusy(true);
    setError('');
    try {
      await api(apiPath('library', 'review'), {
        method: 'POST',
        body: { tool: entry.tool, version: entry.version, commit: entry.commit, decision, checked: ticked, note, noConflict },
      });
      const key = decision === 'return' ? 'lrev.savedReturn' : decision === 'accept' ? 'lrev.savedAccept' : 'lrev.savedConfirm';
      onSaved(translate(key, { name: entry.name, v: entry.version }));
    } catch (e) {
      setError(String(toApiError(e)));
    }
    setBusy(false);
  };
  const d = entry.decision;
  return (
    <article className="lrev-entry" data-entry={entry.key}>
      <h2>
        {entry.name} {entry.version} {entry.ai && <span className="chip">{translate('lib.usesAi')}</span>}
      </h2>
      {entry.error ? (
        <p className="v3-said is-err">{entry.error}</p>
      ) : (
        <>
          <p>{listedLine(entry)}</p>
          <button type="button" className="page-link" onClick={() => void openToolAt('kelmhub', entry.url).catch(() => { /* an entry the tool cannot open leaves the person in the queue */ })}>
            {translate('lrev.tagOn', { tag: entry.tag })}
          </button>
          <p>{entry.treeHash ? translate('lrev.files', { hash: entry.treeHash.slice(0, 16) }) : translate('lrev.noFiles')}</p>
          <p>
            {translate('lrev.asks', {
              perms: entry.perms.length ? entry.perms.map((p) => lib.permWords[p] ?? p).join('; ') : translate('lrev.nothing'),
              net: entry.net.length ? entry.net.join(', ') : translate('lrev.nowhere'),
            })}
          </p>
          <p>{entry.pipeline ? translate('lrev.pipeline', { state: entry.pipeline }) : translate('lrev.noPipeline')}</p>
          <h3>{translate('lrev.privacy')}</h3>
          <p>{inLanguage(entry.privacy)}</p>
          <h3>{translate('lrev.accessibility')}</h3>
          <p>{inLanguage(entry.accessibility)}</p>
          <h3>{translate(entry.ok ? 'lrev.checksPass' : 'lrev.checksFail')}</h3>
          <p className="v3-sub">{translate('lrev.platformCheck')}</p>
          <ul>
            {entry.checks.map((c) => (
              <li key={c.id}>
                {c.name} {c.detail && `(${c.detail})`} <span className="chip">{translate(`lrev.state.${c.state}`)}</span>
              </li>
            ))}
          </ul>
        </>
      )}
      {d && <p className="lrev-decision">{decisionLine(entry)}</p>}
      {d?.waitsForSecond && <p>{translate(d.byMe ? 'lrev.waitsSecondMine' : 'lrev.waitsSecond')}</p>}
      {!entry.error && (
        <form className="lrev-form" onSubmit={(e) => e.preventDefault()}>
          <h3>{translate(confirming ? 'lrev.toConfirm' : 'lrev.whatChecked')}</h3>
          {CHECKS.map((c) => (
            <label key={c}>
              <input type="checkbox" checked={ticked.includes(c)} onChange={(e) => setTicked((t) => (e.target.checked ? [...t, c] : t.filter((x) => x !== c)))} />{' '}
              {translate(`lrev.check.${c}`)}
            </label>
          ))}
          {!confirming && <p>{level === 'verified' ? translate('lrev.twoReviewers') : translate('lrev.listedAs', { level: translate(`lib.lv.${level}`) })}</p>}
          <label>
            <input type="checkbox" checked={noConflict} onChange={(e) => setNoConflict(e.target.checked)} /> {translate('lrev.noConflict')}
          </label>
          <label className="v3-field">
            <span>{translate('lrev.note')}</span>
            <textarea value={note} onChange={(e) => setNote(e.target.value)} />
          </label>
          {why.all.length > 0 && <p className="v3-note">{why.all.map((k) => translate(k)).join(' ')}</p>}
          <div className="v3-btns">
            <button type="button" className="pane-btn" disabled={busy || why.ret.length > 0} onClick={() => void save('return')}>
              {translate('lrev.return')}
            </button>
            <button type="button" className="primary" disabled={busy || why.accept.length > 0} onClick={() => void save(confirming ? 'confirm' : 'accept')}>
              {translate(confirming ? 'lrev.confirm' : 'lrev.accept')}
            </button>
          </div>
          {error && <p className="v3-said is-err">{error}</p>}
        </form>
      )}
    </article>
  );
}

export function ReviewQueue({ lib, onBack }: { lib: Library; onBack: () => void }) {
  const [entries, setEntries] = useState<QueueEntry[] | null>(null);
  const [error, setError] = useState('');
  const [open, setOpen] = useState<string | null>(null);
  const [status, setStatus] = useState('');
  const read = useCallback(() => {
    setError('');
    api(apiPath('library', 'queue')).then(
      (a) => setEntries(readQueue(a)),
      (e) => setError(String(toApiError(e))),
    );
  }, []);
  useEffect(read, [read]);
  const entry = entries?.find((e) => e.key === open) ?? null;
  return (
    <section className="lrev" data-screen="review-queue">
      <button type="button" className="page-back" onClick={() => (entry ? setOpen(null) : onBack())}>
        {translate(entry ? 'lrev.title' : 'lib.title')}
      </button>
      <h1>{translate('lrev.title')}</h1>
      <p className="v3-sub">{translate('lrev.sub')}</p>
      <p>{translate('lrev.lead')}</p>
      <p className="sr-only" role="status">
        {status}
      </p>
      {error && <p className="v3-said is-err">{error}</p>}
      {entries === null && !error && <Loading />}
      {entry ? (
        <Review
          entry={entry}
          lib={lib}
          onSaved={(s) => {
            setStatus(s);
            read();
          }}
        />
      ) : (
        entries &&
        (entries.length === 0 ? (
          <p className="v3-empty">{translate('lrev.none')}</p>
        ) : (
          <ul className="lrev-list">
            {entries.map((e) => (
              <li key={e.key}>
                <strong>
                  {e.name} {e.version}
                </strong>
                <span className="v3-sub">{e.error || listedLine(e)}</span>
                {e.ai && <span className="chip">{translate('lib.usesAi')}</span>}
                <button type="button" className="pane-btn" onClick={() => setOpen(e.key)}>
                  {translate('lib.open')}
                </button>
              </li>
            ))}
          </ul>
        ))
      )}
    </section>
  );
}
