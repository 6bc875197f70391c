// The meetings screen: the list (to-dos, meetings, actions, finding a decision), planning or moving a meeting, and a
// meeting's page with its stage, dates, path and tabs; the Before tab's agenda, proposals and papers.
import { useCallback, useEffect, useState } from 'react';
import { translate as t } from '../../../i18n/lang';
import { openUrl } from '../../../frame/core/window';
import { blobBase64 } from '../../../frame/base64';
import { Button, Dialog, DialogFoot, Icon, Loading, ErrorLine } from '../../../frame/kit3';
import { arr, dateText, num, obj, str, type Json } from '../model';
import { meetings, savePaper } from './calls';
import { ReceiptLine, failText, useStep, type Receipt } from './step';
import { todoWords } from './todos';
import { PAPER_LIMIT, idOf, STAGES, agendaItems, firstTab, meetingIdOf, meetingOrder, moves, pathSteps, paperSize, perms, proposals, sendBlock, todoOrder, type Colour, type Perms } from './rules';
import { RoomSelect } from './RoomSelect';
import { ActionsSection, AfterTab, CaptionsSection, DuringTab, MinutesSection } from './Record';

export const Tag = ({ colour = '', children }: { colour?: Colour; children: React.ReactNode }) => <span className={`mt-tag ${colour}`}>{children}</span>;
const dash = (xs: string[]) => (xs.length ? xs.join(', ') : '—');
const day = (d: unknown) => dateText(str(d), true);

export function MeetingsPlace({ unit, short, meeting }: { unit: string; short: string; meeting?: string }) {
  const [open, setOpen] = useState<string | null>(meetingIdOf(meeting));
  // The planning receipt goes with the new meeting's page.
  const [carried, setCarried] = useState<Receipt>(null);
  const [list, setList] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const read = useCallback(async () => {
    try {
      setList(obj(await meetings.list()) ?? {});
      setErr(null);
    } catch (e) {
      setErr(failText(e));
    }
  }, []);
  // The list is read again on leaving a meeting; its `today` is the date every comparison uses.
  useEffect(() => void read(), [open, read, unit]);
  if (open) return <MeetingPage key={open} id={open} listToday={str(list?.today)} first={carried} back={() => (setOpen(null), setCarried(null))} />;
  return <ListPage short={short} list={list} err={err} read={read} onOpen={(id, r) => (setCarried(r ?? null), setOpen(id))} />;
}

function ListPage({ short, list, err, read, onOpen }: { short: string; list: Json | null; err: string | null; read: () => Promise<void>; onOpen: (id: string, said?: Receipt) => void }) {
  const [planning, setPlanning] = useState(false);
  const step = useStep(read);
  if (!list)
    return (
      <section className="mt-page">
        <h1>{t('tt.m.title')}</h1>
        {err ? <ErrorLine>{t('tt.m.err', { e: err })}</ErrorLine> : <Loading />}
      </section>
    );
  const today = str(list.today);
  const series = arr<Json>(list.series);
  const lines = todoOrder(arr<Json>(list.lines));
  const ms = meetingOrder(arr<Json>(list.meetings), today);
  const actions = arr<Json>(list.actions);
  return (
    <section className="mt-page" data-meetings>
      <header className="mt-head">
        <h1>
          {t('tt.m.title')} <small>{short}</small>
        </h1>
        {series.some((s) => s.plan === true) && (
          <Button kind="primary" onClick={() => setPlanning(true)}>
            {t('tt.m.plan')}
          </Button>
        )}
      </header>
      {err && <ErrorLine>{t('tt.m.err', { e: err })}</ErrorLine>}
      <ReceiptLine r={step.receipt} />
      {lines.length > 0 && (
        <section className="mt-card">
          <h2>{t('tt.m.onToday')}</h2>
          <ul className="mt-rows">
            {lines.map((l, i) => (
              <li key={i}>
                <button type="button" className="mt-row" onClick={() => onOpen(idOf(l.meeting))} data-todo={str(l.kind)}>
                  <Icon name={l.kind === 'action' ? 'check' : 'calendar'} /> {todoWords(l)}
                  {l.kind === 'action' && l.pastDue === true && <Tag colour="waiting">{t('tt.m.pastDue')}</Tag>}
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
      <section className="mt-card">
        <h2>{t('tt.m.yours')}</h2>
        {ms.length ? (
          <ul className="mt-rows">
            {ms.map((m) => (
              <li key={idOf(m.id)}>
                <button type="button" className="mt-row" onClick={() => onOpen(idOf(m.id))} data-meeting={idOf(m.id)}>
                  <strong>{str(m.label)}</strong>{' '}
                  <span>{[`${day(m.day)}, ${str(m.from)}`, str(m.room), m.call ? t('tt.m.andCall') : ''].filter(Boolean).join(' · ')}</span>{' '}
                  <StageTag stage={str(m.stage)} />
                </button>
              </li>
            ))}
          </ul>
        ) : (
          <p>{t(series.length ? 'tt.m.noneYet' : 'tt.m.noSeries')}</p>
        )}
        <p className="mt-lede">{t('tt.m.youSee')}</p>
      </section>
      <section className="mt-card" data-my-actions>
        <h2>{t('tt.m.actions')}</h2>
        {actions.length ? (
          <ul className="mt-rows">
            {actions.map((a) => (
              <li key={idOf(a.id)}>
                {str(a.what)}{' '}
                <small>
                  {[t('tt.m.from', { label: str(a.from) }), t('tt.m.due', { date: day(a.due) }), num(a.carried) ? t('tt.m.carried', { n: num(a.carried) }) : '', a.state === 'done' ? str(a.note) : '']
                    .filter(Boolean)
                    .join(' · ')}
                </small>{' '}
                {a.state === 'done' && <Tag colour="live">{t('tt.m.done')}</Tag>}
                {a.pastDue === true && a.state === 'open' && <Tag colour="waiting">{t('tt.m.pastDue')}</Tag>}
                {a.state === 'open' && (
                  <Button
                    disabled={step.busy}
                    onClick={() =>
                      void step.run(() => meetings.action(a.id, 'done'), { said: t('tt.m.r.actionDone') }).then((ok) => {
                        if (!ok) return;
                        step.setReceipt({
                          ok: true,
                          t: t('tt.m.r.actionDone'),
                          undo: () => void meetings.action(a.id, 'open').then(async () => (await read(), step.setReceipt({ ok: true, t: t('tt.m.r.actionOpen') })), (e) => step.setReceipt({ ok: false, t: t('tt.m.r.notDone'), s: failText(e) })),
                        });
                      })
                    }
                  >
                    {t('tt.m.markDone')}
                  </Button>
                )}
              </li>
            ))}
          </ul>
        ) : (
          <p>{t('tt.m.noActions')}</p>
        )}
      </section>
      <FindDecision />
      {planning && (
        <PlanDialog
          series={series.filter((s) => s.plan === true)}
          rooms={arr<Json>(list.rooms)}
          close={() => setPlanning(false)}
          done={(a) => {
            setPlanning(false);
            const label = str(obj(a.meeting)?.label) || str(a.label);
            const said: Receipt = { ok: true, t: t('tt.m.r.planned', { label }), s: roomLine(a) };
            const id = idOf(obj(a.meeting)?.id) || idOf(a.id);
            if (id) onOpen(id, said);
            else step.setReceipt(said);
          }}
        />
      )}
    </section>
  );
}


export function StageTag({ stage }: { stage: string }) {
  const s = STAGES[stage];
  if (!s) return null;
  return (
    <Tag colour={s.colour}>
      <span data-stage={stage}>{t(s.key)}</span>
    </Tag>
  );
}

let roomChosen = false;
const roomLine = (a: Json): string | undefined => (a.roomWhy ? t('tt.m.r.roomNot', { why: str(a.roomWhy) }) : roomChosen ? t('tt.m.r.roomBooked') : undefined);

function FindDecision() {
  const [q, setQ] = useState('');
  const [found, setFound] = useState<Json[] | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const go = async () => {
    if (!q.trim()) return setFound(null);
    try {
      setFound(arr<Json>(obj(await meetings.find(q.trim()))?.found));
      setErr(null);
    } catch (e) {
      setErr(failText(e));
    }
  };
  return (
    <section className="mt-card">
      <h2>{t('tt.m.find')}</h2>
      <form
        className="mt-find"
        onSubmit={(e) => {
          e.preventDefault();
          void go();
        }}
      >
        <label>
          {t('tt.m.findLabel')}
          <input type="search" value={q} placeholder={t('tt.m.findPh')} onChange={(e) => (setQ(e.target.value), e.target.value.trim() || setFound(null))} />
        </label>
        <button type="submit" className="pane-btn">
          {t('tt.m.findGo')}
        </button>
      </form>
      <small>{t('tt.m.findHint')}</small>
      {err && <ErrorLine>{t('tt.m.r.notDone')} {err}</ErrorLine>}
      {found && (found.length ? (
        <ul className="mt-rows">
          {found.map((f, i) => (
            <li key={i}>
              {str(f.words)}{' '}
              <small>{[str(f.meeting), day(f.day), t(f.state === 'confirmed' ? 'tt.m.f.confirmed' : 'tt.m.f.circulated'), obj(f.newCourse) ? t('tt.m.f.newCourse', { title: str(obj(f.newCourse)?.title) }) : ''].filter(Boolean).join(' · ')}</small>
            </li>
          ))}
        </ul>
      ) : (
        <p>{t('tt.m.findNone')}</p>
      ))}
    </section>
  );
}

/** Planning a meeting, or changing the day or room of one (`meeting` given). */
function PlanDialog({ series, rooms, meeting, close, done }: { series: Json[]; rooms: Json[]; meeting?: Json; close: () => void; done: (answer: Json) => void }) {
  const [f, setF] = useState({
    series: str(series[0]?.id),
    day: str(meeting?.day),
    from: str(meeting?.from) || '14:30',
    to: str(meeting?.to) || '16:30',
    room: str(meeting?.roomKey),
    call: str(meeting?.call),
  });
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const set = (k: keyof typeof f) => (e: { target: { value: string } }) => setF({ ...f, [k]: e.target.value });
  const go = async () => {
    setBusy(true);
    const body = { day: f.day, from: f.from, to: f.to, roomKey: f.room, call: f.call.trim(), book: !!f.room };
    try {
      roomChosen = !!f.room;
      const a = obj(meeting ? await meetings.edit(meeting.id, body) : await meetings.plan({ series: Number(f.series), ...body })) ?? {};
      done(a);
    } catch (e) {
      setErr(failText(e));
      setBusy(false);
    }
  };
  return (
    <Dialog title={t(meeting ? 'tt.m.change' : 'tt.m.plan')} className="mt-dialog">
      <div className="mt-form" data-plan>
        {!meeting && (
          <label>
            {t('tt.m.series')}
            <select value={f.series} onChange={set('series')}>
              {series.map((s) => (
                <option key={idOf(s.id)} value={idOf(s.id)}>
                  {str(s.short)}
                </option>
              ))}
            </select>
          </label>
        )}
        <label>
          {t('tt.m.day')}
          <input type="date" value={f.day} onChange={set('day')} data-day />
          <small>{t('tt.m.dayHint')}</small>
        </label>
        <label>
          {t('tt.m.fromTime')}
          <input type="time" value={f.from} onChange={set('from')} />
        </label>
        <label>
          {t('tt.m.toTime')}
          <input type="time" value={f.to} onChange={set('to')} />
        </label>
        <label>
          {t('tt.m.room')}
          <RoomSelect rooms={rooms} value={f.room} none={t('tt.m.noRoom')} onChange={(room) => setF({ ...f, room })} />
        </label>
        <label>
          {t('tt.m.callAddress')}
          <input type="url" value={f.call} onChange={set('call')} />
          <small>{t('tt.m.callHint')}</small>
        </label>
        {err && <ErrorLine>{err}</ErrorLine>}
      </div>
      <DialogFoot>
        <Button onClick={close}>{t('tt.m.cancel')}</Button>
        <Button kind="primary" disabled={busy || !f.day} onClick={() => void go()}>
          {t(meeting ? 'tt.m.save' : 'tt.m.planGo')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}

export interface PageCtx {
  a: Json;
  m: Json;
  p: Perms;
  today: string;
  busy: boolean;
  run: ReturnType<typeof useStep>['run'];
  say: (r: Receipt) => void;
  reread: () => Promise<void>;
}

function MeetingPage({ id, listToday, first, back }: { id: string; listToday: string; first: Receipt; back: () => void }) {
  const [a, setA] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [tab, setTab] = useState<'before' | 'during' | 'after' | null>(null);
  const [changing, setChanging] = useState(false);
  const [rooms, setRooms] = useState<Json[]>([]);
  const reread = useCallback(async () => {
    try {
      setA(obj(await meetings.get(id)) ?? {});
      setErr(null);
    } catch (e) {
      setErr(failText(e));
    }
  }, [id]);
  useEffect(() => void reread(), [reread]);
  const step = useStep(reread, first);
  const backLink = (
    <button type="button" className="mt-back" onClick={back}>
      ← {t('tt.m.title')}
    </button>
  );
  if (!a)
    return (
      <section className="mt-page">
        {backLink}
        {err ? <ErrorLine>{t('tt.m.err', { e: err })}</ErrorLine> : <Loading />}
      </section>
    );
  const m = obj(a.meeting) ?? {};
  const s = obj(a.series) ?? {};
  const today = str(a.today) || listToday || new Date().toISOString().slice(0, 10);
  const p = perms(a, today);
  const shown = p.staff ? (tab ?? firstTab(a, today)) : 'before';
  const ctx: PageCtx = { a, m, p, today, busy: step.busy, run: step.run, say: step.setReceipt, reread };
  const stage = str(a.stage);
  const names = (k: string) => dash(arr<Json>(s[k]).map((x) => str(x.name)));
  return (
    <section className="mt-page" data-meeting-page={id} data-stage={stage}>
      {backLink}
      {err && <ErrorLine>{t('tt.m.err', { e: err })}</ErrorLine>}
      <header className="mt-head">
        <div>
          <h1>{str(m.label)}</h1>
          <p className="mt-sub">
            {[str(m.label), str(s.name), `${day(m.day)}, ${[str(m.from), str(m.to)].filter(Boolean).join('–')}`, str(m.room), m.call ? t('tt.m.andCall') : ''].filter(Boolean).join(' · ')}
          </p>
        </div>
        {p.change && (
          <Button
            onClick={() => {
              setChanging(true);
              void meetings.list().then((l) => setRooms(arr<Json>(obj(l)?.rooms)), () => setRooms([]));
            }}
          >
            {t('tt.m.change')}
          </Button>
        )}
      </header>
      <p className="mt-lede">
        {t('tt.m.who', { n: num(s.count) ?? 0, chair: names('chairs'), sec: names('secretaries') })} {p.chair ? t('tt.m.youChair') : obj(a.role)?.secretary === true ? t('tt.m.youSec') : ''}
      </p>
      <ol className="mt-path" aria-label={t('tt.m.pathLabel')}>
        {pathSteps(stage, !!m.agendaAt).map((x) => (
          <li key={x.step} className={x.now ? 'now' : x.done ? 'done' : ''} aria-current={x.now ? 'step' : undefined}>
            {t(`tt.m.flow.${x.step}`, { next: str(obj(a.next)?.label) || t('tt.m.nextMeeting') })}
          </li>
        ))}
      </ol>
      <Clock a={a} m={m} today={today} />
      {!!m.call && (
        <p>
          <Button onClick={() => void openUrl(str(m.call))}>{t('tt.m.joinCall')}</Button>
        </p>
      )}
      <ReceiptLine r={step.receipt} />
      {p.staff && (
        <div role="tablist" aria-label={t('tt.m.parts')} className="v3-tabs mt-tabs">
          {(['before', 'during', 'after'] as const).map((k) => (
            <button key={k} type="button" role="tab" aria-selected={shown === k} disabled={k === 'during' && !(str(m.day) && today >= str(m.day))} onClick={() => setTab(k)}>
              {t(`tt.m.tab.${k}`)}
            </button>
          ))}
        </div>
      )}
      {shown === 'before' && <BeforeTab c={ctx} />}
      {shown === 'during' && <DuringTab c={ctx} />}
      {shown === 'after' && <AfterTab c={ctx} />}
      {!p.staff && a.minutes != null && <MinutesSection c={ctx} />}
      {!p.staff && <CaptionsSection c={ctx} />}
      <ActionsSection c={ctx} />
      {changing && (
        <PlanDialog
          series={[]}
          rooms={rooms}
          meeting={m}
          close={() => setChanging(false)}
          done={(ans) => {
            setChanging(false);
            void reread();
            step.setReceipt({ ok: true, t: t('tt.m.r.moved'), s: roomLine(ans) });
          }}
        />
      )}
    </section>
  );
}

function Clock({ a, m, today }: { a: Json; m: Json; today: string }) {
  const c = obj(a.clock) ?? {};
  const s = obj(a.series) ?? {};
  const stage = str(a.stage);
  const next = str(obj(a.next)?.label) || t('tt.m.nextMeeting');
  const cut = str(c.cutoff) ? day(c.cutoff) : '';
  const send = str(c.send) ? day(c.send) : '';
  const [key, vars] = ((): [string, Record<string, unknown>] => {
    if (stage === 'items-open') return ['tt.m.c.open', { cut, send, n: num(s.notice) ?? 0 }];
    if (stage === 'agenda-being-set') return ['tt.m.c.setting', { cut, send }];
    if (stage === 'agenda-late') return ['tt.m.c.late', { cut, send }];
    if ((stage === 'agenda-sent' || stage === 'today') && m.agendaAt) return ['tt.m.c.sent', { at: momentWords(m.agendaAt) }];
    if (stage === 'today') return ['tt.m.c.todayNoAgenda', {}];
    if (stage === 'out-for-corrections') return ['tt.m.c.out', { until: day(m.fixUntil), next }];
    if (stage === 'corrections-closed') return ['tt.m.c.closed', { next }];
    if (stage === 'confirmed') return ['tt.m.c.record', { at: str(m.confirmedIn), v: num(m.version) ?? 1 }];
    if (stage === 'cancelled') return ['tt.m.st.cancelled', {}];
    return ['tt.m.c.drafting', {}];
  })();
  const skipped = arr<Json>(c.skipped);
  const early = ['items-open', 'agenda-being-set', 'agenda-late'].includes(stage);
  return (
    <section className="mt-card mt-clock" data-clock>
      <h2>{t('tt.m.clock')}</h2>
      <p>{t(key, vars)}</p>
      {early && skipped.length > 0 && <p>{t('tt.m.c.skipped', { hol: skipped.map((h) => `${str(h.t)}, ${day(h.d)}`).join('; ') })}</p>}
      {stage === 'agenda-late' && str(m.day) && today > str(m.day) && <p>{t('tt.m.a.dayPassed')}</p>}
    </section>
  );
}

/** A moment from the server (text or milliseconds) as a short day and time. */
export function momentWords(v: unknown): string {
  const ms = typeof v === 'number' ? v : Date.parse(str(v));
  if (!Number.isFinite(ms)) return str(v);
  const d = new Date(ms);
  return `${dateText(d.toISOString().slice(0, 10), true)}, ${d.toISOString().slice(11, 16)}`;
}

function BeforeTab({ c }: { c: PageCtx }) {
  const { a, m, p, today } = c;
  const items = arr<Json>(a.items);
  const agenda = agendaItems(items);
  const props = proposals(items);
  const planned = m.state === 'planned';
  const sent = !!m.agendaAt;
  const clock = obj(a.clock) ?? {};
  const cut = str(clock.cutoff) ? day(clock.cutoff) : '';
  const members = num(obj(a.series)?.count) ?? 0;
  const block = sendBlock(a, today);
  return (
    <div data-tab="before">
      <section className="mt-card" data-agenda>
        <h2>{t('tt.m.agenda')}</h2>
        <ol className="mt-items">
          {agenda.map((it, i) => (
            <ItemRow key={idOf(it.id)} c={c} it={it} n={it.n} mv={p.order ? moves(agenda, i) : null} />
          ))}
        </ol>
        {!p.staff && !sent && num(a.proposed) ? <p>{t('tt.m.proposedSoFar', { n: num(a.proposed) })}</p> : null}
        <p className="mt-foot">{t('tt.m.kelmItems')}</p>
      </section>
      {props.length > 0 && (
        <section className="mt-card" data-proposals>
          <h2>{t(p.staff ? 'tt.m.proposals' : 'tt.m.yourItems')}</h2>
          {p.chair && <p className="mt-lede">{t('tt.m.toldWhich')}</p>}
          <ul className="mt-items">
            {props.map((it) => (
              <ItemRow key={idOf(it.id)} c={c} it={it} />
            ))}
          </ul>
        </section>
      )}
      {p.propose && <AddItem c={c} cut={cut} />}
      {!p.propose && !p.staff && planned && !sent && <p>{t('tt.m.closedWord', { cut })}</p>}
      {p.chair && planned && !sent && (
        <section className="mt-card" data-send>
          <Button kind="primary" disabled={!!block || c.busy} onClick={() => void c.run(() => meetings.send(m.id), { said: t('tt.m.r.sent', { n: members }), undone: t('tt.m.r.unsent') })}>
            {t('tt.m.sendGo')}
          </Button>
          <p>{block ? t(block.key, block.vars) : t('tt.m.sendWord', { n: members, send: str(clock.send) ? day(clock.send) : '' })}</p>
          <p className="mt-foot">{t('tt.m.rule')}</p>
        </section>
      )}
      {sent && <p className="mt-note">{t('tt.m.sentLine', { at: momentWords(m.agendaAt), n: members })}</p>}
      {p.change && planned && (
        <p>
          <Button disabled={c.busy} onClick={() => void c.run(() => meetings.edit(m.id, { cancel: true }), { said: t('tt.m.r.cancelled') })}>
            {t('tt.m.cancelMeeting')}
          </Button>
        </p>
      )}
    </div>
  );
}

function ItemRow({ c, it, n, mv }: { c: PageCtx; it: Json; n?: number; mv?: { up: boolean; down: boolean } | null }) {
  const { a, m, p } = c;
  const planned = m.state === 'planned';
  const sent = !!m.agendaAt;
  const next = str(obj(a.next)?.label) || t('tt.m.nextMeeting');
  const state = str(it.state);
  const [saving, setSaving] = useState(false);
  const openPaper = async (paper: Json) => {
    setSaving(true);
    try {
      const got = obj(await meetings.paper(m.id, paper.id)) ?? {};
      const name = str(got.name) || str(paper.name);
      const path = await savePaper(name, str(got.data));
      c.say({ ok: true, t: t('tt.m.r.saved', { name }), s: path });
    } catch (e) {
      c.say({ ok: false, t: t('tt.m.r.notDone'), s: failText(e) });
    } finally {
      setSaving(false);
    }
  };
  const attach = async (file: File) => {
    if (file.size > PAPER_LIMIT) return c.say({ ok: false, t: t('tt.m.r.tooBig'), s: file.name });
    const data = await blobBase64(file);
    await c.run(() => meetings.paperAdd(m.id, it.id, file.name, data), { said: t('tt.m.r.paper', { name: file.name }) });
  };
  const newCourse = obj(it.newCourse);
  return (
    <li className="mt-item" data-item={idOf(it.id)}>
      <div>
        <strong>
          {n ? `${n}. ` : ''}
          {str(it.title)}
        </strong>{' '}
        <Tag>{t(`tt.m.k.${str(it.kind)}`)}</Tag>
        {state === 'proposed' && <Tag colour="waiting">{t('tt.m.i.proposed')}</Tag>}
        {state === 'kept' && <Tag>{t('tt.m.i.kept', { next })}</Tag>}
        {state === 'withdrawn' && <Tag colour="bad">{t('tt.m.i.withdrawn')}</Tag>}
      </div>
      <small>
        {[it.kelm === true ? t('tt.m.byKelm') : t('tt.m.byWho', { who: str(it.by) }), str(it.about) ? t('tt.m.about', { what: str(it.about) }) : '', num(it.carried) ? t('tt.m.cameBack') : '', newCourse ? t('tt.m.newCourse', { title: str(newCourse.title) }) : '']
          .filter(Boolean)
          .join(' · ')}
      </small>
      {arr<Json>(it.papers).length > 0 && (
        <div className="mt-papers">
          {arr<Json>(it.papers).map((x) => (
            <button type="button" className="pane-btn" key={idOf(x.id)} disabled={saving} onClick={() => void openPaper(x)} data-paper={idOf(x.id)}>
              {t('tt.m.paperOpen', { name: str(x.name), size: paperSize(num(x.size) ?? 0) })}
            </button>
          ))}
        </div>
      )}
      {!p.staff && str(it.decision) && <p>{t('tt.m.decided', { w: str(it.decision) })}</p>}
      <div className="mt-acts">
        {p.place && state === 'proposed' && (
          <>
            <Button disabled={c.busy} onClick={() => void c.run(() => meetings.itemEdit(m.id, it.id, { place: 'on' }), { said: t('tt.m.r.placed') })}>
              {t('tt.m.putOn')}
            </Button>
            <Button disabled={c.busy} onClick={() => void c.run(() => meetings.itemEdit(m.id, it.id, { place: 'kept' }), { said: t('tt.m.r.kept') })}>
              {t('tt.m.keep', { next })}
            </Button>
          </>
        )}
        {mv && (
          <>
            <Button disabled={!mv.up || c.busy} onClick={() => void c.run(() => meetings.itemEdit(m.id, it.id, { move: 'up' }), { said: t('tt.m.r.moved1') })}>
              {t('tt.m.up')}
            </Button>
            <Button disabled={!mv.down || c.busy} onClick={() => void c.run(() => meetings.itemEdit(m.id, it.id, { move: 'down' }), { said: t('tt.m.r.moved1') })}>
              {t('tt.m.down')}
            </Button>
          </>
        )}
        {it.mine === true && state === 'proposed' && a.itemsOpen === true && (
          <Button disabled={c.busy} onClick={() => void c.run(() => meetings.itemWithdraw(m.id, it.id), { said: t('tt.m.r.withdrawn') })}>
            {t('tt.m.takeBack')}
          </Button>
        )}
        {(it.mine === true || p.staff) && planned && !sent && it.kelm !== true && (
          <label className="pane-btn mt-attach">
            {t('tt.m.attach')}
            <input
              type="file"
              hidden
              data-attach={idOf(it.id)}
              onChange={(e) => {
                const f = e.target.files?.[0];
                e.target.value = '';
                if (f) void attach(f);
              }}
            />
          </label>
        )}
      </div>
    </li>
  );
}

function AddItem({ c, cut }: { c: PageCtx; cut: string }) {
  const { a, m, p } = c;
  const [title, setTitle] = useState('');
  const [kind, setKind] = useState('discussion');
  const [about, setAbout] = useState('');
  const [course, setCourse] = useState('');
  const courses = arr<Json>(a.newCourses);
  const go = async () => {
    const body: Record<string, unknown> = { title: title.trim(), kind, about: about.trim() };
    if (course) body.newCourse = Number(course);
    const ok = await c.run(() => meetings.itemAdd(m.id, body), { said: p.staff ? t('tt.m.r.added') : t('tt.m.r.proposed', { label: str(m.label) }) });
    if (!ok) return;
    setTitle('');
    setAbout('');
    setCourse('');
  };
  return (
    <section className="mt-card mt-form" data-add-item>
      <h2>{t('tt.m.addItem')}</h2>
      <label>
        {t('tt.m.itemTitle')}
        <input value={title} maxLength={200} onChange={(e) => setTitle(e.target.value)} data-item-title />
      </label>
      <label>
        {t('tt.m.itemIs')}
        <select value={kind} onChange={(e) => setKind(e.target.value)}>
          {['decision', 'discussion', 'information'].map((k) => (
            <option key={k} value={k}>
              {t(`tt.m.k.${k}`)}
            </option>
          ))}
        </select>
      </label>
      <label>
        {t('tt.m.itemAbout')}
        <input value={about} maxLength={200} onChange={(e) => setAbout(e.target.value)} />
      </label>
      {courses.length > 0 && (
        <label>
          {t('tt.m.itemCourse')}
          <select value={course} onChange={(e) => setCourse(e.target.value)}>
            <option value="">{t('tt.m.noCourse')}</option>
            {courses.map((x) => (
              <option key={idOf(x.id)} value={idOf(x.id)}>
                {str(x.title)}
              </option>
            ))}
          </select>
        </label>
      )}
      <Button kind="primary" disabled={title.trim().length < 3 || c.busy} onClick={() => void go()}>
        {t(p.staff ? 'tt.m.addGo' : 'tt.m.proposeGo')}
      </Button>
      {!p.staff && <small>{t('tt.m.cutWord', { cut })}</small>}
    </section>
  );
}
