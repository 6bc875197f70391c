// The live crit room: whose turn it is with their piece, the running order, questions, hands, jury notes, the call
// and its captions. The crit's state lives on the course server; the room polls it and sends actions through it.
import './critRoom.css';
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { api, errorText } from '../../frame/apiCore';
import { confirmDialog, Empty, LiveDot, studioStore } from '../../frame/kit3';
import { currentLanguage, translate } from '../../i18n/lang';
import { newOutboxItem, putInOutbox, takeFromOutbox } from '../../frame/outbox';
import { keepNote, personMoments } from '../../frame/caught';
import { momentId } from '../../frame/moments';
import { PictureShelf, readWall, type WallItem } from '../../frame/wall';
import {
  DEFAULT_MEDIA_SERVICES,
  callPresenter,
  critAddress,
  critTiming,
  hasFloor,
  maySend,
  noteRefusal,
  ordinal,
  readFloor,
  roomState,
  stageShows,
  startOrder,
  tiles,
  everyoneInCall,
  type CritState,
  type RoomState,
} from './rules';
import { useCritSession } from './useCritSession';
import { CallMachine, deviceError, openDevices, webViewCarriesCalls, type CallDeps } from './call';
import { captionVoice, captureVoice, mayCaption, type VoiceCapture } from './voice';
import { CaptionReader } from './captionReader';
import type { CaptionLine } from './captions';
import { currentEnvironment } from '../../frame/environment';
import { useClock } from '../../frame/desk';
import { mediaState as coreMediaState } from '../../frame/core/media';
import { CallStrip, CallTiles, first, Questions } from './roomParts';

export interface CritItem {
  slug: string;
  courseTitle?: string;
  title: string;
  date: string;
  time: string;
  kind: string;
  id: string | number;
  startNow?: boolean;
}

type Tab = 'order' | 'captions' | 'questions' | 'people' | 'notes' | 'caught';

const CLOCK_MS = 5000;
const CC_KEY = 'kelm-crit-cc';
const NO_LINES: CaptionLine[] = [];

/** The room's status line for its state. */
export function statusLine(room: RoomState, s: CritState | null, item: CritItem, live: boolean): string {
  if (room === 'reconnecting') return translate('crit10.reconnecting');
  if (room === 'loading') return translate('crit10.looking');
  if (room === 'ended') return translate('live8.crit.ended');
  if (room === 'later') return translate('crit10.notStarted', { when: [item.date, item.time].filter(Boolean).join(' ') });
  if (room === 'ready') return live ? translate('crit10.readyLine') : translate('live8.crit.liveFrom', { time: item.time });
  const who = s && s.at >= 0 ? (s.order[s.at]?.name ?? '') : '';
  return translate(s?.held ? 'crit10.heldLine' : 'crit10.runningLine', { name: who });
}

/** The media this room's call is carried by: this web view's own unless another is given. */
export type CallMedia = Pick<CallDeps, 'canCarry' | 'devices' | 'connect'> & { voice: VoiceCapture };
const WEB_VIEW_MEDIA: CallMedia = { canCarry: webViewCarriesCalls, devices: openDevices, connect: () => Promise.reject(new Error('no media client')), voice: captureVoice };

/** `framed`: the room is drawn in the panel frame, whose header carries its title. */
export function CritRoomScreen({ item, onLeave, media = WEB_VIEW_MEDIA, framed = false }: { item: CritItem; onLeave: () => void; media?: CallMedia; framed?: boolean }) {
  const address = critAddress(item.slug, String(item.id));
  const { session, view } = useCritSession(address, 'room');
  const live = !!address && !view?.gone;
  const clock = useClock(CLOCK_MS).getTime();
  const state = view?.state ?? null;
  const room = roomState({ live, reconnecting: !!view?.reconnecting, state, nowSec: Math.floor(clock / 1000), timing: critTiming(item, new Date(clock)) });
  const may = (action: string) => maySend(action, { live, room, state, nowSec: Math.floor(clock / 1000) });
  const can = (c: string) => (state?.can ?? []).includes(c as never);
  const [said, setSaid] = useState<{ text: string; undo?: () => Promise<string> } | null>(null);
  const [tab, setTab] = useState<Tab>('order');
  const [chosen, setChosen] = useState<string | number | null>(null);
  const [note, setNote] = useState('');
  const [own, setOwn] = useState('');
  const [question, setQuestion] = useState('');
  const [kept, setKept] = useState<{ id: string; words: string; at: number }[]>([]);
  const [caught, setCaught] = useState<{ id: string; words: string; at: number }[]>([]);
  const [wall, setWall] = useState<WallItem[] | null>(null);
  const shelf = useMemo(() => new PictureShelf(), []);
  useSyncExternalStore(
    useCallback((fn: () => void) => shelf.subscribe(fn), [shelf]),
    () => shelf.version,
  );
  const user = studioStore.get().myUser;

  // The course wall once: the pieces shown and the order a teacher starts with.
  useEffect(() => {
    let on = true;
    api(`/v1/courses/${encodeURIComponent(item.slug)}/wall`).then(
      (r) => on && setWall(readWall(r, item.slug).items.filter((i) => i.kind === 'pin')),
      () => on && setWall([]),
    );
    return () => void (on = false);
  }, [item.slug]);

  // A send of the outbox naming this crit (the jury notes) makes the room ask at once.
  useEffect(() => {
    const onSent = (e: Event) => {
      const d = (e as CustomEvent).detail as { crit?: unknown } | undefined;
      if (d && String(d.crit) === String(item.id)) session?.pollNow();
    };
    window.addEventListener('kelm-bar-sent', onSent);
    return () => window.removeEventListener('kelm-bar-sent', onSent);
  }, [session, item.id]);

  // Escape (outside menus, dialogs and fields) or Alt+Up leaves the room. It is heard before the page's panel keys,
  // which would otherwise take Escape to move the room's panel to the side.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const t = e.target as HTMLElement | null;
      const inField = !!t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT' || t.isContentEditable);
      const inDialog = !!t?.closest?.('[role=dialog],[role=alertdialog],[role=menu]');
      if ((e.key === 'Escape' && !inField && !inDialog) || (e.altKey && e.key === 'ArrowUp')) {
        e.preventDefault();
        onLeave();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [onLeave]);

  // The call: its ticket asked once the room is ready or running; the crit's end closes it.
  const call = useMemo(() => {
    const deps: CallDeps = {
      ticket: () => api(`${address}/media-token`, { method: 'POST', body: {} }),
      allowed: () => currentEnvironment(studioStore.get().state)?.media ?? DEFAULT_MEDIA_SERVICES,
      ...media,
      lowSpec: () => document.documentElement.classList.contains('low-spec'),
      mediaState: () => void coreMediaState(null).catch(() => { /* the desktop's media controls only mirror the player; the next report corrects them */ }),
    };
    return new CallMachine(deps);
  }, [address, media]);
  const callView = useSyncExternalStore(
    useCallback((fn: () => void) => call.subscribe(fn), [call]),
    call.snapshot,
  );
  useEffect(() => {
    if (live && (room === 'ready' || room === 'running')) void call.probe();
    if (room === 'ended') call.close();
  }, [call, live, room]);
  useEffect(() => () => call.leave(), [call]);

  // Captions of one's own voice while one may send them; a failure that stops them is said once.
  const [captionMine, setCaptionMine] = useState(true);
  const [voiceStopped, setVoiceStopped] = useState('');
  const captioning = !!address && mayCaption(callView, captionMine) && !voiceStopped;
  useEffect(() => {
    if (!captioning || !address) return;
    let on = true;
    let running: { stop: () => void } | null = null;
    captionVoice(address, media.voice, currentLanguage, (why) => setVoiceStopped(why)).then(
      (r) => (on ? (running = r) : r.stop()),
      (e: unknown) => on && setVoiceStopped(translate(deviceError(e))),
    );
    return () => {
      on = false;
      running?.stop();
    };
  }, [captioning, address, media]);

  // When the crit ends the panel turns to the notes (jury) or to what was caught (everyone else).
  const ended = room === 'ended';
  const jury = can('jury');
  useEffect(() => {
    if (ended) setTab(jury ? 'notes' : 'caught');
  }, [ended, jury]);

  // Captions, while shown and the room is ready or running.
  const [ccOn, setCcOn] = useState(() => {
    try {
      return localStorage.getItem(CC_KEY) === '1';
    } catch {
      return false;
    }
  });
  const reader = useMemo(() => (address ? new CaptionReader((n) => api(`${address}/captions?since=${n}`)) : null), [address]);
  const lines = useSyncExternalStore(
    useCallback((fn: () => void) => (reader ? reader.subscribe(fn) : () => {}), [reader]),
    () => reader?.lines ?? NO_LINES,
  );
  const reading = ccOn && live && (room === 'ready' || room === 'running');
  useEffect(() => {
    if (!reader) return;
    if (reading) reader.start();
    else reader.stop();
    return () => reader.stop();
  }, [reader, reading]);
  const showCaptions = (on: boolean) => {
    setCcOn(on);
    try {
      localStorage.setItem(CC_KEY, on ? '1' : '0');
    } catch {
      // the choice lasts for this room only
    }
    if (on) setTab('captions');
  };

  // Caught: notes kept in this room and the person's stored moments of this course, newest first, at most 30.
  useEffect(() => {
    if (tab !== 'caught') return;
    let on = true;
    personMoments().then(
      (r) => on && setCaught(r.moments.filter((m) => m.course === item.slug).map((m) => ({ id: m.id, words: m.words, at: m.at }))),
      () => { /* the room then lists none of the person's moments to bring; the crit works without them */ },
    );
    return () => void (on = false);
  }, [tab, item.slug]);

  const act = async (action: string, fields: Record<string, unknown> = {}) => {
    if (!session || !may(action)) return false;
    const r = await session.send(action, fields);
    if (!r.ok && r.error !== 'busy') setSaid({ text: r.error });
    return r.ok;
  };

  // A teacher who opened the crit with start-now starts it once, when it is ready and the wall has loaded.
  const started = useRef(false);
  useEffect(() => {
    if (!item.startNow || started.current || room !== 'ready' || !wall || !can('teach')) return;
    started.current = true;
    void act('start', { order: startOrder(wall.map((w) => ({ owner: w.owner, at: w.wallAt || w.at }))) });
  });

  const order = state?.order ?? [];
  const presenter = state && state.at >= 0 ? order[state.at] : undefined;
  const last = !!state && state.at >= 0 && state.at === order.length - 1;
  const mine = order.findIndex((o) => o.me);
  const chosenEntry = order.find((o) => String(o.id) === String(chosen));

  // The piece on show: the presenter's pin, else the one chosen, else the first (teachers) or one's own.
  const [pick, setPick] = useState<string | null>(null);
  const shown = useMemo(() => {
    const pins = wall ?? [];
    if (presenter) return pins.find((p) => (presenter.login && p.owner === presenter.login) || p.byName === presenter.name) ?? null;
    return pins.find((p) => `${p.owner}/${p.id}` === pick) ?? (can('teach') ? pins[0] : pins.find((p) => p.owner === user)) ?? null;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [wall, presenter, pick, user, state?.can]);
  useEffect(() => {
    if (shown) shelf.want([shown]);
  }, [shown, shelf]);
  const piece = shown ? (shelf.picture(shown) ?? null) : null;

  const next = async () => {
    if (!presenter) return;
    if (last) {
      if (await confirmDialog(translate('crit10.endAsk'))) await act('end');
      return;
    }
    await act('next', { from: presenter.id });
  };
  const end = async () => {
    if (await confirmDialog(translate('crit10.endAsk'))) await act('end');
  };

  const sendNotes = async () => {
    if (!state || !may('send-notes')) return;
    const students = state.notesFor ?? 0;
    if (!(await confirmDialog(translate('crit10.sendAsk', { n: students })))) return;
    const out = newOutboxItem('critnotes', item.title, translate('crit10.sendNotes'), item.title, { course: item.slug, date: String(item.id) });
    try {
      await putInOutbox(out);
    } catch (e) {
      setSaid({ text: e instanceof Error ? e.message : String(e) });
      return;
    }
    setSaid({
      text: translate('crm.notesQueued'),
      undo: async () => ((await takeFromOutbox(out.id)) ? translate('crit10.r.heldBack') : translate('sbar.r.tooLate')),
    });
  };

  const writeNote = async () => {
    const refusal = noteRefusal({ chosen: !!chosenEntry, live, room, state, nowSec: Math.floor(Date.now() / 1000) });
    if (refusal) return setSaid({ text: translate(refusal) });
    const text = note.trim();
    if (!text || !chosenEntry) return;
    if (await act('note', { who: chosenEntry.id, text })) {
      setNote('');
      setSaid({ text: translate('crm.noteKept', { name: first(chosenEntry.name) }) });
    }
  };

  const keepOwn = async () => {
    const words = own.trim();
    if (!words) return;
    const id = momentId(Date.now());
    const r = await keepNote(user, words, item.title, { id, room: item.slug, course: item.slug, courseTitle: item.courseTitle ?? '' }).catch(() => null);
    if (!r) return setSaid({ text: translate('crm.noteNotKept') });
    setKept((k) => [{ id, words, at: Date.now() }, ...k]);
    setOwn('');
    setSaid({ text: r.t });
  };

  const ask = async () => {
    const text = question.trim();
    if (!text) return;
    const fields: Record<string, unknown> = { text };
    if (presenter && typeof presenter.id === 'number' && Number.isInteger(presenter.id) && presenter.id > 0) fields.who = presenter.id;
    if (await act('ask', fields)) setQuestion('');
  };

  // A raised hand gets the floor of the call when one is in it, else is let speak in the room.
  const inCall = callView.state === 'in' || callView.state === 'reconnecting';
  const [floorBusy, setFloorBusy] = useState(false);
  const letSpeak = async (who: string | number) => {
    if (!inCall) return void act('lower', { who });
    if (floorBusy || !may('lower')) return;
    setFloorBusy(true);
    try {
      const floor = readFloor(await api(`${address}/floor`, { method: 'POST', body: { who, on: true } }));
      if (floor) call.setFloor(floor);
    } catch (e) {
      setSaid({ text: errorText(e) });
    } finally {
      setFloorBusy(false);
    }
  };
  const callTiles = callView.ticket && inCall ? tiles(callView.people, callView.ticket) : [];
  const stage = callView.ticket && inCall ? stageShows(callView.people, callPresenter(callView.people, callView.ticket), !!shown) : ({ show: 'piece' } as const);
  const stageName = stage.show === 'piece' ? '' : (callView.people.find((p) => p.identity === stage.identity)?.name ?? '');

  const tabs: Tab[] = ['order', 'captions', 'questions', 'people', jury ? 'notes' : 'caught'];
  const tabLabel: Record<Tab, string> = {
    order: translate('crm.tab.order'),
    captions: translate('crm.tab.captions'),
    questions: translate('crm.tab.questions'),
    people: translate('crm.tab.people'),
    notes: translate('crm.tab.notes'),
    caught: translate('crm.tab.caught'),
  };
  const nowLive = room === 'running' && !state?.held;

  return (
    <section className={framed ? 'crm is-framed' : 'crm'} data-room={room} aria-label={item.title}>
      <header className="crm-head">
        <button type="button" className="link" onClick={onLeave}>
          ‹ {translate('crm.leave')}
        </button>
        {!framed && <h1>{item.title}</h1>}
        <p className="crm-status" role="status" data-state={room}>
          {nowLive && <LiveDot />} {statusLine(room, state, item, live)}
          {mine >= 0 && room !== 'ended' && <> · {translate('crit10.youAre', { place: ordinal(mine + 1, currentLanguage()) })}</>}
        </p>
        {view?.reconnecting && <p className="crm-warn">{translate('crit10.reconnectingLong')}</p>}
      </header>

      <div className="crm-body">
        <div className="crm-stage">
          {shown ? (
            <figure className="crm-piece" data-piece={shown.id}>
              {piece ? <img src={piece} alt="" /> : <span className="crm-cover" />}
              <figcaption>
                <b>{shown.title}</b> · {shown.byName || shown.owner}
              </figcaption>
            </figure>
          ) : (
            <Empty>{translate('crit.nobodyYet')}</Empty>
          )}
          {stage.show !== 'piece' && (
            <p className="crm-stage-note" data-stage={stage.show}>
              {translate(stage.show === 'screen' ? 'crm.stage.screen' : 'crm.stage.camera', { name: first(stageName) })}
            </p>
          )}
          {callTiles.length > 0 && callView.ticket && <CallTiles people={callTiles} floor={callView.floor} order={callView.ticket.order} />}
          {ccOn && lines.length > 0 && <p className="crm-caption-over">{lines[lines.length - 1]!.text}</p>}

          <div className="crm-actions">
            {can('teach') && may('start') && (
              <button type="button" className="primary" data-act="start" disabled={view?.busy || !wall} onClick={() => void act('start', { order: startOrder((wall ?? []).map((w) => ({ owner: w.owner, at: w.wallAt || w.at }))) })}>
                {translate('crm.start')}
              </button>
            )}
            {can('teach') && may('next') && presenter && (
              <button type="button" className="primary" data-act="next" disabled={view?.busy} onClick={() => void next()}>
                {last ? translate('crit10.lastOne') : translate('crit10.nextName', { name: first(order[state!.at + 1]?.name ?? '') })}
              </button>
            )}
            {can('teach') && may('hold') && (
              <button type="button" className="pane-btn" data-act="hold" disabled={view?.busy} onClick={() => void act('hold', { on: !state?.held })}>
                {state?.held ? translate('crit10.goOn') : translate('crm.hold')}
              </button>
            )}
            {can('teach') && (room === 'ready' || room === 'running') && may('end') && (
              <button type="button" className="pane-btn" data-act="end" disabled={view?.busy} onClick={() => void end()}>
                {translate('crm.end')}
              </button>
            )}
            {can('teach') && may('send-notes') && (state?.notesWaiting ?? 0) > 0 && (
              <button type="button" className="primary" data-act="send-notes" onClick={() => void sendNotes()}>
                {translate('crit10.sendNotes')}
              </button>
            )}
            {can('hand') && may('hand') && (
              <button type="button" className="pane-btn" data-act="hand" disabled={view?.busy} onClick={() => void act('hand', { up: !state?.hand })}>
                {state?.hand ? translate('crm.handDown') : translate('crm.handUp')}
              </button>
            )}
            <label className="crm-cc">
              <input type="checkbox" checked={ccOn} onChange={(e) => showCaptions(e.target.checked)} /> {translate('crm.captions')}
            </label>
          </div>

          <CallStrip view={callView} call={call} />
          {callView.state === 'in' && callView.ticket?.captions && (callView.ticket.part === 'presenter' || callView.ticket.part === 'teacher') && (
            <p className="crm-voice">
              <label>
                <input type="checkbox" data-caption-mine checked={captionMine} onChange={(e) => (setCaptionMine(e.target.checked), setVoiceStopped(''))} /> {translate('crm.captionMine')}
              </label>
              {voiceStopped && <small className="crm-warn"> {translate('crm.captionStopped', { why: voiceStopped })}</small>}
            </p>
          )}

          {said && (
            <p className="crm-said" role="status">
              {said.text}{' '}
              {said.undo && (
                <button type="button" className="link" onClick={() => void said.undo!().then((t) => setSaid({ text: t }))}>
                  {translate('hd.undo')}
                </button>
              )}
            </p>
          )}
        </div>

        <aside className="crm-side" aria-label={translate('crit.beside')}>
          <div role="tablist" className="crm-tabs">
            {tabs.map((t) => (
              <button key={t} type="button" role="tab" data-tab={t} aria-selected={tab === t} onClick={() => setTab(t)}>
                {tabLabel[t]}
              </button>
            ))}
          </div>
          <div role="tabpanel" className="crm-panel" data-panel={tab}>
            {tab === 'order' && (
              <>
                <p className="v3-sub">
                  {translate('crit10.nobodyTimed')}
                  {mine >= 0 && !can('teach') ? ` · ${translate('crit10.youAre', { place: ordinal(mine + 1, currentLanguage()) })}` : ''}
                </p>
                {order.length === 0 ? (
                  <>
                    <p className="v3-sub">{translate('crm.orderHint')}</p>
                    <ul className="crm-list">
                      {(wall ?? []).slice(0, 30).map((p) => (
                        <li key={`${p.owner}/${p.id}`}>
                          <button type="button" className="link" onClick={() => setPick(`${p.owner}/${p.id}`)}>
                            {p.title} · {p.byName || p.owner}
                          </button>
                        </li>
                      ))}
                    </ul>
                  </>
                ) : (
                  <ol className="crm-list crm-order">
                    {order.map((o, n) => {
                      const sub = o.now ? (state?.held ? 'crm.s.held' : 'crm.s.presenting') : o.done ? 'crm.s.done' : state && n === state.at + 1 ? 'crm.s.next' : o.waits ? 'crit10.qWaits' : '';
                      return (
                        <li key={String(o.id)} data-who={String(o.id)} className={o.now ? 'is-now' : ''}>
                          <span className="crm-place">{o.done ? '✓' : n + 1}</span>
                          <span>
                            <b>{o.me ? translate('crit10.you') : o.name}</b>
                            {sub && <small> {translate(sub, { n: o.waits ?? 0 })}</small>}
                          </span>
                          {room !== 'ended' && jury && (
                            <button
                              type="button"
                              className="link"
                              onClick={() => {
                                setChosen(o.id);
                                setTab('notes');
                              }}
                            >
                              {translate('crit10.noteOn', { name: first(o.name) })}
                            </button>
                          )}
                          {room !== 'ended' && can('teach') && may('move') && !o.done && (
                            <span className="crm-move">
                              {(['up', 'down', 'now', 'later'] as const).map((how) => (
                                <button key={how} type="button" className="link" onClick={() => void act('move', { who: o.id, how })}>
                                  {translate(`crm.move.${how}`)}
                                </button>
                              ))}
                            </span>
                          )}
                        </li>
                      );
                    })}
                  </ol>
                )}
              </>
            )}

            {tab === 'captions' && (
              <>
                {!ccOn && (
                  <button type="button" className="pane-btn" onClick={() => showCaptions(true)}>
                    {translate('crm.captionsShow')}
                  </button>
                )}
                {lines.length === 0 ? (
                  <Empty>{translate('crm.captionsNone')}</Empty>
                ) : (
                  <ol className="crm-lines">
                    {lines.map((l) => (
                      <li key={l.n}>
                        {l.by && <b>{first(l.by)}: </b>}
                        {l.text}
                      </li>
                    ))}
                  </ol>
                )}
              </>
            )}

            {tab === 'questions' && (
              <Questions
                state={state}
                presenter={presenter}
                staff={can('staff')}
                act={act}
                may={may}
                question={question}
                setQuestion={setQuestion}
                ask={() => void ask()}
              />
            )}

            {tab === 'people' && (
              <>
                {can('staff') && room !== 'ended' && (state?.hands ?? []).length > 0 && (
                  <ul className="crm-list">
                    {(state?.hands ?? []).map((h) => (
                      <li key={String(h.id)} data-hand={String(h.id)}>
                        {h.name}{' '}
                        {inCall && hasFloor(callView.floor, h.id) ? (
                          <button type="button" className="pane-btn" data-act="floor-done" onClick={() => void act('lower', { who: h.id })}>
                            {translate('call10.floorDone', { name: first(h.name) })}
                          </button>
                        ) : (
                          <button type="button" className="pane-btn" data-act={inCall ? 'floor' : 'lower'} disabled={floorBusy} onClick={() => void letSpeak(h.id)}>
                            {translate('crm.letSpeak', { name: first(h.name) })}
                          </button>
                        )}
                      </li>
                    ))}
                  </ul>
                )}
                {inCall && callView.people.length > 0 && callView.ticket && (
                  <>
                    <h3 className="set-label">{translate('crm.inCall')}</h3>
                    <CallTiles people={everyoneInCall(callView.people, callView.ticket)} floor={callView.floor} order={callView.ticket.order} list />
                  </>
                )}
                {state?.hand && <p>{translate('crit10.yourHand')}</p>}
                {(wall ?? []).length === 0 ? (
                  <Empty>{translate('crit.nobodyYet')}</Empty>
                ) : (
                  <ul className="crm-list">
                    {[...new Set((wall ?? []).map((w) => w.byName || w.owner))].map((n) => (
                      <li key={n}>{n}</li>
                    ))}
                  </ul>
                )}
              </>
            )}

            {tab === 'notes' && (
              <div className="crm-notes">
                {!live ? (
                  <Empty>{translate('fp15.crit.noteWait')}</Empty>
                ) : (
                  <>
                    <label>
                      {translate('crm.notePresenter')}{' '}
                      <select value={chosen === null ? '' : String(chosen)} onChange={(e) => setChosen(order.find((o) => String(o.id) === e.target.value)?.id ?? null)}>
                        <option value="">{translate('crm.choose')}</option>
                        {order.map((o) => (
                          <option key={String(o.id)} value={String(o.id)}>
                            {o.name}
                          </option>
                        ))}
                      </select>
                    </label>
                    <textarea
                      className="crm-note-field"
                      aria-label={chosenEntry ? translate('crit10.noteOn', { name: first(chosenEntry.name) }) : translate('crit10.chooseFirst')}
                      value={note}
                      maxLength={2000}
                      onChange={(e) => setNote(e.target.value)}
                    />
                    <button type="button" className="primary" data-act="note" disabled={view?.busy || !note.trim()} onClick={() => void writeNote()}>
                      {translate('crm.keepNote')}
                    </button>
                    <ul className="crm-list">
                      {(state?.notes ?? [])
                        .slice()
                        .sort((a, b) => Number(String(b.for) === String(chosen)) - Number(String(a.for) === String(chosen)))
                        .map((n) => (
                          <li key={n.id} data-note={n.id}>
                            <small>{n.forName}</small> {n.text}{' '}
                            {n.sent ? (
                              <small>{translate('crm.sent')}</small>
                            ) : (
                              may('unnote') && (
                                <button type="button" className="link" onClick={() => void act('unnote', { id: n.id })}>
                                  {translate('crit10.takeOut')}
                                </button>
                              )
                            )}
                          </li>
                        ))}
                    </ul>
                    {can('teach') && <p className="v3-sub">{translate('crm.notesWaiting', { n: state?.notesWaiting ?? 0 })}</p>}
                  </>
                )}
              </div>
            )}

            {tab === 'caught' && (
              <div className="crm-caught">
                <textarea aria-label={translate('crm.ownNote')} value={own} onChange={(e) => setOwn(e.target.value)} />
                <button type="button" className="pane-btn" disabled={!own.trim()} onClick={() => void keepOwn()}>
                  {translate('crm.keepOwn')}
                </button>
                {(() => {
                  const seen = new Set<string>();
                  const all = [...kept, ...caught].filter((m) => !seen.has(m.id) && !!seen.add(m.id)).sort((a, b) => b.at - a.at).slice(0, 30);
                  return all.length === 0 ? (
                    <Empty>{translate('crit.caughtNone')}</Empty>
                  ) : (
                    <ul className="crm-list">
                      {all.map((m) => (
                        <li key={m.id}>
                          {m.words} <small>{new Date(m.at).toLocaleDateString()} · {translate('side.onlyYou')}</small>
                        </li>
                      ))}
                    </ul>
                  );
                })()}
              </div>
            )}
          </div>
        </aside>
      </div>
    </section>
  );
}
