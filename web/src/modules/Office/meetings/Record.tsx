// What happens at and after a meeting: attendance, notes and decisions per item, actions, marking it held; the
// minutes with their AI lines, corrections and versions; the captions consent; the meeting's actions.
import { useEffect, useState } from 'react';
import { translate as t, translateCount as tc } from '../../../i18n/lang';
import { Button, Dialog, DialogFoot } from '../../../frame/kit3';
import { arr, dateText, num, obj, str, type Json } from '../model';
import { meetings } from './calls';
import { agendaItems, idOf, minutesTag } from './rules';
import { Tag, type PageCtx } from './Meetings';

const names = (xs: unknown) => (arr<string>(xs).length ? arr<string>(xs).join(', ') : '—');
const REASONS = ['as-decided', 'not-said', 'other-item', 'covered'] as const;
const MARKS = ['present', 'call', 'apologies', 'absent'] as const;

export function DuringTab({ c }: { c: PageCtx }) {
  const { a, m, p } = c;
  const att = arr<Json>(a.attendance);
  const markOf = (pid: unknown) => str(att.find((x) => idOf(x.pid) === idOf(pid))?.state);
  const count = (s: string) => att.filter((x) => x.state === s).length;
  const agenda = agendaItems(arr<Json>(a.items));
  return (
    <div data-tab="during">
      <section className="mt-card" data-attendance>
        <h2>{t('tt.m.att')}</h2>
        <p>{t('tt.m.attWord', { p: count('present'), c: count('call'), a: count('apologies'), n: num(obj(a.series)?.count) ?? 0 })}</p>
        {arr<Json>(a.people).map((person) => (
          <label key={idOf(person.pid)} className="mt-att">
            {t('tt.m.attOf', { name: str(person.name) })}
            <select
              value={markOf(person.pid)}
              disabled={!p.notes || c.busy}
              data-att={idOf(person.pid)}
              onChange={(e) => void c.run(() => meetings.attendance(m.id, { [idOf(person.pid)]: e.target.value }), { said: t('tt.m.r.marked') })}
            >
              <option value="" disabled>
                —
              </option>
              {MARKS.map((k) => (
                <option key={k} value={k}>
                  {t(`tt.m.att.${k}`)}
                </option>
              ))}
            </select>
          </label>
        ))}
        <p className="mt-foot">{t('tt.m.attNote')}</p>
      </section>
      <section className="mt-card">
        <h2>{t('tt.m.itemsNow')}</h2>
        {agenda.map((it) => (
          <NotesCard key={`${idOf(it.id)}|${str(it.state)}|${str(it.notes)}|${str(it.decision)}`} c={c} it={it} />
        ))}
      </section>
      {p.notes && <AddAction c={c} agenda={agenda} />}
      <CaptionsSection c={c} />
      {p.held && (
        <section className="mt-card" data-held>
          <h2>{t('tt.m.ends')}</h2>
          <Button kind="primary" disabled={c.busy} onClick={() => void c.run(() => meetings.held(m.id), { said: t('tt.m.r.held') })}>
            {t('tt.m.heldGo')}
          </Button>
          <p className="mt-foot">{t('tt.m.heldWord')}</p>
        </section>
      )}
    </div>
  );
}

/** One agenda item's notes, decision and state; it starts afresh whenever they change on the server (its key). */
function NotesCard({ c, it }: { c: PageCtx; it: Json & { n: number } }) {
  const { m, p } = c;
  const [notes, setNotes] = useState(str(it.notes));
  const [decision, setDecision] = useState(str(it.decision));
  const [state, setState] = useState(str(it.state));
  const changed = notes !== str(it.notes) || decision !== str(it.decision) || state !== str(it.state);
  const confirm = it.kind === 'confirm';
  const keep = () => {
    const body: Record<string, unknown> = { notes, decision };
    if (state !== str(it.state)) body.state = state;
    const label = str(obj(it.confirms)?.label);
    void c.run(() => meetings.itemEdit(m.id, it.id, body), { said: confirm && state === 'decided' && state !== str(it.state) ? t('tt.m.r.confirmed', { label }) : t('tt.m.r.notes') });
  };
  return (
    <div className="mt-notes" data-notes={idOf(it.id)}>
      <h3>
        {it.n}. {str(it.title)} <Tag>{t(`tt.m.k.${str(it.kind)}`)}</Tag>
      </h3>
      {confirm && obj(it.confirms) && <p>{t('tt.m.confirmWord', { label: str(obj(it.confirms)?.label) })}</p>}
      <label>
        {t('tt.m.notes')}
        <textarea rows={3} maxLength={4000} value={notes} disabled={!p.notes} onChange={(e) => setNotes(e.target.value)} />
      </label>
      <label>
        {t('tt.m.decision')}
        <textarea rows={2} maxLength={2000} value={decision} disabled={!p.notes} onChange={(e) => setDecision(e.target.value)} />
      </label>
      <label>
        {t('tt.m.itemWas')}
        <select value={['discussed', 'decided', 'deferred', 'noted'].includes(state) ? state : ''} disabled={!p.notes} onChange={(e) => setState(e.target.value)}>
          <option value="" disabled>
            —
          </option>
          <option value="discussed">{t('tt.m.i.discussed')}</option>
          <option value="decided">{t(confirm ? 'tt.m.i.confirmIt' : 'tt.m.i.decided')}</option>
          <option value="deferred">{t('tt.m.i.deferred')}</option>
          <option value="noted">{t('tt.m.i.noted')}</option>
        </select>
      </label>
      {p.notes && (
        <Button disabled={!changed || c.busy} onClick={keep}>
          {t('tt.m.keepNotes')}
        </Button>
      )}
    </div>
  );
}

function AddAction({ c, agenda }: { c: PageCtx; agenda: (Json & { n: number })[] }) {
  const { a, m } = c;
  const [who, setWho] = useState('');
  const [what, setWhat] = useState('');
  const [due, setDue] = useState('');
  const [item, setItem] = useState('');
  const ok = !!who && what.trim().length >= 3 && !!due;
  const go = async () => {
    const body: Record<string, unknown> = { owner: who, what: what.trim(), due };
    if (item) body.item = Number(item);
    const done = await c.run(() => meetings.actionAdd(m.id, body), {
      said: t('tt.m.r.action'),
      line: (ans) => {
        const act = obj(ans.action) ?? {};
        const moved = obj(act.moved);
        return moved ? t('tt.m.r.dueMoved', { from: dateText(str(moved.from), true), to: dateText(str(act.due), true), why: str(moved.why) }) : undefined;
      },
    });
    if (!done) return;
    setWhat('');
    setDue('');
  };
  return (
    <section className="mt-card mt-form" data-add-action>
      <h2>{t('tt.m.addAction')}</h2>
      <label>
        {t('tt.m.who2')}
        <select value={who} onChange={(e) => setWho(e.target.value)}>
          <option value="" disabled>
            —
          </option>
          {arr<Json>(a.unitPeople).map((x) => (
            <option key={idOf(x.pid)} value={idOf(x.pid)}>
              {str(x.name)}
            </option>
          ))}
        </select>
      </label>
      <label>
        {t('tt.m.what')}
        <input value={what} maxLength={300} onChange={(e) => setWhat(e.target.value)} />
      </label>
      <label>
        {t('tt.m.byWhen')}
        <input type="date" value={due} onChange={(e) => setDue(e.target.value)} />
        <small>{t('tt.m.byWhenHint')}</small>
      </label>
      <label>
        {t('tt.m.forItem')}
        <select value={item} onChange={(e) => setItem(e.target.value)}>
          <option value="">—</option>
          {agenda.map((x) => (
            <option key={idOf(x.id)} value={idOf(x.id)}>
              {x.n}. {str(x.title)}
            </option>
          ))}
        </select>
      </label>
      <Button kind="primary" disabled={!ok || c.busy} onClick={() => void go()}>
        {t('tt.m.addActionGo')}
      </Button>
    </section>
  );
}

export function CaptionsSection({ c }: { c: PageCtx }) {
  const { a, m, p } = c;
  const cap = obj(a.captions);
  if (!p.captions || !cap) return null;
  const state = str(cap.state, 'off');
  const lede = state === 'on' ? t('tt.m.capOn') : state === 'asking' ? t('tt.m.capAsking', { yes: num(cap.yes) ?? 0, n: num(cap.present) ?? 0 }) : t('tt.m.capOff');
  const send = (body: Record<string, unknown>, said: string) => void c.run(() => meetings.captions(m.id, body), { said });
  return (
    <section className="mt-card" data-captions>
      <h2>{t('tt.m.capTitle')}</h2>
      <p>{lede}</p>
      <div className="mt-acts">
        {p.staff && state === 'off' && (
          <Button disabled={c.busy} onClick={() => send({ ask: true }, t('tt.m.r.asked'))}>
            {t('tt.m.capAsk')}
          </Button>
        )}
        {state !== 'off' && cap.asked === true && (
          <>
            {(['yes', 'no'] as const).map((ans) => (
              <button key={ans} type="button" className="pane-btn" aria-pressed={cap.myAnswer === ans} disabled={c.busy} onClick={() => send({ answer: ans }, t('tt.m.r.answered'))}>
                {t(ans === 'yes' ? 'tt.m.capYes' : 'tt.m.capNo')}
              </button>
            ))}
          </>
        )}
        {p.staff && state !== 'off' && (
          <Button disabled={c.busy} onClick={() => send({ off: true }, t('tt.m.r.capOff'))}>
            {t('tt.m.capSwitchOff')}
          </Button>
        )}
      </div>
      <p className="mt-foot">{t('tt.m.capRule')}</p>
      <p className="mt-foot">{t('tt.m.capLater')}</p>
    </section>
  );
}

export function AfterTab({ c }: { c: PageCtx }) {
  const { a, m, p } = c;
  const s = obj(a.series) ?? {};
  const drafting = obj(a.minutes)?.state === 'draft' || m.minutes === 'draft';
  const aiDraft = () =>
    void c.run(() => meetings.minutes(m.id, true), {
      said: (ans) => {
        const ai = obj(ans.ai) ?? {};
        return (num(ai.lines) ?? 0) > 0 ? t('tt.m.r.aiLines', { n: num(ai.lines) }) : t('tt.m.r.aiNone');
      },
      line: (ans) => {
        const ai = obj(ans.ai) ?? {};
        if ((num(ai.lines) ?? 0) > 0) return num(ai.dropped) ? t('tt.m.r.aiDropped', { n: num(ai.dropped) }) : t('tt.m.r.aiCheck');
        return t(`tt.m.ai.why.${str(ai.why) || 'failed'}`);
      },
    });
  return (
    <div data-tab="after">
      {p.aiSwitch && (
        <section className="mt-card" data-ai-switch>
          <h2>{t('tt.m.aiTitle')}</h2>
          <label className="mt-switch">
            <input type="checkbox" role="switch" checked={s.ai === true} disabled={c.busy} onChange={(e) => void c.run(() => meetings.ai(s.id, e.target.checked), { said: t(e.target.checked ? 'tt.m.r.aiOn' : 'tt.m.r.aiOff') })} />{' '}
            {t('tt.m.aiSwitch', { short: str(s.short) })}
          </label>
          <small>{t('tt.m.aiHint')}</small>
        </section>
      )}
      {p.draft && (
        <section className="mt-card" data-draft>
          <h2>{t('tt.m.draftTitle')}</h2>
          <p>{t('tt.m.draftWord')}</p>
          <div className="mt-acts">
            <Button kind="primary" disabled={c.busy} onClick={() => void c.run(() => meetings.minutes(m.id, false), { said: t('tt.m.r.drafted') })}>
              {t(drafting ? 'tt.m.draftAgain' : 'tt.m.draftGo')}
            </Button>
            {s.ai === true && (
              <Button disabled={c.busy} onClick={aiDraft}>
                {t('tt.m.draftAi')}
              </Button>
            )}
          </div>
          {s.ai === true && <p className="mt-foot">{t('tt.m.aiRead')}</p>}
        </section>
      )}
      {a.minutes != null && <MinutesSection c={c} />}
    </div>
  );
}

export function MinutesSection({ c }: { c: PageCtx }) {
  const { a, m, p, today } = c;
  const mins = obj(a.minutes);
  const [versionOf, setVersionOf] = useState<Json | null>(null);
  if (!mins) return null;
  const lines = arr<Json>(mins.lines);
  const items = arr<Json>(a.items);
  const tag = minutesTag(a, today);
  const left = num(mins.aiToCheck) ?? 0;
  const att = obj(mins.attendance);
  const members = num(obj(a.series)?.count) ?? 0;
  const corrections = arr<Json>(a.corrections);
  const versions = arr<Json>(a.versions);
  const next = str(obj(a.next)?.label) || t('tt.m.nextMeeting');
  return (
    <section className="mt-card" data-minutes>
      <h2>
        {t('tt.m.minutes')} <Tag colour={tag.colour}>{t(tag.key, tag.vars)}</Tag>
      </h2>
      {att && <p>{t('tt.m.attLine', { p: names([...arr<string>(att.present), ...arr<string>(att.call)]), a: names(att.apologies) })}</p>}
      <ol className="mt-lines">
        {lines.map((l, i) => (
          <MinutesLine key={`${idOf(l.id)}|${str(l.words)}|${str(l.state)}`} c={c} l={l} n={i + 1} title={str(items.find((x) => idOf(x.id) === idOf(l.item))?.title)} corrections={corrections} onVersion={() => setVersionOf(l)} />
        ))}
      </ol>
      {p.out && (
        <div data-send-out>
          <Button kind="primary" disabled={left > 0 || !lines.length || c.busy} onClick={() => void c.run(() => meetings.minutesSend(m.id), { said: t('tt.m.r.out', { n: members }) })}>
            {t('tt.m.outGo')}
          </Button>
          <p>{left > 0 ? tc('tt.m.aiLeft', left, { n: left }) : t('tt.m.outWord', { n: members, fix: num(obj(a.series)?.fix) ?? 7 })}</p>
        </div>
      )}
      {str(mins.state) === 'out' && <p>{t('tt.m.recordWhen', { next })}</p>}
      {corrections.length > 0 && <Corrections c={c} lines={lines} />}
      {versions.length > 0 && <p className="mt-foot">{versions.map((v) => t('tt.m.versionWas', { v: num(v.version) ?? '', reason: str(v.reason) })).join(' · ')}</p>}
      {versionOf && <VersionDialog c={c} l={versionOf} close={() => setVersionOf(null)} />}
    </section>
  );
}

function MinutesLine({ c, l, n, title, corrections, onVersion }: { c: PageCtx; l: Json; n: number; title: string; corrections: Json[]; onVersion: () => void }) {
  const { m, p } = c;
  const [editing, setEditing] = useState(false);
  const [words, setWords] = useState(str(l.words));
  const [fixing, setFixing] = useState(false);
  const [fix, setFix] = useState('');
  const ai = l.src === 'ai';
  const unchecked = l.state === 'ai';
  const mineSent = corrections.some((x) => idOf(x.line) === idOf(l.id) && x.mine === true);
  const src = ai ? (unchecked ? <Tag colour="ai">{t('tt.m.src.ai')}</Tag> : <Tag>{t('tt.m.src.aiChecked', { who: str(l.checkedBy) })}</Tag>) : l.state === 'corrected' ? <Tag>{t('tt.m.src.corrected')}</Tag> : <Tag>{t('tt.m.src.typed')}</Tag>;
  return (
    <li className="mt-line" data-line={idOf(l.id)}>
      <small>{[t('tt.m.itemN', { n }), title].filter(Boolean).join(' · ')}</small>
      {editing ? (
        <label>
          {t('tt.m.lineNow')}
          <textarea rows={2} value={words} onChange={(e) => setWords(e.target.value)} />
        </label>
      ) : (
        <p>{str(l.words)}</p>
      )}
      {src}
      <div className="mt-acts">
        {p.check && unchecked && !editing && (
          <Button disabled={c.busy} onClick={() => void c.run(() => meetings.line(m.id, l.id, { checked: true }), { said: t('tt.m.r.checked') })}>
            {t('tt.m.checkedGo')}
          </Button>
        )}
        {p.check && !editing && <Button onClick={() => (setWords(str(l.words)), setEditing(true))}>{t('tt.m.changeWords')}</Button>}
        {editing && (
          <>
            <Button onClick={() => setEditing(false)}>{t('tt.m.cancel')}</Button>
            <Button
              kind="primary"
              disabled={!words.trim() || c.busy}
              onClick={() => {
                setEditing(false);
                void c.run(() => meetings.line(m.id, l.id, { words }), { said: t('tt.m.r.lineSaved') });
              }}
            >
              {t('tt.m.save')}
            </Button>
          </>
        )}
        {p.correct && mineSent && <Tag colour="waiting">{t('tt.m.fixSentChip')}</Tag>}
        {p.correct && !mineSent && !fixing && <Button onClick={() => setFixing(true)}>{t('tt.m.suggest')}</Button>}
        {p.version && <Button onClick={onVersion}>{t('tt.m.changeRecord')}</Button>}
      </div>
      {fixing && (
        <div className="mt-form" data-fix>
          <label>
            {t('tt.m.shouldRead')}
            <textarea rows={2} maxLength={600} value={fix} onChange={(e) => setFix(e.target.value)} />
            <small>{t('tt.m.shouldReadHint')}</small>
          </label>
          <div className="mt-acts">
            <Button onClick={() => setFixing(false)}>{t('tt.m.cancel')}</Button>
            <Button
              kind="primary"
              disabled={fix.trim().length < 3 || c.busy}
              onClick={() =>
                void c.run(() => meetings.correct(m.id, l.id, fix.trim()), { said: t('tt.m.r.fixSent') }).then((ok) => {
                  if (ok) setFixing(false);
                })
              }
            >
              {t('tt.m.fixGo')}
            </Button>
          </div>
        </div>
      )}
    </li>
  );
}

function Corrections({ c, lines }: { c: PageCtx; lines: Json[] }) {
  const { a, m, p } = c;
  const open = str(m.minutes) === 'out' && !p.answer;
  return (
    <div data-corrections>
      <h3>{t(p.chair ? 'tt.m.corrTitle' : 'tt.m.corrMine')}</h3>
      {p.chair && open && <p>{t('tt.m.corrAfter', { until: dateText(str(m.fixUntil), true) })}</p>}
      <ul className="mt-rows">
        {arr<Json>(a.corrections).map((x) => (
          <Correction key={`${idOf(x.id)}|${str(x.state)}`} c={c} x={x} line={str(lines.find((l) => idOf(l.id) === idOf(x.line))?.words)} />
        ))}
      </ul>
    </div>
  );
}

function Correction({ c, x, line }: { c: PageCtx; x: Json; line: string }) {
  const { m, p } = c;
  const [taking, setTaking] = useState(false);
  const [words, setWords] = useState(line);
  const [why, setWhy] = useState('');
  useEffect(() => setWords(line), [line]);
  const waiting = x.state === 'sent';
  return (
    <li data-correction={idOf(x.id)}>
      <p>{str(x.words)}</p>
      <small>{[str(x.by), t('tt.m.onLine', { w: line.slice(0, 80) })].filter(Boolean).join(' · ')}</small>{' '}
      {x.state === 'in' && <Tag colour="live">{t('tt.m.takenIn')}</Tag>}
      {x.state === 'left' && <Tag>{t('tt.m.leftAs', { why: t(`tt.m.why.${str(x.why)}`) })}</Tag>}
      {waiting && !p.answer && <Tag colour="waiting">{t('tt.m.fixSentChip')}</Tag>}
      {waiting && p.answer && (
        <div className="mt-acts">
          {taking ? (
            <>
              <label>
                {t('tt.m.lineNow')}
                <textarea rows={2} value={words} onChange={(e) => setWords(e.target.value)} />
              </label>
              <Button onClick={() => setTaking(false)}>{t('tt.m.cancel')}</Button>
              <Button kind="primary" disabled={!words.trim() || c.busy} onClick={() => void c.run(() => meetings.answer(m.id, x.id, { take: true, words }), { said: t('tt.m.r.takenIn') })}>
                {t('tt.m.takeIn')}
              </Button>
            </>
          ) : (
            <Button onClick={() => setTaking(true)}>{t('tt.m.takeInOpen')}</Button>
          )}
          <label>
            {t('tt.m.whyStays')}
            <select value={why} onChange={(e) => setWhy(e.target.value)}>
              <option value="" disabled>
                —
              </option>
              {REASONS.map((r) => (
                <option key={r} value={r}>
                  {t(`tt.m.why.${r}`)}
                </option>
              ))}
            </select>
          </label>
          <Button disabled={!why || c.busy} onClick={() => void c.run(() => meetings.answer(m.id, x.id, { take: false, why }), { said: t('tt.m.r.left') })}>
            {t('tt.m.leaveAs')}
          </Button>
        </div>
      )}
    </li>
  );
}

function VersionDialog({ c, l, close }: { c: PageCtx; l: Json; close: () => void }) {
  const [words, setWords] = useState(str(l.words));
  const [reason, setReason] = useState('');
  return (
    <Dialog title={t('tt.m.newVersion')} className="mt-dialog">
      <div className="mt-form" data-version-form>
        <label>
          {t('tt.m.lineNow')}
          <textarea rows={3} value={words} onChange={(e) => setWords(e.target.value)} />
        </label>
        <label>
          {t('tt.m.whyChanges')}
          <input value={reason} maxLength={300} onChange={(e) => setReason(e.target.value)} data-reason />
          <small>{t('tt.m.whyChangesHint')}</small>
        </label>
      </div>
      <DialogFoot>
        <Button onClick={close}>{t('tt.m.cancel')}</Button>
        <Button
          kind="primary"
          disabled={reason.trim().length < 3}
          onClick={() => {
            close();
            void c.run(() => meetings.version(c.m.id, { line: l.id, words, reason: reason.trim() }), { said: t('tt.m.r.version') });
          }}
        >
          {t('tt.m.save')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}

export function ActionsSection({ c }: { c: PageCtx }) {
  const { a, p } = c;
  const actions = arr<Json>(a.actions);
  if (!actions.length) return null;
  return (
    <section className="mt-card" data-meeting-actions>
      <h2>{t('tt.m.actionsTitle')}</h2>
      <ul className="mt-rows">
        {actions.map((x) => (
          <li key={idOf(x.id)} data-action={idOf(x.id)}>
            {str(x.what)}{' '}
            <small>
              {[str(x.owner), t('tt.m.from', { label: str(x.from) }), t('tt.m.due', { date: dateText(str(x.due), true) }), num(x.carried) ? t('tt.m.carried', { n: num(x.carried) }) : ''].filter(Boolean).join(' · ')}
            </small>{' '}
            {x.state === 'done' ? (
              <Tag colour="live">{t('tt.m.done')}</Tag>
            ) : x.state === 'dropped' ? (
              <Tag>{t('tt.m.dropped')}</Tag>
            ) : x.pastDue === true ? (
              <Tag colour="waiting">{t('tt.m.pastDue')}</Tag>
            ) : (
              <Tag>{t('tt.m.open')}</Tag>
            )}
            {x.state === 'open' && (x.mine === true || p.staff) && (
              <Button disabled={c.busy} onClick={() => void c.run(() => meetings.action(x.id, 'done'), { said: t('tt.m.r.actionDone') })}>
                {t('tt.m.markDone')}
              </Button>
            )}
            {x.state === 'open' && p.staff && (
              <Button disabled={c.busy} onClick={() => void c.run(() => meetings.action(x.id, 'dropped'), { said: t('tt.m.r.dropped') })}>
                {t('tt.m.drop')}
              </Button>
            )}
          </li>
        ))}
      </ul>
      <p className="mt-foot">{t('tt.m.actionsNote')}</p>
    </section>
  );
}
