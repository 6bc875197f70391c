// The agency's board of drafts and its work: a draft's dialog and route, asking in the bar, the desks' work.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useBarKeep, useBarOverDialogs, type Receipt } from '../../../frame/bar';
import { translate, translateCount } from '../../../i18n/lang';
import { Button, Buttons, Dialog, EmptyLine, Loading, Said, Tabs } from '../../../frame/kit3';
import { get, post, refusalText } from './api';
import { api } from '../../../frame/apiCore';
import {
  boardByDesk,
  holdLeft,
  jobBody,
  oneYesJob,
  readAssistantRecord,
  readDraft,
  routeText,
  yesEnabled,
  yesRoles,
  type Draft,
} from './agency';
import { CloseButton } from './dayParts';

export const agencyPath = (unit: string, rest: string) => `/v1/agency/${encodeURIComponent(unit)}/${rest}`;
export const deskName = (key: string) => translate(`ag.desk.${key}`);

export function Board({ unit, order, head }: { unit: string; order: string[]; head: boolean }) {
  const [items, setItems] = useState<Draft[] | null>(null);
  const [filter, setFilter] = useState<'all' | 'mine'>('all');
  const [open, setOpen] = useState<string | null>(null);
  const [error, setError] = useState('');
  const load = useCallback(() => {
    get<{ items?: unknown[] }>(agencyPath(unit, 'board')).then(
      (b) => setItems((Array.isArray(b?.items) ? b.items : []).map(readDraft)),
      (e) => {
        setItems([]);
        setError(refusalText(e));
      },
    );
  }, [unit]);
  useEffect(load, [load]);
  const [now, setNow] = useState(Date.now());
  const held = items?.some((d) => d.send.state === 'held');
  useEffect(() => {
    if (!held) return;
    const t = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(t);
  }, [held]);

  if (!items) return <Loading />;
  const shown = filter === 'all' ? items : items.filter((d) => d.may.yes || d.may.undo);
  return (
    <div className="od-board">
      <Tabs
        label={translate('ag.tab.board')}
        value={filter}
        onChange={setFilter}
        tabs={[
          { id: 'all', label: translate('ag.b.all') },
          { id: 'mine', label: translate('ag.b.mine') },
        ]}
      />
      {error && <Said ok={false}>{error}</Said>}
      {shown.length === 0 && <EmptyLine>{translate('ag.b.none')}</EmptyLine>}
      {boardByDesk(shown, order).map((g) => (
        <div key={g.desk}>
          <h3>{deskName(g.desk)}</h3>
          <ul className="ou-list">
            {g.items.map((d) => (
              <li key={d.id} data-draft={d.id} data-state={d.state}>
                <button type="button" className="ou-row" onClick={() => setOpen(d.id)}>
                  <span>{d.title || translate('ag.p.withheld')}</span>
                  <span className="ou-chip">{d.send.state === 'held' ? translate('ag.p.heldFor', { left: holdLeft(d.send.holdUntil, now) }) : translate(`ag.d.${d.state}`)}</span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      ))}
      {open && (
        <DraftDialog
          unit={unit}
          id={open}
          head={head}
          onClose={() => {
            setOpen(null);
            load();
          }}
        />
      )}
    </div>
  );
}

function DraftDialog({ unit, id, head, onClose }: { unit: string; id: string; head: boolean; onClose: () => void }) {
  const [d, setD] = useState<Draft | null>(null);
  const [gone, setGone] = useState(false);
  const [checked, setChecked] = useState<Set<number>>(new Set());
  const [note, setNote] = useState<string | null>(null);
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const [now, setNow] = useState(Date.now());
  const path = agencyPath(unit, `drafts/${encodeURIComponent(id)}`);
  useEffect(() => {
    get<unknown>(path).then(
      (v) => setD(readDraft(v)),
      () => setGone(true),
    );
  }, [path]);
  useEffect(() => {
    if (d?.send.state !== 'held') return;
    const t = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(t);
  }, [d?.send.state]);

  // Why it goes back is written in the studio bar to the assistant and kept on the page; the receipt's undo puts
  // back what was there. The first Send back opens the bar, the second sends.
  const noteRef = useRef<string | null>(note);
  noteRef.current = note;
  const keepNote = useCallback(
    async (words: string): Promise<Receipt> => {
      const before = noteRef.current;
      setNote(words);
      setSaid(null);
      return { t: translate('ag.p.noteKept'), undo: async () => (setNote(before), translate('ag.p.noteAsWas')) };
    },
    [],
  );
  const writeNote = useBarKeep('draft-back', 'ag.p.note', keepNote, 500, { name: d?.assistant || translate('ag.p.theAssistant'), sub: 'ag.p.noteSub' });
  useBarOverDialogs();
  const oneYes = async () => {
    if (!d) return;
    try {
      const a = readAssistantRecord(await get<unknown>(agencyPath(unit, `assistants/${encodeURIComponent(d.assistantId)}`)));
      const inUse = a?.versions.find((v) => v.version === a.version)?.job;
      if (!a || !inUse) return setSaid({ ok: false, text: translate('ag.a.loadErr', { why: translate('ag.unreadable') }) });
      await api<unknown>(agencyPath(unit, `assistants/${encodeURIComponent(a.id)}`), { method: 'PUT', body: jobBody(oneYesJob({ ...inUse, name: a.name }, d.action), false) });
      setSaid({ ok: true, text: translate('ag.p.oneYesMade', { name: a.name }) });
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
    }
  };

  const answer = async (what: 'yes' | 'back' | 'drop' | 'undo') => {
    if (!d) return;
    if (what === 'back' && !note?.trim()) {
      setSaid(null);
      return writeNote();
    }
    const body: Record<string, unknown> = { version: d.version };
    if (what === 'yes') body.checked = [...checked].sort((a, b) => a - b);
    if (what === 'back') body.note = note?.trim().slice(0, 500);
    try {
      const a = await post<Record<string, unknown>>(`${path}/${what}`, body);
      const next = readDraft(a?.draft ?? a);
      if (next.id) setD(next);
      const waits = a?.waits === 'second';
      const sendingOff = (a?.sending as { on?: boolean } | undefined)?.on === false;
      setSaid({ ok: true, text: translate(what !== 'yes' ? `ag.p.done.${what}` : waits ? 'ag.p.yesWaits' : sendingOff ? 'ag.p.yesOff' : 'ag.p.yesSent') });
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
    }
  };

  return (
    <Dialog title={d?.title || translate('ag.p.title')} className="od-draft">
      {gone && <Said ok={false}>{translate('ag.p.gone')}</Said>}
      {!d && !gone && <Loading />}
      {d && (
        <>
          <p>
            {translate(`ag.kind.${d.kind}`)} · {translate(`ag.d.${d.state}`)} · {translate('ag.p.hold', { n: d.hold })}
          </p>
          <ol className="od-lines">
            {d.lines.map((l, i) => (
              <li key={i} className={l.ai ? 'ai' : ''}>
                {d.kind === 'minutes' && (
                  <input type="checkbox" aria-label={translate('ag.p.checkLine')} checked={checked.has(i)} onChange={(e) => setChecked((s) => new Set(e.target.checked ? [...s, i] : [...s].filter((x) => x !== i)))} />
                )}
                {l.text}
                {l.ai && <span className="ou-chip">{translate('ag.p.ai')}</span>}
              </li>
            ))}
          </ol>
          <DraftRoute d={d} />
          {d.send.state === 'held' && <p>{translate('ag.p.heldFor', { left: holdLeft(d.send.holdUntil, now) })}</p>}
          {d.stuck && <p className="od-note">{translate(`ag.p.stuck.${d.stuck}`)}</p>}
          {d.stuck === 'nobody' && <p className="od-note">{translate('ag.p.whoCan', { roles: yesRoles(d).map(roleWords).join(', ') })}</p>}
          {note !== null && note !== '' && (
            <p className="ou-field">
              <span>{translate('ag.p.note')}</span> <q className="ou-reason">{note}</q>
            </p>
          )}
        </>
      )}
      {said && <Said ok={said.ok}>{said.text}</Said>}
      <Buttons>
        {d?.may.yes && (
          <Button kind="primary" disabled={!yesEnabled(d, checked)} onClick={() => void answer('yes')}>
            {translate('ag.p.yes')}
          </Button>
        )}
        {d?.may.back && <Button onClick={() => void answer('back')}>{translate('ag.p.back')}</Button>}
        {d?.stuck === 'one-person' && head && d.assistantId && <Button onClick={() => void oneYes()}>{translate('ag.p.oneYes')}</Button>}
        {d?.may.drop && <Button onClick={() => void answer('drop')}>{translate('ag.p.drop')}</Button>}
        {d?.may.undo && d.send.state === 'held' && <Button onClick={() => void answer('undo')}>{translate('ag.p.undo', { left: holdLeft(d.send.holdUntil, now) })}</Button>}
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

const roleWords = (role: string) => (role === 'head' ? translate('ag.p.theHead') : role);

/** Where a draft goes, what it read, whose yes it needs (and how many hold each role) and the yeses given. */
function DraftRoute({ d }: { d: Draft }) {
  const roles = yesRoles(d);
  return (
    <dl className="ou-facts od-route">
      {d.action && (
        <>
          <dt>{translate('ag.p.goes')}</dt>
          <dd>
            {d.action}
            {d.meeting ? ` · ${[d.meeting.label, d.meeting.day].filter(Boolean).join(' · ')}` : d.object ? ` · ${d.object}` : ''}
            {d.meeting?.members.length ? ` · ${d.meeting.members.join(', ')}` : ''}
          </dd>
        </>
      )}
      {d.sources.length > 0 && (
        <>
          <dt>{translate('ag.p.read')}</dt>
          <dd>{d.sources.join(', ')}</dd>
        </>
      )}
      {roles.length > 0 && (
        <>
          <dt>{translate('ag.p.yesFrom')}</dt>
          <dd>{roles.map((r) => translateCount('ag.p.holders', d.holders[r] ?? 0, { role: roleWords(r), n: d.holders[r] ?? 0 })).join(translate('ag.p.then'))}</dd>
        </>
      )}
      <dt>{translate('ag.p.given')}</dt>
      <dd>{d.keys.length ? d.keys.map((k) => (k.mine ? translate('ag.p.yours', { role: roleWords(k.role) }) : roleWords(k.role))).join(', ') : translate('ag.p.noneYet')}</dd>
    </dl>
  );
}

// --- work and asking the agency ---

/** Declares the agency to the studio bar and opens the bar on it. */
function AskInBar({ route }: { route: (words: string) => Promise<Receipt> }) {
  const open = useBarKeep('agency-ask', 'ag.ask.label', route, 200, { name: translate('ag.ask.agency'), sub: 'ag.ask.sub' });
  useEffect(() => {
    open();
  }, [open]);
  return null;
}

export interface WorkAnswer {
  runner?: { on?: boolean; why?: string };
  agency?: string;
  month?: { usedMin?: number; capMin?: number };
  tasks?: { id: string; title: string; state: string }[];
}

export function Work({ unit, head, assistants }: { unit: string; head: boolean; assistants: { id: string; name: string }[] }) {
  const [work, setWork] = useState<WorkAnswer | null>(null);
  const [text, setText] = useState('');
  const [routed, setRouted] = useState<{ assistant?: string; name?: string; action?: string; why?: string[]; sure?: boolean } | null>(null);
  const [other, setOther] = useState('');
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const load = useCallback(() => {
    get<WorkAnswer>(agencyPath(unit, 'work')).then(setWork, () => setWork(null));
  }, [unit]);
  useEffect(load, [load]);
  const runnerOn = work?.runner?.on === true;
  // The request is typed in the studio bar: blanks collapsed, at most 200 characters, then routed to a desk.
  const route = async (words: string): Promise<Receipt> => {
    const request = routeText(words);
    setText(request);
    try {
      setRouted(await post<typeof routed>(agencyPath(unit, 'route'), { text: request }));
      setSaid(null);
      return { t: translate('ag.ask.routedTo', { request }) };
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
      return { t: refusalText(e), colour: 'danger' };
    }
  };
  // The bar takes the request only once the head asks, so the agency is the bar's newest destination then.
  const [asking, setAsking] = useState(0);
  const make = async (agent: string, action: string | undefined, isRouted: boolean) => {
    try {
      await post(agencyPath(unit, 'tasks'), { agent, title: routeText(text), ...(action ? { action } : {}), routed: isRouted });
      setSaid({ ok: true, text: translate('ag.ask.made') });
      setRouted(null);
      setText('');
      load();
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
    }
  };
  const switchAgency = (on: boolean) => void post(agencyPath(unit, 'switch'), { on }).then(load, (e) => setSaid({ ok: false, text: refusalText(e) }));
  return (
    <div className="od-block" data-block="work">
      <h2>{translate('ag.work.title')}</h2>
      {!work ? (
        <p className="od-note">{translate('ag.ask.no.unknown')}</p>
      ) : (
        <p>
          {runnerOn ? translate('ag.work.on') : translate(`ag.work.why.${work.runner?.why ?? 'switch'}`)} · {translate('ag.work.month', { used: work.month?.usedMin ?? 0, cap: work.month?.capMin ?? 1200 })} ·{' '}
          {translate(work.agency === 'on' ? 'ag.work.agencyOn' : 'ag.work.agencyOff')}
          {head && (
            <>
              {' '}
              <Button onClick={() => switchAgency(work.agency !== 'on')}>{translate(work.agency === 'on' ? 'ag.a.pause' : 'ag.a.on')}</Button>
            </>
          )}
        </p>
      )}
      {!!work?.tasks?.length && (
        <ul className="ou-list">
          {work.tasks.map((t) => (
            <li key={t.id}>
              {t.title} · {t.state}
            </li>
          ))}
        </ul>
      )}
      {head && runnerOn && (
        <div className="od-ask">
          <p className="ou-field od-wide">
            <span>{translate('ag.ask.label')}</span> {text && <q className="ou-reason">{text}</q>}
          </p>
          <Button onClick={() => setAsking((n) => n + 1)}>{translate('ag.ask.send')}</Button>
          {asking > 0 && <AskInBar key={asking} route={route} />}
          {routed && (
            <div className="od-routed">
              <p>
                {routed.name ? translate(routed.sure ? 'ag.ask.sure' : 'ag.ask.unsure', { name: routed.name }) : translate('ag.ask.nobody')}
                {routed.action ? ` · ${routed.action}` : ''}
                {routed.why?.length ? ` · ${translate('ag.ask.why', { words: routed.why.slice(0, 5).join(', ') })}` : ''}
              </p>
              <Buttons>
                {routed.assistant && (
                  <Button kind="primary" onClick={() => void make(routed.assistant as string, routed.action, true)}>
                    {translate('ag.ask.make')}
                  </Button>
                )}
                <select aria-label={translate('ag.ask.other')} value={other} onChange={(e) => setOther(e.target.value)}>
                  <option value="">{translate('ag.ask.other')}</option>
                  {assistants
                    .filter((a) => a.id !== routed.assistant)
                    .map((a) => (
                      <option key={a.id} value={a.id}>
                        {a.name}
                      </option>
                    ))}
                </select>
                <Button disabled={!other} onClick={() => void make(other, undefined, false)}>
                  {translate('ag.ask.makeOther')}
                </Button>
              </Buttons>
            </div>
          )}
        </div>
      )}
      {said && <Said ok={said.ok}>{said.text}</Said>}
    </div>
  );
}
