// The review place: what changed since the last publish, the check list, who is told, and publishing.
import { useState } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { Button, Dialog, DialogFoot, ErrorLine } from '../../../frame/kit3';
import { arr, changeLines, gate, removalsDue, publishWindowWords, statusLine, type ChangeLine, type Json } from '../model';
import { checkText } from './checks';
import { sendBlockedWhy } from './checks';
import type { C, Checks } from './useOffice';
import { PlaceHead } from './parts';

export { checkText } from './checks';

export function CheckList({ c, checks, err, heading }: { c: C; checks: Checks | null; err: string | null; heading: string }) {
  const s = c.snapshot!;
  if (err) return <ErrorLine>{translate('tt.ck.err', { e: err })}</ErrorLine>;
  if (!checks) return null;
  const nb = checks.blockers.length;
  return (
    <section className="tt-checks" aria-label={heading}>
      <h2>{heading}</h2>
      <p>{nb ? translateCount('tt.ck.blocks', nb, { n: nb }) : translateCount('tt.ck.ready', checks.warnings.length, { n: checks.warnings.length, head: s.w.head })}</p>
      {!checks.gated && <p>{translate('tt.ck.sheet')}</p>}
      <ul>
        {checks.blockers.map((b, i) => (
          <li key={`b${i}`}>
            <span className="tt-tag is-bad">{translate('tt.ck.tagBlocks')}</span> {checkText(b, false, s.w.wk)}
          </li>
        ))}
        {checks.warnings.map((b, i) => (
          <li key={`w${i}`}>
            <span className="tt-tag">{translate('tt.ck.tagWarn')}</span> {checkText(b, false, s.w.wk)}
          </li>
        ))}
        {checks.done.map((b, i) => (
          <li key={`d${i}`}>
            <span className="tt-tag is-ok">{translate('tt.ck.tagDone')}</span> {checkText(b, true)}
          </li>
        ))}
      </ul>
    </section>
  );
}

/** Who sends a draft to the Head from the review: the office and the coordinators. */
const SENDERS = ['office', 'ttc', 'coord'];

/** One person's or one batch's card: each change line with its reason as a tag, and the note they will get. */
function ChangeCard({ c, title, lines, note }: { c: C; title: string; lines: ChangeLine[]; note: string }) {
  const w = c.snapshot!.w;
  return (
    <article className="tt-card" data-change-card={title}>
      <h3>{title}</h3>
      <ul>
        {lines.map((l, i) => (
          <li key={`${l.off}-${l.kind}-${i}`}>
            <b>{l.code}</b> {l.title} {w.line(l)} {l.reason && <span className="tt-tag">{w.reason(l.reason)}</span>}
          </li>
        ))}
      </ul>
      <details>
        <summary>{translate('tt.rv.preview')}</summary>
        <pre>{note}</pre>
      </details>
    </article>
  );
}

export function ReviewPlace({ c }: { c: C }) {
  const s = c.snapshot!;
  const L = c.L!;
  const draft = s.activeKey === 'B' ? (s.drafts.B ?? []) : s.drafts.A;
  const lines = changeLines(s.data, s.pubOps, draft);
  const people = Object.keys(lines.byP).sort();
  const groups = Object.keys(lines.byG).sort();
  const blocked = !!c.checks?.gated && (c.checks?.blockers.length ?? 0) > 0;
  const mayPublish = s.who.role === 'head' || gate(s.who, 'publish') === true;
  const st = statusLine(c.pub, c.now);
  const pubAt = L.A.published.at;
  const sentAt = (s.activeKey === 'B' ? L.B : L.A)?.draft?.sent ?? null;
  const busy = c.pub.s === 'sending';
  const why = blocked ? translate('tt.rv.blockedWhy') : c.narrow ? translate('tt.o.phone') : '';
  const removals = removalsDue(lines.pub, lines.m);
  const openRemovals = arr<Json>(L.removals).filter((x) => x.state === 'open').length;
  const sendGate = c.can('send');
  const sendWhy = sendBlockedWhy({ sent: sentAt, head: s.w.head, gateWords: sendGate === true ? '' : s.w.gate(sendGate), checks: c.checks, changes: draft.length });
  const [back, setBack] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  return (
    <section className="tt-review">
      <PlaceHead c={c} title={translate('tt.rv.title')} sub={`${translate('tt.rv.sub', { term: s.data.sheet.term.name })}${s.drafts.B ? ` · ${translate('tt.bd.draftK', { k: s.activeKey })}` : ''}`} />
      <dl className="tt-figures">
        <dt>{translate('tt.rv.changes')}</dt>
        <dd>{draft.length}</dd>
        <dt>{translate('tt.rv.persons')}</dt>
        <dd>{people.length}</dd>
        <dt>{translate('tt.rv.batches')}</dt>
        <dd>{groups.length}</dd>
        <dt>{translate('tt.rv.hard')}</dt>
        <dd>
          {lines.pub.hard.length} → {lines.m.hard.length}
        </dd>
      </dl>
      {openRemovals > 0 && (
        <p data-removal-requests>
          {translateCount('tt.rv.requests', openRemovals, { n: openRemovals })}{' '}
          <Button onClick={() => c.go('today')}>{translate('tt.rv.openToday')}</Button>
        </p>
      )}
      <p>
        {typeof pubAt === 'string' && pubAt ? translate('tt.rv.last', { at: pubAt }) : translate('tt.rv.lastSheet', { src: L.A.sheet.source })}
        {sentAt ? ` · ${translate('tt.rv.sentAt', { head: s.w.head, at: sentAt })}` : ''}
      </p>
      {st && (
        <p role="status" className={`tt-publine is-${st.tone}`}>
          <b>{translate(st.title)}</b> {st.line && (st.line.startsWith('tt.') ? translate(st.line, { time: st.until ? new Date(st.until).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' }) : '' }) : st.line)}
          {st.undo === 'on' && <Button onClick={() => void c.undoPublish()}>{translate('tt.pub.undo')}</Button>}
        </p>
      )}
      <CheckList c={c} checks={c.checks} err={c.checksErr} heading={translate('tt.rv.checkList')} />
      {lines.lines.length > 0 ? (
        <>
          <div className="v3-btns">
            {mayPublish && (
              <span title={why}>
                <Button kind="primary" disabled={!!why || busy} onClick={c.askPublish}>
                  {busy ? translate('tt.pub.sending') : translate('tt.rv.publishDots')}
                </Button>
              </span>
            )}
            {mayPublish && sentAt && (
              <span title={why}>
                <Button disabled={!!why || busy} onClick={() => setBack('')}>
                  {translate('tt.rv.sendBackDots')}
                </Button>
              </span>
            )}
            {!mayPublish && (
              <span title={s.w.gate(gate(s.who, 'publish'))}>
                <Button disabled>{translate('tt.rv.publish')}</Button>
              </span>
            )}
            {!mayPublish && SENDERS.includes(s.who.role) && (
              <span title={sendWhy}>
                <Button kind="primary" disabled={!!sendWhy} onClick={() => void c.sendHead()} data-send-head>
                  {sentAt ? translate('tt.o.withHead', { head: s.w.head }) : translate('tt.o.sendHead', { head: s.w.head })}
                </Button>
              </span>
            )}
          </div>
          {lines.m.hard.length > 0 && (
            <p role="note">{translateCount('tt.rv.remain', lines.m.hard.length, { n: lines.m.hard.length, list: lines.m.hard.map(s.w.clash).join('; ') })}</p>
          )}
          {removals.length > 0 && (
            <section className="tt-removals" data-removals>
              <h3>{s.who.role === 'head' ? translate('tt.rv.removeYou') : translate('tt.rv.removeHead', { head: s.w.head })}</h3>
              <ul>
                {removals.map((r) => (
                  <li key={`${String(r.course_id)}|${r.name}`}>{translate('tt.rv.removeLine', { name: r.name, course: `${r.code} ${r.title}` })}</li>
                ))}
              </ul>
              <p className="tt-note">{translate('tt.rv.removeNote', { head: s.w.head })}</p>
            </section>
          )}
          <h2>{translate('tt.rv.perPerson')}</h2>
          {people.map((p) => (
            <ChangeCard key={p} c={c} title={p} lines={lines.byP[p]!} note={s.w.note(p, lines.byP[p]!, false)} />
          ))}
          <h2>{translate('tt.rv.perGroup')}</h2>
          {groups.map((g) => (
            <ChangeCard key={g} c={c} title={s.w.g(g, true)} lines={lines.byG[g]!} note={s.w.note(g, lines.byG[g]!, true)} />
          ))}
          <p className="tt-foot">
            {translate('tt.rv.foot')}
            {s.sample ? ` ${translate('tt.rv.sampleFoot')}` : ''}
          </p>
        </>
      ) : (
        (c.pub.s === 'idle' || c.pub.s === 'failed') && <p>{translate('tt.rv.nothing')}</p>
      )}
      {back !== null && (
        <Dialog title={translate('tt.rv.sendBackTitle')}>
          <p>{translate('tt.rv.sendBackLede')}</p>
          <textarea aria-label={translate('tt.rv.note')} rows={4} maxLength={600} value={back} onChange={(e) => setBack(e.target.value)} />
          <DialogFoot>
            <Button onClick={() => setBack(null)}>{translate('common.cancel')}</Button>
            <Button
              kind="primary"
              disabled={!back.trim() || sending}
              onClick={() => {
                setSending(true);
                void c.sendBack(back).then((ok) => (setSending(false), ok && setBack(null)));
              }}
            >
              {translate('tt.rv.sendBack')}
            </Button>
          </DialogFoot>
        </Dialog>
      )}
      {(c.pub.s === 'confirming' || c.pub.s === 'sending') && (
        <Dialog title={translate('tt.rv.confirmTitle', { term: s.data.sheet.term.name })}>
          <p>
            {translate('tt.rv.confirmLine', {
              term: s.data.sheet.term.name,
              people: translateCount('tt.rv.nPeople', people.length, { n: people.length }),
              groups: translateCount('tt.rv.nGroups', groups.length, { n: groups.length }),
            })}
          </p>
          {c.checks?.warnings.length ? (
            <>
              <p>{translate('tt.rv.withWarnings', { n: c.checks.warnings.length })}</p>
              <ul>
                {c.checks.warnings.map((w, i) => (
                  <li key={i}>{checkText(w)}</li>
                ))}
              </ul>
            </>
          ) : (
            <p>{translate('tt.rv.noWarnings')}</p>
          )}
          <p>{publishWindowWords(false)}</p>
          <DialogFoot>
            <Button disabled={busy} onClick={c.noPublish}>
              {translate('common.cancel')}
            </Button>
            <Button kind="primary" disabled={busy} onClick={() => void c.yesPublish()}>
              {busy ? translate('tt.pub.sending') : c.checks?.warnings.length ? translate('tt.rv.publishWarn') : translate('tt.rv.publish')}
            </Button>
          </DialogFoot>
        </Dialog>
      )}
    </section>
  );
}
