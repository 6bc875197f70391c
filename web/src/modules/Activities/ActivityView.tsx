// The activity view of one course: joining, what each kind lets a student add, the shared sheet or wall, take back,
// presence, and the teacher's unfold and end.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { confirmDialog, ErrorLine } from '../../frame/kit3';
import { QrCode } from '../../frame/qrCode';
import { storedComfort } from '../../frame/Looks';
import { activityCalls, ACT_ERRORS, isConflict, type AddBody } from './api';
import { useActivity, useSecondClock } from './hooks';
import { anytimeRound, chainPrompt, clockText, corpseSlot, isOpen, secondsLeft, shuffled, sketchRound, type Activity, type ActivityItem } from './rules';
import { KolamBoard, Pad, type KolamHandle, type PadHandle } from './Canvases';
import { TeacherButtons } from './teacher';
import { errorText } from '../../frame/apiCore';

export const HERE_EVERY_MS = 60_000;
const PROMPTS = ['act.p1', 'act.p2', 'act.p3', 'act.p4', 'act.p5'];

const moreTime = () => storedComfort()?.time === 'more';
const dayText = (sec: number) => new Date(sec * 1000).toLocaleDateString(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short' });
export const promptOf = (index: number, object: string) => translate(PROMPTS[index % PROMPTS.length]!, { object });

/** Pictures of items, each fetched once for the view's life; a failed fetch may be asked again. */
function usePictures(slug: string) {
  const [pics, setPics] = useState<Record<string, string>>({});
  const asked = useRef(new Set<string>());
  const want = useCallback(
    (id: string | number, edge = false) => {
      const key = `${id}${edge ? ':edge' : ''}`;
      if (asked.current.has(key)) return pics[key];
      asked.current.add(key);
      activityCalls.picture(slug, id, edge).then(
        (p) => p?.data && setPics((all) => ({ ...all, [key]: `data:${p.mime || 'image/jpeg'};base64,${p.data}` })),
        () => asked.current.delete(key),
      );
      return undefined;
    },
    [slug, pics],
  );
  const forgetWhole = useCallback(() => {
    for (const k of [...asked.current]) if (!k.endsWith(':edge') && !(k in pics)) asked.current.delete(k);
  }, [pics]);
  return { want, forgetWhole };
}

export function ActivityView({ slug, title, close }: { slug: string; title?: string; close: () => void }) {
  const { cached, reread } = useActivity(slug);
  const a = cached?.answer.activity ?? null;
  const skew = cached?.skew ?? 0;
  const live = !!a && a.mode === 'live';
  const now = useSecondClock(live);
  const open = !!a && isOpen(a, now, skew);
  const role = cached?.answer.role ?? 'student';
  const [joined, setJoined] = useState<boolean | null>(null);
  const [error, setError] = useState('');
  const items = cached?.answer.items ?? [];
  const mine = cached?.answer.mine ?? null;
  const pics = usePictures(slug);
  const unfolded = !!a?.unfolded;
  useEffect(() => {
    if (unfolded) pics.forgetWhole();
  }, [unfolded, pics]);

  const add = async (body: AddBody): Promise<boolean> => {
    setError('');
    try {
      await activityCalls.add(slug, body);
      return true;
    } catch (e) {
      setError(isConflict(e) && body.type === 'part' ? translate('act.taken') : errorText(e, ACT_ERRORS));
      return false;
    } finally {
      reread();
    }
  };
  const takeBack = async (id: string | number) => {
    if (!(await confirmDialog(translate('act.takeBackAsk')))) return;
    await activityCalls.takeBack(slug, id).catch((e: unknown) => setError(errorText(e, ACT_ERRORS)));
    reread();
  };
  const canAdd = open && joined === true && role === 'student';

  if (!cached) return <Shell title={title ?? slug} close={close}><p role="status">{translate('act.loading')}</p></Shell>;
  if (!a) return <Shell title={title ?? slug} close={close}><p>{translate('act.none')}</p></Shell>;
  const left = secondsLeft(a.end, now, skew);
  const kindTitle = translate(`act.k.${a.kind}`);

  return (
    <Shell title={`${kindTitle} · ${a.object ?? ''}`} close={close}>
      <p className="act-clock" data-act="clock">
        {!open ? translate('act.ended') : a.mode === 'live' ? translate('act.left', { left: clockText(left) }) : translate('act.openUntil', { day: dayText(a.end) })}
      </p>
      {role === 'instructor' ? (
        <>
          <p className="v3-sub">{translate('act.instructorNote')}</p>
          {open && (
            <div className="v3-btns">
              <TeacherButtons slug={slug} activity={a} onError={setError} reread={reread} />
            </div>
          )}
        </>
      ) : (
        open &&
        joined === null && (
          <section className="act-join" data-act="join-offer">
            <h3>{kindTitle}</h3>
            <p>{translate(`act.k.${a.kind}How`)}</p>
            {a.kind === 'sketch' && <p className="v3-sub">{translate('act.joinNoteSketch')}</p>}
            <div className="v3-btns">
              <button type="button" className="primary" data-act="join" onClick={() => setJoined(true)}>
                {translate('act.join')}
              </button>
              <button type="button" className="pane-btn" onClick={() => setJoined(false)}>
                {translate('act.sitOut')}
              </button>
            </div>
          </section>
        )
      )}
      {canAdd && live && <Presence slug={slug} names={cached.answer.here?.names ?? []} />}
      {error && (
        <ErrorLine className="act-error">
          {error}
        </ErrorLine>
      )}
      {canAdd && a.kind === 'sketch' && <SketchRounds activity={a} skew={skew} now={now} items={items} add={add} />}
      {canAdd && a.kind === 'corpse' && <CorpseComposer slug={slug} activity={a} items={items} group={mine?.g ?? ''} add={add} want={pics.want} />}
      {canAdd && a.kind === 'words' && <WordInput items={items} group={mine?.g ?? ''} add={add} />}
      {canAdd && a.kind === 'jugaad' && <JugaadComposer add={add} />}
      {canAdd && a.kind === 'kolam' && <KolamComposer slug={slug} add={add} onError={setError} />}
      {canAdd && a.kind === 'walk' && <WalkPhone slug={slug} onError={setError} />}
      {a.kind === 'sketch' && <SketchSheet activity={a} items={items} groupFirst={mine?.g} want={pics.want} />}
      {a.kind === 'corpse' && <CorpseFigures activity={a} items={items} groupFirst={mine?.g} want={pics.want} />}
      {a.kind === 'words' && <Chains activity={a} items={items} groupFirst={mine?.g} />}
      {(a.kind === 'jugaad' || a.kind === 'kolam' || a.kind === 'walk') && (
        <Wall kind={a.kind} items={items} open={open} canReply={canAdd} add={add} takeBack={takeBack} want={pics.want} />
      )}
      {open && role === 'student' && <TakeBackList items={items.filter((i) => i.mine && !i.gone && (a.kind === 'sketch' || a.kind === 'corpse' || a.kind === 'words'))} takeBack={takeBack} />}
    </Shell>
  );
}

function Shell({ title, close, children }: { title: string; close: () => void; children: React.ReactNode }) {
  return (
    <section className="act-view v3" role="dialog" aria-modal="true" aria-label={title} data-act="view">
      <header className="act-head">
        <h2>{title}</h2>
        <button type="button" className="pane-btn" data-act="close" onClick={close}>
          {translate('act.close')}
        </button>
      </header>
      {children}
    </section>
  );
}

/** "Show me as here": on at once and every minute; off when switched off or when the view goes. */
function Presence({ slug, names }: { slug: string; names: string[] }) {
  const [on, setOn] = useState(false);
  useEffect(() => {
    if (!on) return;
    const say = (v: boolean) => void activityCalls.here(slug, v).catch(() => { /* being here is said again with the next poll; a missed one only delays the count */ });
    say(true);
    const t = setInterval(() => say(true), HERE_EVERY_MS);
    return () => {
      clearInterval(t);
      say(false);
    };
  }, [on, slug]);
  return (
    <p className="act-here">
      <label>
        <input type="checkbox" checked={on} onChange={(e) => setOn(e.target.checked)} /> {translate('act.here')}
      </label>
      {names.length > 0 && <span> {translate('act.hereNames', { names: names.join(', ') })}</span>}
    </p>
  );
}

// --- sketch rounds ---

function SketchRounds({ activity, skew, now, items, add }: { activity: Activity; skew: number; now: number; items: ActivityItem[]; add: (b: AddBody) => Promise<boolean> }) {
  const pad = useRef<PadHandle>(null);
  const sent = useRef(new Set<number>());
  const sending = useRef(new Set<number>());
  const [said, setSaid] = useState('');
  const [anytime, setAnytime] = useState<{ round: number; until: number } | null>(null);
  const object = activity.object ?? '';
  const total = activity.rounds ?? 5;
  for (const i of items) if (i.kind === 'sketch' && i.mine && typeof i.round === 'number') sent.current.add(i.round);

  // One round is sent once, even when it closes while Done is pressed.
  const send = useCallback(
    async (round: number) => {
      if (sent.current.has(round) || sending.current.has(round) || !pad.current?.drawn()) return;
      sending.current.add(round);
      const ok = await add({ type: 'sketch', round, img: pad.current.picture() });
      sending.current.delete(round);
      if (ok) {
        sent.current.add(round);
        pad.current?.clear();
      }
    },
    [add],
  );

  let round: number | null = null;
  let secs = 0;
  if (activity.mode === 'live') {
    const r = sketchRound(activity, now / 1000 + skew, moreTime());
    if (r.open) {
      round = r.index + 1;
      secs = Math.ceil(r.left);
    }
  } else if (anytime) {
    secs = Math.max(0, Math.ceil((anytime.until - now) / 1000));
    round = secs > 0 ? anytime.round : null;
  }
  const drawing = useRef<number | null>(null);
  useEffect(() => {
    const was = drawing.current;
    if (was !== null && was !== round) void send(was);
    drawing.current = round;
    if (round !== null) setSaid(translate('act.roundOf', { n: round, of: total, prompt: promptOf(round - 1, object) }));
    if (round === null && activity.mode === 'anytime') setAnytime(null);
  }, [round, send, total, object, activity.mode]);
  useEffect(() => {
    if (round !== null && (secs === 30 || secs === 10)) setSaid(translate('act.secondsLeft', { s: secs }));
  }, [round, secs]);
  // Anytime rounds keep running while the view is open.
  const [, tick] = useState(0);
  useEffect(() => {
    if (!anytime) return;
    const t = setInterval(() => tick((n) => n + 1), 1000);
    return () => clearInterval(t);
  }, [anytime]);

  const next = Array.from({ length: total }, (_, i) => i + 1).find((n) => !sent.current.has(n));
  return (
    <section className="act-sketch" data-act="sketch" data-round={round ?? ''}>
      <p className="vh" role="status" aria-live="polite">
        {said}
      </p>
      {round !== null ? (
        <h3>
          {translate('act.roundOf', { n: round, of: total, prompt: promptOf(round - 1, object) })} · {clockText(secs)}
        </h3>
      ) : activity.mode === 'anytime' ? (
        next !== undefined && (
          <button
            type="button"
            className="primary"
            onClick={() => setAnytime({ round: next, until: Date.now() + anytimeRound(activity.round ?? 60, moreTime()) * 1000 })}
          >
            {translate('act.startRound', { n: next, prompt: promptOf(next - 1, object) })}
          </button>
        )
      ) : (
        <p>{translate('act.between')}</p>
      )}
      <Pad ref={pad} width={640} height={400} label={translate('act.k.sketch')} />
      <button type="button" className="pane-btn" data-act="done" disabled={round === null} onClick={() => round !== null && void send(round).then(() => activity.mode === 'anytime' && setAnytime(null))}>
        {translate('act.doneEarly')}
      </button>
    </section>
  );
}

/** Groups in the order the person sees them: their own group first. */
function groupsOf(activity: Activity, items: ActivityItem[], first?: string): { id: string; name: string }[] {
  const known = activity.groups ?? [];
  const ids = [...new Set([...known.map((g) => g.id), ...items.map((i) => i.g ?? '')])];
  const all = ids.map((id) => ({ id, name: known.find((g) => g.id === id)?.name ?? '' }));
  return [...all.filter((g) => g.id === first), ...all.filter((g) => g.id !== first)];
}

function ItemPicture({ id, want, edge }: { id: string | number; want: (id: string | number, edge?: boolean) => string | undefined; edge?: boolean }) {
  const src = want(id, edge);
  return src ? <img src={src} alt="" className="act-pic" /> : <span className="act-pic act-pic-empty" />;
}

function SketchSheet({ activity, items, groupFirst, want }: { activity: Activity; items: ActivityItem[]; groupFirst?: string; want: (id: string | number) => string | undefined }) {
  const sketches = items.filter((i) => i.kind === 'sketch' && !i.gone);
  const total = activity.rounds ?? 5;
  return (
    <section className="act-sheet" data-act="sheet">
      {groupsOf(activity, sketches, groupFirst).map((g) => (
        <div key={g.id} className="act-group">
          {g.name && <h3>{g.name}</h3>}
          {Array.from({ length: total }, (_, r) => (
            <div key={r} className="act-row">
              <b>{promptOf(r, activity.object ?? '')}</b>
              <ul className="act-tiles">
                {sketches
                  .filter((i) => i.g === g.id && i.round === r + 1)
                  .map((i) => (
                    <li key={i.id} data-item={i.id}>
                      <ItemPicture id={i.id} want={want} />
                      <small>{i.byName}</small>
                    </li>
                  ))}
              </ul>
            </div>
          ))}
        </div>
      ))}
    </section>
  );
}

// --- the exquisite corpse ---

function CorpseComposer({ activity, items, group, add, want }: { slug: string; activity: Activity; items: ActivityItem[]; group: string; add: (b: AddBody) => Promise<boolean>; want: (id: string | number, edge?: boolean) => string | undefined }) {
  const pad = useRef<PadHandle>(null);
  const parts = activity.parts ?? 3;
  const slot = corpseSlot(items, group, parts);
  const before = slot.part > 0 ? items.find((i) => i.kind === 'part' && i.g === group && i.fig === slot.fig && i.part === slot.part - 1) : undefined;
  const last = slot.part === parts - 1;
  const send = async () => {
    const p = pad.current;
    if (!p?.drawn()) return;
    const body: AddBody = { type: 'part', fig: slot.fig, part: slot.part, img: p.picture(), ...(last ? {} : { edge: p.edge() }) };
    if (await add(body)) p.clear();
  };
  return (
    <section className="act-corpse" data-act="corpse">
      {before && (
        <>
          <p>{translate('act.edgeNote')}</p>
          <ItemPicture id={before.id} want={want} edge />
        </>
      )}
      <Pad ref={pad} width={720} height={300} label={translate('act.k.corpse')} />
      <button type="button" className="primary" onClick={() => void send()}>
        {translate(last ? 'act.finish' : 'act.fold')}
      </button>
    </section>
  );
}

function CorpseFigures({ activity, items, groupFirst, want }: { activity: Activity; items: ActivityItem[]; groupFirst?: string; want: (id: string | number) => string | undefined }) {
  const parts = activity.parts ?? 3;
  const all = items.filter((i) => i.kind === 'part');
  return (
    <section className="act-sheet" data-act="figures">
      {groupsOf(activity, all, groupFirst).map((g) => {
        const figs = [...new Set(all.filter((i) => i.g === g.id).map((i) => i.fig ?? 0))].sort((x, y) => x - y);
        return (
          <div key={g.id} className="act-group">
            {g.name && <h3>{g.name}</h3>}
            {figs.map((f) => {
              const got = all.filter((i) => i.g === g.id && i.fig === f);
              return (
                <div key={f} className="act-figure" data-fig={f}>
                  {!activity.unfolded ? (
                    <p>{translate('act.folded', { n: got.length, of: parts })}</p>
                  ) : (
                    Array.from({ length: parts }, (_, p) => {
                      const part = got.find((i) => i.part === p);
                      return (
                        <div key={p} className="act-part">
                          {part && !part.gone && <ItemPicture id={part.id} want={want} />}
                          <small>{!part ? translate('act.notDrawn') : part.gone ? translate('act.takenBack') : part.byName}</small>
                        </div>
                      );
                    })
                  )}
                </div>
              );
            })}
          </div>
        );
      })}
    </section>
  );
}

// --- the word chain ---

const chainOf = (items: ActivityItem[], group: string) => items.filter((i) => i.kind === 'word' && i.g === group && !i.gone);

function WordInput({ items, group, add }: { items: ActivityItem[]; group: string; add: (b: AddBody) => Promise<boolean> }) {
  const [word, setWord] = useState('');
  const chain = chainOf(items, group);
  const p = chainPrompt(chain.at(-1)?.text ?? null);
  const send = async () => {
    const text = word.trim();
    if (text && (await add({ type: 'word', text }))) setWord('');
  };
  return (
    <section className="act-words" data-act="words">
      <p>{translate(p.key, p)}</p>
      <input
        value={word}
        maxLength={40}
        aria-label={translate('act.word')}
        data-act="word"
        onChange={(e) => setWord(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && !e.nativeEvent.isComposing) {
            e.preventDefault();
            void send();
          }
        }}
      />
      <button type="button" className="pane-btn" onClick={() => void send()}>
        {translate('act.send')}
      </button>
    </section>
  );
}

function Chains({ activity, items, groupFirst }: { activity: Activity; items: ActivityItem[]; groupFirst?: string }) {
  const words = items.filter((i) => i.kind === 'word');
  return (
    <section className="act-sheet" data-act="chains">
      {groupsOf(activity, words, groupFirst).map((g) => (
        <div key={g.id} className="act-group">
          {g.name && <h3>{g.name}</h3>}
          <p className="act-chain">
            {chainOf(words, g.id).map((w) => (
              <span key={w.id} title={w.byName}>
                {w.text}{' '}
              </span>
            ))}
          </p>
        </div>
      ))}
    </section>
  );
}

// --- jugaad, kolam and the design walk ---

function LineField({ value, onChange }: { value: string; onChange: (v: string) => void }) {
  return <input className="act-line" value={value} maxLength={280} aria-label={translate('act.line')} placeholder={translate('act.line')} onChange={(e) => onChange(e.target.value)} />;
}

function JugaadComposer({ add }: { add: (b: AddBody) => Promise<boolean> }) {
  const pad = useRef<PadHandle>(null);
  const [line, setLine] = useState('');
  const [empty, setEmpty] = useState(false);
  const send = async () => {
    const drawn = !!pad.current?.drawn();
    const text = line.trim();
    if (!drawn && !text) return setEmpty(true);
    setEmpty(false);
    if (await add({ type: 'jugaad', text, img: drawn ? pad.current!.picture() : null })) {
      pad.current?.clear();
      setLine('');
    }
  };
  return (
    <section className="act-jugaad" data-act="jugaad">
      <Pad ref={pad} width={640} height={480} label={translate('act.k.jugaad')} />
      <LineField value={line} onChange={setLine} />
      {empty && <ErrorLine>{translate('act.jugaadEmpty')}</ErrorLine>}
      <button type="button" className="primary" onClick={() => void send()}>
        {translate('kol.pin')}
      </button>
    </section>
  );
}

function KolamComposer({ slug, add, onError }: { slug: string; add: (b: AddBody) => Promise<boolean>; onError: (t: string) => void }) {
  const board = useRef<KolamHandle>(null);
  const [line, setLine] = useState('');
  const [said, setSaid] = useState('');
  const keeping = useRef(false);
  const need = () => {
    if (board.current?.drawn()) return true;
    setSaid(translate('act.drawFirst'));
    return false;
  };
  const keep = async () => {
    if (keeping.current || !need()) return;
    keeping.current = true;
    try {
      await activityCalls.keep(slug, board.current!.picture(), line.trim());
      setSaid(translate('kol.kept'));
    } catch (e) {
      onError(errorText(e, ACT_ERRORS));
    } finally {
      keeping.current = false;
    }
  };
  const pin = async () => {
    if (need() && (await add({ type: 'kolam', text: line.trim(), img: board.current!.picture() }))) setSaid('');
  };
  return (
    <section data-act="kolam-composer">
      <KolamBoard ref={board} />
      <LineField value={line} onChange={setLine} />
      <div className="v3-btns">
        <button type="button" className="pane-btn" onClick={() => void keep()}>
          {translate('kol.keep')}
        </button>
        <button type="button" className="primary" onClick={() => void pin()}>
          {translate('kol.pin')}
        </button>
      </div>
      {said && <p role="status">{said}</p>}
    </section>
  );
}

function WalkPhone({ slug, onError }: { slug: string; onError: (t: string) => void }) {
  const [link, setLink] = useState<{ url: string; until: number } | null>(null);
  const ask = () =>
    activityCalls.phone(slug).then(
      (r) => typeof r?.url === 'string' && setLink({ url: r.url, until: typeof r.until === 'number' ? r.until : 0 }),
      (e: unknown) => onError(errorText(e, ACT_ERRORS)),
    );
  const until = link ? new Date(link.until > 1e12 ? link.until : link.until * 1000).toLocaleTimeString(currentLocale(), { hour: '2-digit', minute: '2-digit' }) : '';
  return (
    <section className="act-walk" data-act="walk">
      {!link ? (
        <button type="button" className="primary" onClick={() => void ask()}>
          {translate('walk.phone')}
        </button>
      ) : (
        <>
          <QrCode text={link.url} label={translate('walk.phone')} size={200} />
          <p>{translate('walk.scan')}</p>
          <p>{translate('walk.faces')}</p>
          <p>{translate('walk.until', { time: until })}</p>
        </>
      )}
    </section>
  );
}

function Wall({ kind, items, open, canReply, add, takeBack, want }: { kind: string; items: ActivityItem[]; open: boolean; canReply: boolean; add: (b: AddBody) => Promise<boolean>; takeBack: (id: string | number) => void; want: (id: string | number) => string | undefined }) {
  const [order, setOrder] = useState<'newest' | 'shuffle'>('newest');
  const seed = useMemo(() => Math.random(), []);
  const posts = items.filter((i) => i.kind === kind && !i.gone);
  const shown = order === 'newest' ? [...posts].reverse() : shuffled(posts, seed);
  return (
    <section className="act-wall" data-act="wall">
      <div className="v3-btns" role="group">
        <button type="button" className="pane-btn" aria-pressed={order === 'newest'} onClick={() => setOrder('newest')}>
          {translate('act.newest')}
        </button>
        <button type="button" className="pane-btn" aria-pressed={order === 'shuffle'} data-act="shuffle" onClick={() => setOrder('shuffle')}>
          {translate('act.shuffle')}
        </button>
      </div>
      <ul className="act-posts">
        {shown.map((p) => (
          <li key={p.id} data-item={p.id}>
            <ItemPicture id={p.id} want={want} />
            {p.text && <p>{p.text}</p>}
            <small>{p.byName}</small>
            {open && p.mine && (
              <button type="button" className="pane-btn" onClick={() => takeBack(p.id)}>
                {translate('act.takeBack')}
              </button>
            )}
            <ul className="act-replies">
              {items
                .filter((r) => r.kind === 'reply' && String(r.to) === String(p.id) && !r.gone)
                .map((r) => (
                  <li key={r.id}>
                    {r.text} <small>{r.byName}</small>
                    {open && r.mine && (
                      <button type="button" className="pane-btn" onClick={() => takeBack(r.id)}>
                        {translate('act.takeBack')}
                      </button>
                    )}
                  </li>
                ))}
            </ul>
            {canReply && <ReplyField onSend={(text) => add({ type: 'reply', to: p.id, text })} />}
          </li>
        ))}
      </ul>
    </section>
  );
}

function ReplyField({ onSend }: { onSend: (text: string) => Promise<boolean> }) {
  const [text, setText] = useState('');
  return (
    <span className="act-reply">
      <input value={text} maxLength={280} aria-label={translate('act.reply')} onChange={(e) => setText(e.target.value)} />
      <button type="button" className="pane-btn" disabled={!text.trim()} onClick={() => void onSend(text.trim()).then((ok) => ok && setText(''))}>
        {translate('act.reply')}
      </button>
    </span>
  );
}

function TakeBackList({ items, takeBack }: { items: ActivityItem[]; takeBack: (id: string | number) => void }) {
  if (!items.length) return null;
  return (
    <section className="act-mine" data-act="mine">
      <h3>{translate('act.yours')}</h3>
      <ul>
        {items.map((i) => (
          <li key={i.id}>
            {i.text ?? (typeof i.round === 'number' ? translate('act.roundN', { n: i.round }) : translate('act.k.corpse'))}{' '}
            <button type="button" className="pane-btn" data-act="take-back" onClick={() => takeBack(i.id)}>
              {translate('act.takeBack')}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
