// The process reel: a week of the person's own making in one sequence, stepped through or played, trimmed and added
// to the Easel as a page of pictures. And the onion skin, which lays an earlier desk picture under a later one.
import './reel.css';
import { Suspense, useCallback, useEffect, useMemo, useState } from 'react';
import { currentLocale, translate } from '../../../i18n/lang';
import { appendReelToKeptEasel } from '../../../frame/sheet';
import { renderSheetPicture } from '../../../frame/sheet';
import type { Side } from '../../../frame/versionSource';
import { gatherWeek, keptMoments, nextHalfHour, onionPair, reelWeeks, weekLabelKey, type DeskMoment, type KeptMoment, type ReelItem } from './reel';
import { lazyPart } from '../../../frame/parts';
import { caughtList, caughtPicture } from '../../../frame/core/caught';
import { deskMoment } from '../../../frame/core/deskPictures';
import { easelVersion, easelVersions } from '../../../frame/core/easel';

// The compare view is the versions screen's; it loads with the first onion skin.
const CompareView = lazyPart('CompareView');

const PLAY_EVERY_MS = 1500;
const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

function timeText(secs: number): string {
  return new Date(secs * 1000).toLocaleString(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
}
function dateText(secs: number): string {
  return new Date(secs * 1000).toLocaleDateString(currentLocale(), { day: 'numeric', month: 'short' });
}

/** A picture reduced to at most 960 wide on white, as a JPEG. */
function reduced(dataURL: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      const scale = Math.min(1, 960 / Math.max(1, img.naturalWidth));
      const c = document.createElement('canvas');
      c.width = Math.round(img.naturalWidth * scale);
      c.height = Math.round(img.naturalHeight * scale);
      const g = c.getContext('2d');
      if (!g) return reject(new Error('no canvas'));
      g.fillStyle = '#ffffff';
      g.fillRect(0, 0, c.width, c.height);
      g.drawImage(img, 0, 0, c.width, c.height);
      resolve(c.toDataURL('image/jpeg', 0.8));
    };
    img.onerror = () => reject(new Error('not a picture'));
    img.src = dataURL;
  });
}

async function pictureOf(item: ReelItem, room: string, user: string): Promise<string | null> {
  if (item.kind === 'tile') return (await deskMoment(room, item.tool as string, item.at)) ?? null;
  if (item.kind === 'kept') return (await caughtPicture({ user, room, id: item.id as string })) ?? null;
  const text = await easelVersion(user, item.room as string, item.at);
  return typeof text === 'string' ? renderSheetPicture(text) : null;
}

function Choice({ label, value, options, onChange }: { label: string; value: string; options: [string, string][]; onChange(value: string): void }) {
  return (
    <label>
      {label}{' '}
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

function CloseButton({ close }: { close(): void }) {
  return (
    <button type="button" className="pane-btn" onClick={close}>
      {translate('reel.close')}
    </button>
  );
}

export interface ReelProps {
  room: string;
  user: string;
  course: string;
  desk: DeskMoment[];
  tools: string[];
  toolName(tool: string): string;
  close(): void;
  error(text: string): void;
  compare(tool: string, at: number): void;
}

export function Reel({ room, user, course, desk, tools, toolName, close, error, compare }: ReelProps) {
  const now = Math.floor(Date.now() / 1000);
  const [kept, setKept] = useState<KeptMoment[] | null>(null);
  const [week, setWeek] = useState<number | null>(null);
  const [items, setItems] = useState<ReelItem[] | null>(null);
  const [pictures, setPictures] = useState<Record<string, string | null>>({});
  const [left, setLeft] = useState<Set<string>>(new Set());
  const [at, setAt] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [adding, setAdding] = useState<'no' | 'busy' | 'done'>('no');
  const [note, setNote] = useState('');

  useEffect(() => {
    caughtList(user, room).then(
      (list) => setKept(keptMoments(list)),
      () => setKept([]),
    );
  }, [user, room]);
  const weeks = useMemo(() => (kept ? reelWeeks(desk, kept, now) : []), [desk, kept, now]);
  const chosen = week ?? weeks[0] ?? null;

  useEffect(() => {
    if (chosen === null || !kept) return;
    let live = true;
    setItems(null);
    setPictures({});
    setAt(0);
    const deps = {
      versions: (r: string) => easelVersions(user, r),
      toolName,
      time: timeText,
      words: { easel: translate('reel.easel'), marked: (tool: string) => translate('reel.marked', { tool }) },
    };
    void (async () => {
      const list = await gatherWeek(room, tools, desk, kept, chosen, deps);
      if (!live) return;
      setItems(list);
      for (const item of list) {
        const picture = await pictureOf(item, room, user).catch(() => null);
        if (!live) return;
        setPictures((p) => ({ ...p, [item.key]: picture }));
      }
    })();
    return () => {
      live = false;
    };
  }, [chosen, kept, room, user, tools, desk, toolName]);

  const shown = (items ?? []).filter((i) => pictures[i.key] !== null);
  const counted = shown.filter((i) => !left.has(i.key) && typeof pictures[i.key] === 'string');
  const current = shown[Math.min(at, Math.max(0, shown.length - 1))];
  const step = useCallback((by: number) => setAt((a) => (shown.length ? (a + by + shown.length) % shown.length : 0)), [shown.length]);

  useEffect(() => {
    if (!playing) return;
    const timer = setInterval(() => {
      setAt((a) => {
        for (let k = 1; k <= shown.length; k++) {
          const next = (a + k) % shown.length;
          const item = shown[next]!;
          if (!left.has(item.key) && typeof pictures[item.key] === 'string') return next;
        }
        return a;
      });
    }, PLAY_EVERY_MS);
    return () => clearInterval(timer);
  }, [playing, shown, left, pictures]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const t = e.target instanceof HTMLElement ? e.target : null;
      if (e.key === 'ArrowLeft') step(-1);
      else if (e.key === 'ArrowRight') step(1);
      else if (e.key === ' ' && !t?.closest('button, select, [role="listbox"]')) {
        e.preventDefault();
        setPlaying((p) => !p && counted.length > 0);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [step, counted.length]);

  const add = async () => {
    setAdding('busy');
    try {
      const pics = await Promise.all(counted.map(async (i) => ({ dataURL: await reduced(pictures[i.key]!), caption: i.caption })));
      await appendReelToKeptEasel(user, room, translate('reel.heading', { date: dateText(chosen ?? now) }), pics);
      setAdding('done');
      setNote(translate('reel.added', { n: pics.length }));
    } catch (e) {
      setAdding('no');
      error(translate('reel.errAdd', { e: errorText(e) }));
    }
  };

  const earlier = current?.kind === 'tile' ? desk.some((m) => m.tool === current.tool && m.at < current.at) : false;
  return (
    <section className="reel" aria-label={translate('reel.title')}>
      <header className="reel-head">
        <div>
          <h1>{translate('reel.title')}</h1>
          <p>{translate('reel.sub', { course })}</p>
        </div>
        <Choice label={translate('reel.week')} value={String(chosen ?? '')} options={weeks.map((w) => [String(w), translate(weekLabelKey(w, now), { date: dateText(w) })])} onChange={(v) => setWeek(Number(v))} />
        <CloseButton close={close} />
      </header>
      <p className="reel-help">{translate('reel.help')}</p>
      {items === null ? (
        <p>{translate('reel.gathering')}</p>
      ) : shown.length === 0 ? (
        <p>{translate('reel.empty')}</p>
      ) : (
        <>
          <figure className="reel-frame">
            {current && typeof pictures[current.key] === 'string' ? <img src={pictures[current.key]!} alt={current.caption} /> : <span className="reel-wait" aria-hidden="true" />}
            {current && (
              <figcaption>
                {current.kind === 'kept' ? `${current.caption} · ${translate('reel.keptWord')}` : current.caption}
              </figcaption>
            )}
          </figure>
          <div className="reel-controls">
            <button type="button" className="pane-btn" onClick={() => step(-1)} aria-label="‹">
              ‹
            </button>
            <button type="button" className="pane-btn" disabled={counted.length === 0} onClick={() => setPlaying(!playing)}>
              {playing ? translate('reel.pause') : translate('reel.play')}
            </button>
            <button type="button" className="pane-btn" onClick={() => step(1)} aria-label="›">
              ›
            </button>
            {current && (
              <button
                type="button"
                className="pane-btn"
                onClick={() =>
                  setLeft((s) => {
                    const n = new Set(s);
                    if (n.has(current.key)) n.delete(current.key);
                    else n.add(current.key);
                    return n;
                  })
                }
              >
                {left.has(current.key) ? translate('reel.putBack') : translate('reel.leaveOut')}
              </button>
            )}
            {current && earlier && (
              <button
                type="button"
                className="pane-btn"
                onClick={() => {
                  close();
                  compare(current.tool!, current.at);
                }}
              >
                {translate('reel.compare')}
              </button>
            )}
            <span>{translate('reel.count', { n: counted.length, total: shown.length })}</span>
            <button type="button" className="pane-btn" disabled={counted.length === 0 || adding !== 'no'} onClick={() => void add()}>
              {adding === 'busy' ? translate('reel.adding') : adding === 'done' ? translate('reel.addedButton') : translate('reel.add')}
            </button>
          </div>
          {note && <p role="status">{note}</p>}
          <ol className="reel-strip">
            {shown.map((i, n) => (
              <li key={i.key} className={left.has(i.key) ? 'reel-out' : undefined}>
                <button type="button" aria-current={n === at} onClick={() => setAt(n)} title={i.caption}>
                  {typeof pictures[i.key] === 'string' ? <img src={pictures[i.key]!} alt={i.caption} /> : <span className="reel-wait" aria-hidden="true" />}
                </button>
              </li>
            ))}
          </ol>
        </>
      )}
      <p className="reel-note">{translate('reel.note')}</p>
    </section>
  );
}

export interface OnionProps {
  room: string;
  tool: string;
  tools: string[];
  toolName(tool: string): string;
  desk: DeskMoment[];
  at?: number;
  close(): void;
}

export function OnionSkin({ room, tool: first, tools, toolName, desk, at, close }: OnionProps) {
  const [tool, setTool] = useState(first);
  const times = useMemo(() => desk.filter((m) => m.tool === tool).map((m) => m.at).sort((a, b) => a - b), [desk, tool]);
  const start = useMemo(() => onionPair(times, tool === first ? at : undefined), [times, tool, first, at]);
  const [pair, setPair] = useState(start);
  useEffect(() => setPair(start), [start]);
  const [pictures, setPictures] = useState<Record<number, string | null>>({});

  useEffect(() => {
    let live = true;
    for (const t of [pair.before, pair.after]) {
      if (t === null || t in pictures) continue;
      deskMoment(room, tool, t).then(
        (p) => live && setPictures((all) => ({ ...all, [t]: p ?? null })),
        () => live && setPictures((all) => ({ ...all, [t]: null })),
      );
    }
    return () => {
      live = false;
    };
  }, [pair, room, tool, pictures]);

  const name = toolName(tool);
  // The pickers stay the onion skin's own (desk moments by time); the two pictures go to the shared compare view.
  const picker = (which: 'before' | 'after') => {
    const t = pair[which];
    const options = times.filter((x) => (which === 'before' ? x < (pair.after ?? Infinity) : x > (pair.before ?? -Infinity)));
    const move = (by: number) => {
      const i = options.indexOf(t ?? -1) + by;
      if (i >= 0 && i < options.length) setPair({ ...pair, [which]: options[i]! });
    };
    return (
      <div className="onion-side" data-side={which}>
        <button type="button" className="pane-btn" onClick={() => move(-1)}>
          ‹
        </button>
        <select aria-label={translate(which === 'before' ? 'onion.before' : 'onion.after')} value={t ?? ''} onChange={(e) => setPair({ ...pair, [which]: Number(e.target.value) })}>
          {options.map((x) => (
            <option key={x} value={x}>
              {timeText(x)}
            </option>
          ))}
        </select>
        <button type="button" className="pane-btn" onClick={() => move(1)}>
          ›
        </button>
      </div>
    );
  };
  const sideOf = (t: number | null): Side => ({
    picture: t !== null && typeof pictures[t] === 'string' ? pictures[t]! : null,
    label: t !== null ? `${name} · ${timeText(t)}` : name,
    gone: t !== null && t in pictures && pictures[t] === null,
  });

  return (
    <section className="reel" aria-label={translate('onion.title', { tool: name })}>
      <header className="reel-head">
        <div>
          <h1>{translate('onion.title', { tool: name })}</h1>
          <p>{translate('onion.sub')}</p>
        </div>
        {tools.length > 1 && <Choice label={translate('onion.which')} value={tool} options={tools.map((t) => [t, toolName(t)])} onChange={setTool} />}
        <CloseButton close={close} />
      </header>
      {pair.before === null ? (
        <p>
          {translate('onion.onlyOne', {
            tool: name,
            time: new Date(nextHalfHour(pair.after ?? Math.floor(Date.now() / 1000)) * 1000).toLocaleTimeString(currentLocale(), { hour: '2-digit', minute: '2-digit' }),
          })}
        </p>
      ) : (
        <Suspense fallback={<p role="status">{translate('reel.loading')}</p>}>
          <CompareView before={sideOf(pair.before)} after={sideOf(pair.after)} beforePicker={picker('before')} afterPicker={picker('after')} />
        </Suspense>
      )}
      <p className="reel-note">{translate('onion.note')}</p>
    </section>
  );
}
