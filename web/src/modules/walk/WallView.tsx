// The class wall: the pieces and notes a class put up, refreshed every 15 s while the page is visible, new ones marked
// since the last visit, pictures fetched only for the tiles near the screen, an item opened large, classroom mode.
import './wall.css';
import { memo, useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { api, errorText } from '../../frame/apiCore';
import { Empty, Loading, studioStore, useStore, useStudio, ErrorLine } from '../../frame/kit3';
import { translate } from '../../i18n/lang';
import { LOOKS_ERRORS } from '../Looks';
import { useBarContext, type About } from '../../frame/bar';
import { closePanelWindow, focusPanelWindow, openPanelWindow, PanelAway, panels, panelSlot, windowRequests, type OwnScreenProps } from '../../frame/panels';
import { keepNote } from '../../frame/caught';
import { momentId } from '../../frame/moments';
import { isNew, PictureShelf, readSeen, readWall, seenKey, wallKey, writeSeen, type WallItem } from './wall';
import { wallContext } from './wallBar';
import { WallThread } from './WallThread';

export const WALL_REFRESH_MS = 15_000;
// One function for the thread's failures, so the thread is not made again on every drawing.
const looksWords = (e: unknown) => errorText(e, LOOKS_ERRORS);

// The error words are the Looks module's; the wall's callers have always found them here.

export interface Charrette {
  id: string;
  title?: string;
  /** When it ends (milliseconds); absent when not timed. */
  endsAt?: number;
}

/** Time left as [h:]mm:ss. */
export function timeLeft(ms: number): string {
  const s = Math.max(0, Math.ceil(ms / 1000));
  const h = Math.floor(s / 3600);
  const mm = String(Math.floor((s % 3600) / 60)).padStart(2, '0');
  const ss = String(s % 60).padStart(2, '0');
  return h > 0 ? `${h}:${mm}:${ss}` : `${mm}:${ss}`;
}

const Tile = memo(function Tile({ item, picture, fresh, open }: { item: WallItem; picture: string | undefined; fresh: boolean; open: (i: WallItem) => void }) {
  return (
    <li className={`wall-tile${item.kind === 'note' ? ' is-note' : ''}`} data-wall-item={wallKey(item)}>
      <button type="button" onClick={() => open(item)}>
        {item.kind === 'note' ? <p className="wall-note">{item.text}</p> : picture ? <img src={picture} alt="" loading="lazy" decoding="async" /> : <span className="wall-cover" />}
        <b>{item.title}</b>
        <small>
          {item.byName || item.owner}
          {fresh && <span className="wall-new"> · {translate('crm.wall.new')}</span>}
        </small>
      </button>
    </li>
  );
});

/** Keeps a note for oneself as a caught moment of the course. */
function keepWallNote(course: string, courseTitle: string, words: string, about: About | null) {
  return keepNote(studioStore.get().myUser, words, about?.label ?? null, { id: momentId(Date.now()), room: course, course, courseTitle }).then((r) => {
    if (!r) throw new Error('signed-out');
    return r;
  });
}

export function WallView({ course, courseTitle, charrette, close, backLabel }: { course: string; courseTitle: string; charrette?: Charrette; close: () => void; backLabel?: string }) {
  const [items, setItems] = useState<WallItem[] | null>(null);
  const [instructor, setInstructor] = useState(false);
  const [error, setError] = useState('');
  const [user, setUser] = useState<string | null>(null);
  const [lastSeen, setLastSeen] = useState<number | null>(null);
  const [opened, setOpened] = useState<WallItem | null>(null);
  const [classroom, setClassroom] = useState(false);
  const [now, setNow] = useState(() => Date.now());
  const [shelf] = useState(() => new PictureShelf());
  useSyncExternalStore(
    useCallback((fn: () => void) => shelf.subscribe(fn), [shelf]),
    () => shelf.version,
  );
  const grid = useRef<HTMLUListElement>(null);
  const title = charrette?.title ?? translate('wall.title', { course: courseTitle });
  const bar = useMemo(() => wallContext({ course, title, opened, keep: (words, about) => keepWallNote(course, courseTitle, words, about) }), [course, courseTitle, title, opened]);
  useBarContext(bar);
  // The wall may go into a panel window of its own (where the shell can make one); it comes back when that closes.
  const slot = panelSlot('wall', course);
  const canWindow = useStore(panels.store, (s) => s.env.canWindow);
  const away = useStore(panels.store, (s) => s.windows.includes(slot));
  const ownWindow = () => void openPanelWindow(windowRequests.wall({ slug: course, course: courseTitle, charrette: charrette?.id ?? null }));
  const bringBack = () => {
    closePanelWindow('wall', course);
    panels.markWindow(slot, false);
  };
  const path = `/v1/courses/${encodeURIComponent(course)}/wall${charrette ? `/${encodeURIComponent(charrette.id)}` : ''}`;

  // The wall at once and every 15 s while visible; coming back to the page loads it at once.
  useEffect(() => {
    let on = true;
    const load = () =>
      api(path).then(
        (r) => {
          if (!on) return;
          const w = readWall(r, course);
          setItems(w.items);
          setInstructor(w.instructor);
          setError('');
        },
        (e) => on && (setError(errorText(e, LOOKS_ERRORS)), setItems((i) => i ?? [])),
      );
    void load();
    const t = setInterval(() => document.visibilityState !== 'hidden' && void load(), WALL_REFRESH_MS);
    const onVisible = () => document.visibilityState !== 'hidden' && void load();
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      on = false;
      clearInterval(t);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [path, course]);

  // Who is looking, and their last visit, read once; leaving writes now.
  useEffect(() => {
    let on = true;
    let key: string | null = null;
    api<{ username?: unknown }>('/v1/me').then(
      (r) => {
        if (!on || typeof r?.username !== 'string') return;
        key = seenKey(r.username, course, charrette?.id);
        setUser(r.username);
        setLastSeen(readSeen(key));
      },
      () => { /* without the name no item is marked new */ },
    );
    return () => {
      on = false;
      if (key) writeSeen(key, Date.now());
    };
  }, [course, charrette?.id]);

  // Pictures for the tiles near the screen first; without an observer (or beyond it) all of them in order.
  useEffect(() => {
    if (!items) return;
    const el = grid.current;
    if (!el || typeof IntersectionObserver !== 'function') return shelf.want(items);
    const byKey = new Map(items.map((i) => [wallKey(i), i]));
    const seen = new IntersectionObserver(
      (entries) => {
        const near = entries.filter((e) => e.isIntersecting).map((e) => byKey.get((e.target as HTMLElement).dataset.wallItem ?? ''));
        shelf.want(near.filter((i): i is WallItem => !!i));
      },
      { root: null, rootMargin: '400px 0px' },
    );
    el.querySelectorAll('[data-wall-item]').forEach((n) => seen.observe(n));
    return () => seen.disconnect();
  }, [items, shelf]);

  // The charrette's clock.
  const timed = charrette?.endsAt !== undefined;
  useEffect(() => {
    if (!timed) return;
    const t = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(t);
  }, [timed]);
  const running = timed && charrette!.endsAt! > now;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const t = e.target as HTMLElement | null;
      if (e.key !== 'Escape' || (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.closest?.('.sbar')))) return;
      if (opened) setOpened(null);
      else if (classroom) setClassroom(false);
      else close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [opened, classroom, close]);

  const open = useCallback(
    (i: WallItem) => {
      shelf.want([i]);
      setOpened(i);
    },
    [shelf],
  );
  const empty = charrette ? translate(running ? 'live8.char.wallWaits' : 'live8.char.empty') : translate('wall.empty');

  return (
    <section className={`wall v3-page${classroom ? ' is-classroom' : ''}`} aria-label={title} data-wall={course}>
      <div className="wall-bar">
        <button type="button" className="link" onClick={close}>
          ‹ {backLabel ?? translate('pl.live')}
        </button>
        <span>
          {canWindow && !away && (
            <button type="button" className="pane-btn" data-wall-window onClick={ownWindow}>
              {translate('crm.wall.ownWindow')}
            </button>
          )}{' '}
          <button type="button" className="pane-btn" aria-pressed={classroom} onClick={() => setClassroom((c) => !c)}>
            {translate(classroom ? 'crm.wall.leaveClassroom' : 'crm.wall.classroom')}
          </button>
        </span>
      </div>
      <h1>{title}</h1>
      {away && (
        <div data-wall-away>
          <PanelAway name={title} show={() => focusPanelWindow('wall', course)} back={bringBack} />
        </div>
      )}
      {instructor && <p className="v3-sub">{translate('wall.instructorNote')}</p>}
      {timed && <p className="wall-clock">{running ? translate('char.left', { left: timeLeft(charrette!.endsAt! - now) }) : translate('live8.char.over')}</p>}
      {error && <ErrorLine>{error}</ErrorLine>}
      {away ? null : items === null ? (
        <Loading />
      ) : items.length === 0 ? (
        <Empty>{empty}</Empty>
      ) : (
        <ul className="wall-grid" ref={grid}>
          {items.map((i) => (
            <Tile key={wallKey(i)} item={i} picture={shelf.picture(i)} fresh={!!user && isNew(i, lastSeen)} open={open} />
          ))}
        </ul>
      )}
      {opened && !away && (
        <div className="wall-open" role="dialog" aria-modal="true" aria-label={opened.title}>
          <button type="button" className="link" onClick={() => setOpened(null)}>
            ‹ {translate('crm.wall.back')}
          </button>
          <h2>{opened.title}</h2>
          <p className="v3-sub">{opened.byName || opened.owner}</p>
          {opened.kind === 'note' ? <p className="wall-note">{opened.text}</p> : shelf.picture(opened) ? <img src={shelf.picture(opened)} alt="" /> : <span className="wall-cover" />}
          {opened.kind === 'pin' && <WallThread pin={opened} words={looksWords} />}
        </div>
      )}
    </section>
  );
}

/** The wall in a panel window of its own: the course and its title from the window's query. */
export function WallWindow({ q, close }: OwnScreenProps) {
  const slug = q('slug');
  const names = useStudio((s) => s.courseNames);
  const charrette = q('charrette');
  return <WallView course={slug} courseTitle={q('title') || names[slug] || slug} charrette={charrette ? { id: charrette } : undefined} close={close} />;
}
