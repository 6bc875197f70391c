// The lesson room: a course's tools as native panes over the stage, the lesson's timed text beside them, Up next,
// and the dock of caught moments. Native panes draw above the page, so whatever the page draws over the stage
// announces itself ("kelm-overlay") and the room puts a still picture in the pane's place meanwhile.
import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { translate } from '../../i18n/lang';
import { isMac, listen } from '../../platform';
import { useStudio, ErrorLine } from '../../frame/kit3';
import { shellHooks } from '../../frame/shell';
import { lendRoomActions } from '../../frame/palette';
import { go } from '../../frame/nav';
import { errorText } from '../../frame/apiCore';
import { ask, loopLesson, playLesson, pollLesson, readInfo, resumeInPane, seekLesson, type LessonMoment, type PlayNote } from './control';
import { atTime, defaultLoop, isRoomTool, layoutPanes, paneKey, readRoomLink, ROOM_TOOLS, type RoomTool } from './panes';
import { cleanLines, currentLine, farWriteDue, readFar, type Line } from './thread';
import { fromCourse, lessonAddress, queue, readUpNext, writeUpNext, type UpNextEntry } from './upnext';
import { isCatchKey, shortTitle, takesTyping } from './moments';
import { Dock } from './Dock';
import { useRoomMoments, type Snapshot } from '../MomentsAndTrash';
import { LecturePlayer, LectureThread, useLecture } from './Lecture';
import { lessonIdOf, shellMode as isShellMode, SPEEDS, type PlayerCommand, type PlayerMoment } from '../../frame/player';
import { readKey, writeKey } from './storage';
import { openingLesson, type Section } from './opening';
import { useMediaReporter } from './media';
import { isEaselKey, NARROW_PX, viewForKey, type RoomView } from './views';
import { easelView, easelViewsOffered, firstPane, linkSurface, readArrangement, toggledEaselView, usePaneAvailable, withEaselView, writeArrangement } from '../../frame/desk/arrangement';
import { FileNote, latestDesk, readChosenRoomFile, readDeskMoments, RoomMenu, RoomScreens, saveRoom, type DeskMoment, type RoomScreen } from './RoomScreens';
import { Easel, type IdeasModel } from '../Easel';
import { type Picture } from '../../frame/sheet';
import { loadMarkup } from '../Markup';
import { useBarApp, type PagePart } from '../../frame/bar';
import { AiSheetView, AskPanel, type AiSheet } from '../AskPanel';
// The Markup screen over a frozen tool
const Markup = lazy(() => loadMarkup().then((m) => ({ default: m.Markup })));
import { ideasDeps, IdeasScreen } from './IdeasScreen';
import { branchIdea, ideaRow, loadIdeas, MAIN, renderSheetPicture, sheetRoom, type IdeasState } from '../../frame/sheet';
import { flushSaves } from '../../frame/saves';
import { RoomFileInput } from '../../frame/roomFile';
import { applyLowSpec } from '../../frame/slowComputer';
import { dropRoomStart, roomStartFor, type RoomStart } from '../../frame/roomStart';
import { useRoomFilesUser } from './roomUser';
import { askForVersions, useRoomProject, VERSIONS_EVENT } from './roomProject';
import { loadProof } from '../../frame/proof';
import { CharretteChip } from '../Activities';
import { askedOpening, dropRoomAsk, roomAskFor } from './request';
// The brief beside the work reads with the brief album's readers, loaded only when a session asks for it.
const BriefBeside = lazy(() => import('./BriefBeside'));
import './LessonRoom.css';
import { clipPane, clipShell } from '../../frame/core/clips';
import { snapshotPane } from '../../frame/core/deskPictures';
import { easelLoad } from '../../frame/core/easel';
import { showPanes } from '../../frame/core/panes';

export type RoomLesson = UpNextEntry;

export interface LessonRoomProps {
  slug: string;
  title?: string;
  /** The course's lessons in order, when the caller knows them. */
  lessons?: RoomLesson[];
  /** The course's sections, the person's role and the term week, for the lesson the room opens on. */
  sections?: Section[];
  teacher?: boolean;
  week?: number | null;
  next?: string | null;
  /** A lesson address to open instead of the remembered one. */
  at?: string;
  /** Resume a lesson at a time (from the now card or the session chooser), playing it when asked; without it, the
   * start recorded for this course by whoever opened the room. */
  resume?: RoomStart;
  /** Called after the room has put its panes away. */
  onLeave?: () => void;
}

interface ToolInfo {
  id: string;
  start?: string;
  home?: string;
}

function environmentTools(state: Record<string, unknown> | null): ToolInfo[] {
  const envs = Array.isArray(state?.environments) ? (state.environments as Record<string, unknown>[]) : [];
  const env = envs.find((e) => e && e.id === state?.environment);
  return Array.isArray(env?.tools) ? (env.tools as ToolInfo[]) : [];
}


const POLL_MS = 1000;

function originOf(url: string): string {
  try {
    return new URL(url).origin;
  } catch {
    return '';
  }
}
const PASSAGES_RETRY_MS = 2500;
const MARKUP_DELAY_MS = 2500;

/** The lecture player's part of a picture of the whole page, scaled by the picture's width over the page's. */
async function shellPicture(): Promise<string | null> {
  const el = document.querySelector('.lecture-player iframe');
  if (!el) return null;
  const r = el.getBoundingClientRect();
  const shot = await clipShell();
  if (typeof shot !== 'string') return null;
  const img = new Image();
  img.src = shot;
  await img.decode();
  const scale = img.naturalWidth / window.innerWidth;
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(r.width * scale);
  canvas.height = Math.round(r.height * scale);
  canvas.getContext('2d')?.drawImage(img, r.left * scale, r.top * scale, canvas.width, canvas.height, 0, 0, canvas.width, canvas.height);
  return canvas.toDataURL('image/jpeg', 0.8);
}

function pageVisible(): boolean {
  return typeof document === 'undefined' || document.visibilityState !== 'hidden';
}

function usePageVisible(): boolean {
  const [visible, setVisible] = useState(pageVisible);
  useEffect(() => {
    const on = () => setVisible(pageVisible());
    document.addEventListener('visibilitychange', on);
    return () => document.removeEventListener('visibilitychange', on);
  }, []);
  return visible;
}

export function LessonRoom({ slug, title = '', lessons: given = [], sections = [], teacher = false, week = null, next = null, at: openAt, resume: resumeGiven, onLeave }: LessonRoomProps) {
  const [asked] = useState(() => roomStartFor(slug));
  // A student of a course with Diziv av Irarar reaches the evidence pack from the room's menu; whether the course
  // uses it is read when the menu first opens.
  const [proofOn, setProofOn] = useState(false);
  const proofRead = useRef(false);
  const readProofOnce = () => {
    if (teacher || proofRead.current) return;
    proofRead.current = true;
    void loadProof(slug).then((p) => setProofOn(p.student));
  };
  useEffect(() => dropRoomStart(), []);
  // What the opener asked the room to show first: a tool chosen on Make, or the Easel with a brief beside it.
  const [request] = useState(() => roomAskFor(slug));
  useEffect(() => dropRoomAsk(), []);
  const [brief, setBrief] = useState(() => request?.brief ?? null);
  const resume = resumeGiven ?? asked ?? undefined;
  const lessons = given.length ? given : sections.flatMap((s) => s.lessons);
  const state = useStudio((s) => s.state);
  const shared = useStudio((s) => s.sharedPC);
  // The name shown keys what this computer remembers of the room; the room's files go under the user name.
  const named = useStudio((s) => s.myName ?? s.myUser ?? '');
  const user = useRoomFilesUser(slug);
  // The room's own project on Kelmhub, once it exists: its versions and its page are offered then.
  const project = useRoomProject(slug);
  const paneAvailable = usePaneAvailable();
  const environment = typeof state?.environment === 'string' ? state.environment : '';
  const tools = environmentTools(state);
  const lessonsTool = tools.find((t) => t.id === 'lessons');
  const site = (lessonsTool?.home ?? lessonsTool?.start ?? '').replace(/\/+$/, '');
  const available = ROOM_TOOLS.filter((t) => paneAvailable(t) && (t === 'lessons' || tools.some((x) => x.id === t)));

  const lastKey = `kelm-room-last:${environment}:${named}:${slug}`;
  const [lessonUrl, setLessonUrl] = useState(() => {
    if (resume) return resume.url;
    if (openAt) return openAt;
    return openingLesson({
      last: shared ? null : readKey(lastKey),
      sections: sections.length ? sections : [{ title: '', lessons }],
      teacher,
      week,
      next,
      coursePage: site ? `${site}/course/${slug}/` : '',
    });
  });
  const opening = useMemo(() => askedOpening(request, { narrow: window.innerWidth < NARROW_PX, tools: available }), []); // eslint-disable-line react-hooks/exhaustive-deps
  const [front, setFront] = useState<RoomTool>(() => {
    if (opening.front) return opening.front;
    const first = firstPane(readArrangement(environment, slug).last);
    return available.includes(first) ? first : 'lessons';
  });
  const [narrow, setNarrow] = useState(() => window.innerWidth < NARROW_PX);
  const [view, setViewState] = useState<RoomView>(() => opening.view ?? easelView(readArrangement(environment, slug), window.innerWidth < NARROW_PX));
  const shownView: RoomView = narrow && view === 'side' ? 'make' : view;
  const setView = useCallback(
    (v: RoomView) => {
      setViewState(v);
      writeArrangement(environment, slug, withEaselView(readArrangement(environment, slug), v));
    },
    [environment, slug],
  );
  // Which of the Easel and the tool the person used last: a catch beside the Easel takes the one in use.
  const lastUsed = useRef<'easel' | 'tool'>('tool');
  const [ideas, setIdeas] = useState<IdeasState>({ ideas: [] });
  const [active, setActive] = useState(MAIN);
  const [screen, setScreen] = useState<RoomScreen>(() => (opening.screen === 'ideas' || opening.screen === 'reel' ? { kind: opening.screen } : null));
  const onionAsked = useRef(opening.screen === 'onion');
  const [fileNote, setFileNote] = useState<{ ok: boolean; text: string } | null>(null);
  const [desk, setDesk] = useState<DeskMoment[]>([]);
  const [deskPicture, setDeskPicture] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const [overlays, setOverlays] = useState<string[]>([]);
  const [still, setStill] = useState<string | null>(null);
  const [frozen, setFrozen] = useState<{ picture: string; url: string } | null>(null);
  const [toEasel, setToEasel] = useState<Picture | null>(null);
  const [asking, setAsking] = useState(false);
  const [aiSheet, setAiSheet] = useState<AiSheet | null>(null);
  const [float, setFloat] = useState<{ url: string; t: number } | null>(null);
  const [error, setError] = useState('');
  const [note, setNote] = useState<PlayNote | 'lr.noLoop' | ''>('');
  const [said, setSaid] = useState<{ text: string; undo: UpNextEntry[] | null } | null>(null);
  const [moment, setMoment] = useState<LessonMoment | null>(null);
  const [info, setInfo] = useState<{ title: string; url: string } | null>(null);
  const infoNow = useRef(info);
  infoNow.current = info;
  const [noPane, setNoPane] = useState(false);
  const [passages, setPassages] = useState<{ lang: string; lines: Line[] } | null>(null);
  const [loop, setLoop] = useState<{ a: number; b: number } | null>(null);
  const [upNext, setUpNext] = useState<UpNextEntry[]>(() => readUpNext(typeof localStorage === 'undefined' ? null : localStorage, named, slug));
  const stage = useRef<HTMLDivElement>(null);
  const overlaysOpen = useRef(0);
  overlaysOpen.current = overlays.length;
  const heard = useRef(new Set<string>());
  const left = useRef(false);
  const visible = usePageVisible();
  const dock = useRoomMoments(user, slug, title);
  // The keeper's operations stay the same for its life; only its state changes.
  const { catchNow, flushAll } = dock;
  const covered = frozen !== null || overlays.length > 0;
  const lessonsKey = paneKey(slug, 'lessons');
  const frontKey = paneKey(slug, front);
  const frontNow = useRef(front);
  frontNow.current = front;
  const lecture = useLecture(slug, lessonIdOf(info?.url ?? lessonUrl));
  const [chosePage, setChosePage] = useState(false);
  const shellMode = isShellMode(lecture.state, chosePage);
  const lectureState = useRef(lecture.state);
  lectureState.current = lecture.state;
  const player = useRef<((c: PlayerCommand) => void) | null>(null);
  const bindPlayer = useCallback((send: ((c: PlayerCommand) => void) | null) => void (player.current = send), []);
  const [playerMoment, setPlayerMoment] = useState<PlayerMoment | null>(null);
  const loopRef = useRef<{ a: number; b: number } | null>(null);
  const onPlayerMoment = useCallback((m: PlayerMoment) => {
    setPlayerMoment(m);
    const l = loopRef.current;
    if (l && m.t >= l.b) player.current?.({ func: 'seekTo', args: [l.a, true] });
  }, []);
  const [cc, setCc] = useState(() => readKey('kelm-room-cc') === '1');
  const [speed, setSpeed] = useState(1);
  const ccLines = lecture.details ? cleanLines(Object.values(lecture.details.captions)[0] ?? []) : [];
  // Captions shown under the player replace the provider's own.
  useEffect(() => {
    if (!cc || lecture.state !== 'ready') return;
    player.current?.({ func: 'setOption', args: ['captions', 'track', {}] });
    player.current?.({ func: 'unloadModule', args: ['captions'] });
    player.current?.({ func: 'unloadModule', args: ['cc'] });
  }, [cc, lecture.state]);
  const [floating, setFloating] = useState(false);
  useEffect(() => {
    const el = stage.current;
    if (!el || typeof IntersectionObserver !== 'function') return;
    const watch = new IntersectionObserver(([e]) => setFloating(e ? !e.isIntersecting : false));
    watch.observe(el);
    return () => watch.disconnect();
  }, []);

  const toolUrl = useCallback(
    (tool: RoomTool) => {
      const t = tools.find((x) => x.id === tool);
      if (tool === 'kelmhub') return `${t?.start ?? ''}`;
      return t?.start ?? t?.home ?? '';
    },
    [tools],
  );

  // --- laying out the panes ---
  const layout = useCallback(async () => {
    if (left.current) return;
    const r = stage.current?.getBoundingClientRect();
    const panes = layoutPanes({
      slug,
      front,
      stage: r ? { x: r.left, y: r.top, width: r.width, height: r.height } : null,
      covered,
      shellMode,
      lessonUrl,
      toolUrl,
      float,
    });
    try {
      await showPanes(panes);
      setError('');
    } catch (e) {
      setError(errorText(e));
    }
  }, [slug, front, covered, shellMode, lessonUrl, toolUrl, float]);

  // A new view resizes the stage: the panes follow at once.
  useLayoutEffect(() => {
    void layout();
  }, [layout, shownView]);

  useEffect(() => {
    const el = stage.current;
    const again = () => void layout();
    window.addEventListener('resize', again);
    const watcher = typeof ResizeObserver === 'function' && el ? new ResizeObserver(again) : null;
    if (el) watcher?.observe(el);
    return () => {
      window.removeEventListener('resize', again);
      watcher?.disconnect();
    };
  }, [layout]);

  // --- what is drawn over the panes ---
  const takeStill = useCallback(async (key: string): Promise<string | null> => {
    const p = await snapshotPane(key).catch(() => null);
    return typeof p === 'string' ? p : null;
  }, []);

  useEffect(() => {
    const on = (e: Event) => {
      const d = (e as CustomEvent<{ src?: unknown; open?: unknown }>).detail;
      if (!d || typeof d.src !== 'string') return;
      const src = d.src;
      setOverlays((all) => {
        const open = all.includes(src);
        if (d.open === true && !open) {
          // A picture that arrives after the last overlay closed would hide the pane's place for good.
          if (all.length === 0 && !shellMode) void takeStill(frontKey).then((p) => overlaysOpen.current > 0 && setStill((s) => (s === null ? p : s)));
          return [...all, src];
        }
        if (d.open !== true && open) return all.filter((x) => x !== src);
        return all;
      });
    };
    window.addEventListener('kelm-overlay', on);
    return () => window.removeEventListener('kelm-overlay', on);
  }, [frontKey, takeStill, shellMode]);

  useEffect(() => {
    if (overlays.length === 0) setStill(null);
  }, [overlays.length]);

  // --- leaving ---
  const leave = useCallback(async () => {
    if (frozen || overlays.length > 0 || left.current) return;
    await takeStill(frontKey);
    left.current = true;
    await showPanes([]).catch(() => { /* the panes are hidden again by the next view that shows its own */ });
    if (loop) void ask('lesson_loop', { key: lessonsKey, a: null, b: null });
    window.dispatchEvent(new CustomEvent('kelm-room-left', { detail: { slug, title: info?.title ?? '', url: lessonUrl, t: moment?.t ?? 0, d: moment?.d ?? null, shell: shellMode } }));
    window.dispatchEvent(new CustomEvent('kelm-room-state', { detail: null }));
    await flushAll();
    onLeave?.();
  }, [frozen, overlays.length, takeStill, frontKey, loop, lessonsKey, slug, info, lessonUrl, moment, shellMode, flushAll, onLeave]);

  // --- markup freeze ---
  const freeze = useCallback(
    async (tool: RoomTool) => {
      const key = paneKey(slug, tool);
      try {
        const picture = await snapshotPane(key);
        if (typeof picture !== 'string') throw new Error(translate('lr.noPicture'));
        const where = readInfo(await ask('pane_info', { key }));
        setFrozen({ picture, url: where?.url ?? '' });
      } catch (e) {
        setError(translate('room.frozeFail', { tool: translate(`lr.tool.${tool}`), e: errorText(e) }));
      }
    },
    [slug],
  );

  const unfreeze = useCallback(() => {
    setFrozen(null);
    if (user) void ask('easels_exist', { user, rooms: [slug] });
  }, [user, slug]);

  const choose = useCallback(
    (tool: RoomTool) => {
      if (front === 'lessons' && tool !== 'lessons' && moment?.playing) {
        void ask('lesson_pause', { key: lessonsKey });
        setFloat({ url: lessonUrl, t: moment.t });
      }
      if (tool === 'lessons') setFloat(null);
      setFront(tool);
      lastUsed.current = 'tool';
      writeArrangement(environment, slug, { ...readArrangement(environment, slug), last: tool });
    },
    [front, moment, lessonsKey, lessonUrl, environment, slug],
  );

  // --- catching a moment ---
  const easelRoom = sheetRoom(slug, active);
  // What is on screen when a moment is caught: the Easel's sheet, or the front pane with its place and captions.
  const snapshot = useCallback(async (): Promise<Snapshot> => {
    if (shownView === 'make' || (shownView === 'side' && lastUsed.current === 'easel')) {
      // The sheet as it stands: the open Easel saves at once when asked to, then its picture is drawn.
      await flushSaves(3000);
      const text = await easelLoad(user, easelRoom);
      const picture = typeof text === 'string' ? await renderSheetPicture(text) : null;
      return { picture: picture ?? undefined, origin: 'easel', place: { tool: 'easel', title: translate('easel.title'), url: '', t: null }, captions: [], captionsLang: '' };
    }
    const [picture, where, captions] = await Promise.all([
      shellMode && front === 'lessons' ? shellPicture() : clipPane(frontKey),
      ask('pane_info', { key: frontKey }),
      front === 'lessons' ? ask('lesson_captions', { key: frontKey }) : Promise.resolve(null),
    ]);
    const i = readInfo(where);
    const c = (captions && typeof captions === 'object' ? captions : {}) as { t?: unknown; lang?: unknown; lines?: unknown };
    const t = typeof c.t === 'number' ? Math.floor(c.t) : front === 'lessons' && moment ? Math.floor(moment.t) : null;
    return {
      picture: typeof picture === 'string' ? picture : undefined,
      origin: front === 'lessons' ? 'lesson' : 'tool',
      place: { tool: front, title: shortTitle(i?.title ?? ''), url: (i?.url ?? '').replace(/#.*$/, ''), t },
      captions: cleanLines(c.lines),
      captionsLang: typeof c.lang === 'string' ? c.lang : '',
    };
  }, [frontKey, front, moment, shellMode, shownView, user, easelRoom]);
  const catchMoment = useCallback(async () => {
    if (frozen) return;
    await catchNow(snapshot);
  }, [frozen, catchNow, snapshot]);

  // --- what the frame lends the room: keys from panes ---
  useEffect(() => {
    const before = { ...shellHooks };
    shellHooks.roomToolInFront = () => true;
    shellHooks.leaveToolForRoom = () => void leave();
    shellHooks.catchFromPane = () => {
      lastUsed.current = 'tool';
      void catchMoment();
    };
    const markup = () => void freeze(front);
    const easel = () => setView(toggledEaselView({ easel: shownView !== 'watch' }, narrow));
    window.addEventListener('kelm-markup', markup);
    window.addEventListener('kelm-easel', easel);
    return () => {
      window.removeEventListener('kelm-easel', easel);
      shellHooks.roomToolInFront = before.roomToolInFront;
      shellHooks.leaveToolForRoom = before.leaveToolForRoom;
      shellHooks.catchFromPane = before.catchFromPane;
      window.removeEventListener('kelm-markup', markup);
    };
  }, [leave, catchMoment, freeze, front, setView, shownView, narrow]);

  // --- the room's own actions in the palette: versions, Easel, markup, ask ---
  useEffect(
    () =>
      lendRoomActions([
        ...(project ? [{ kind: 'action' as const, label: translate('pal.versions'), run: askForVersions }] : []),
        { kind: 'action', label: translate('reel.title'), run: () => setScreen({ kind: 'reel' }) },
        { kind: 'action', label: translate('easel.title'), run: () => setView(toggledEaselView({ easel: shownView !== 'watch' }, narrow)) },
        { kind: 'action', label: translate('lr.markup'), run: () => void freeze(front) },
        { kind: 'action', label: translate('ask.title'), run: () => setAsking(true) },
      ]),
    [freeze, front, setView, shownView, narrow, project],
  );
  // The versions screen is asked for with an in-page event, which the open room answers.
  useEffect(() => {
    const open = () => setScreen({ kind: 'versions' });
    window.addEventListener(VERSIONS_EVENT, open);
    return () => window.removeEventListener(VERSIONS_EVENT, open);
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const typing = takesTyping(document.activeElement);
      const v = viewForKey(e);
      if (v && front === 'lessons' && easelViewsOffered(narrow).includes(v)) {
        e.preventDefault();
        setView(v);
      } else if (isEaselKey(e, isMac)) {
        e.preventDefault();
        setView(toggledEaselView({ easel: shownView !== 'watch' }, narrow));
      } else if (isCatchKey(e, isMac) && !typing) {
        e.preventDefault();
        void catchMoment();
      } else if ((e.key === 'Escape' || (e.altKey && e.key === 'ArrowUp')) && !typing) {
        void leave();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [catchMoment, leave, front, narrow, shownView, setView]);

  useEffect(() => {
    const resized = () => setNarrow(window.innerWidth < NARROW_PX);
    window.addEventListener('resize', resized);
    return () => window.removeEventListener('resize', resized);
  }, []);

  // --- room links from pane pages ---
  useEffect(() => {
    const off = listen('studio-link', (e) => {
      const link = readRoomLink(e.payload);
      if (!link) return;
      switch (link.do) {
        case 'open': {
          const surface = linkSurface('open', link.tool, (p) => available.includes(p));
          if (surface === 'easel') setView(narrow ? 'make' : 'side');
          else if (isRoomTool(surface)) choose(surface);
          if (surface === 'ai' && link.prompt) window.dispatchEvent(new CustomEvent('kelm-ask', { detail: { prompt: link.prompt } }));
          return;
        }
        case 'lesson':
          setFloat(null);
          setFront('lessons');
          setLessonUrl(atTime(float?.url ?? lessonUrl, link.t));
          return;
        case 'float-close':
          void ask('lesson_pause', { key: paneKey(slug, 'float') });
          setFloat(null);
          return;
        case 'markup': {
          const surface = linkSurface('markup', link.tool, (p) => available.includes(p));
          if (!isRoomTool(surface)) {
            setView(narrow ? 'make' : 'side');
            return;
          }
          choose(surface);
          setTimeout(() => void freeze(surface), MARKUP_DELAY_MS);
          return;
        }
      }
    });
    return () => void off.then((f) => f(), () => { /* a listener that never started has nothing to stop */ });
  }, [available, choose, float, lessonUrl, slug, front, freeze, setView, narrow]);

  // --- lesson control: the moment every second while the lesson is in front ---
  const polling = front === 'lessons' && !frozen && !shellMode && visible;
  useEffect(() => {
    if (!polling) return;
    return pollLesson(lessonsKey, POLL_MS, (where, m) => {
      setNoPane(where === null);
      if (where) setInfo({ title: shortTitle(where.title), url: where.url });
      setMoment(m);
      if (where && m?.playing && !m.muted) heard.current.add(lessonAddress(where.url));
    });
  }, [polling, lessonsKey]);

  const address = info ? lessonAddress(info.url) : '';
  const announcedTitle = useRef('');
  useEffect(() => {
    if (!address) return;
    let alive = true;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const read = async (again: boolean) => {
      const p = (await ask('lesson_passages', { key: lessonsKey })) as { lang?: unknown; lines?: unknown } | null;
      if (!alive) return;
      const lines = cleanLines(p?.lines);
      setPassages({ lang: typeof p?.lang === 'string' ? p.lang : '', lines });
      if (lines.length === 0 && again) retry = setTimeout(() => void read(false), PASSAGES_RETRY_MS);
    };
    setLoop(null);
    void read(true);
    if (!shared) writeKey(lastKey, info!.url.replace(/#.*$/, ''));
    announcedTitle.current = info?.title ?? '';
    window.dispatchEvent(new CustomEvent('kelm-room-lesson', { detail: { slug, title: info?.title ?? '', url: info?.url ?? '', t: 0, d: null } }));
    return () => {
      alive = false;
      clearTimeout(retry);
    };
    // a new lesson address starts over; the title following it is not a new lesson
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [address, lessonsKey]);

  // The same lesson announced again when its page settles on a title or renames it, so lists of lessons follow.
  const lessonTitle = info?.title ?? '';
  useEffect(() => {
    if (!address || !lessonTitle || lessonTitle === announcedTitle.current) return;
    announcedTitle.current = lessonTitle;
    window.dispatchEvent(new CustomEvent('kelm-room-lesson', { detail: { slug, title: lessonTitle, url: info?.url ?? '', t: 0, d: null } }));
    // only a new title of the lesson in front is announced here
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lessonTitle]);

  useEffect(() => {
    window.dispatchEvent(new CustomEvent('kelm-room-state', { detail: { slug, tool: front, easel: shownView !== 'watch' } }));
  }, [slug, front, shownView]);

  // The room's own dock item: the course's Easel, which its chip opens beside the lesson.
  const easelOpen = shownView !== 'watch';
  useBarApp(
    useMemo<PagePart>(() => {
      const beside = () => setView(narrow ? 'make' : 'side');
      const make = { slug, kind: 'easel', title: translate('easel.title'), sub: title || slug };
      return { course: slug, dock: { make, open: (item) => item === 'make' && !easelOpen && beside(), easel: beside } };
    }, [slug, title, narrow, easelOpen, setView]),
  );

  // Resuming in the pane once the room knows the lecture plays there; in the page, the player takes the time.
  const resumed = useRef(false);
  useEffect(() => {
    if (!resume || resumed.current || lecture.state === 'loading') return;
    resumed.current = true;
    if (shellMode) {
      setPlayerMoment((m) => ({ t: resume.t, d: m?.d ?? null, playing: false, ended: false, muted: false }));
      if (resume.play) void playShellRef.current();
      return;
    }
    void resumeInPane(lessonsKey, resume.url, resume.t, resume.play, (a, b) => lessonAddress(a) === lessonAddress(b), atTime);
  }, [resume, lecture.state, shellMode, lessonsKey]);

  // A course page's "Watch the lecture" opens the room, then names the lesson to go to.
  useEffect(() => {
    const onSource = (e: Event) => {
      const url = (e as CustomEvent<unknown>).detail;
      if (typeof url !== 'string' || !/^https?:\/\//.test(url)) return;
      setFront('lessons');
      setLessonUrl(url);
      void ask('pane_nav', { key: lessonsKey, action: 'go', url });
    };
    window.addEventListener('kelm-go-source', onSource);
    return () => window.removeEventListener('kelm-go-source', onSource);
  }, [lessonsKey]);

  // What is being watched, for the now card of Home; never kept on a shared computer.
  const nowT = Math.floor((shellMode ? playerMoment?.t : moment?.t) ?? 0);
  const nowD = (shellMode ? playerMoment?.d : moment?.d) ?? null;
  const lessonId = lessonIdOf(info?.url ?? lessonUrl);
  useEffect(() => {
    if (shared || !named || !info) return;
    const url = info.url.replace(/#.*$/, '');
    const lesson = /^https?:\/\//.test(url) ? { slug, title: [...info.title].slice(0, 200).join(''), url: url.slice(0, 600), t: nowT, d: nowD } : undefined;
    writeKey(`kelm-now:${named}`, JSON.stringify({ watch: { slug, tool: 'lessons' }, slot: 'watch', ...(lesson ? { lesson } : {}) }));
  }, [shared, named, info, slug, nowT, nowD]);

  // How far the lecture was followed, kept in steps of 5 s.
  const far = useRef(0);
  useEffect(() => {
    far.current = lessonId ? readFar(readKey(`kelm-room-far:${environment}:${named}:${slug}:${lessonId}`)) : 0;
    if (lessonId) window.dispatchEvent(new CustomEvent('kelm-room-at', { detail: { slug, lesson: lessonId } }));
  }, [environment, named, slug, lessonId]);
  useEffect(() => {
    if (!shellMode || !lessonId || !playerMoment || playerMoment.t <= far.current) return;
    const before = far.current;
    far.current = Math.floor(playerMoment.t);
    if (farWriteDue(before, far.current) && !shared) writeKey(`kelm-room-far:${environment}:${named}:${slug}:${lessonId}`, String(far.current));
  }, [shellMode, lessonId, playerMoment, environment, named, slug, shared]);

  useEffect(() => {
    applyLowSpec();
    let alive = true;
    void ask('desk_moments', { room: slug }).then((list) => {
      if (!alive) return;
      const pictures = readDeskMoments(list);
      setDesk(pictures);
      // The onion skin asked by the opener starts on the front tool's pictures, else on the latest tool's.
      if (onionAsked.current) {
        onionAsked.current = false;
        const tool = latestDesk(pictures, [frontNow.current, paneKey(slug, frontNow.current)])?.tool ?? pictures[pictures.length - 1]?.tool ?? frontNow.current;
        setScreen({ kind: 'onion', tool });
      }
    });
    return () => {
      alive = false;
    };
  }, [slug]);

  // The front tool's last desk picture stands on the stage until its pane is drawn over it.
  const deskShown = latestDesk(desk, [front, frontKey]);
  useEffect(() => {
    setDeskPicture(null);
    if (!deskShown) return;
    let alive = true;
    void ask('desk_moment', { room: slug, tool: deskShown.tool, at: deskShown.at }).then((p) => alive && typeof p === 'string' && setDeskPicture(p));
    return () => {
      alive = false;
    };
  }, [slug, deskShown?.tool, deskShown?.at]); // eslint-disable-line react-hooks/exhaustive-deps

  // The ideas of the room: read when it opens; the main sheet is in front each time.
  useEffect(() => {
    setActive(MAIN);
    setIdeas({ ideas: [] });
    if (!user) return;
    let alive = true;
    void loadIdeas(ideasDeps, user, slug).then((s) => alive && setIdeas(s));
    return () => {
      alive = false;
    };
  }, [user, slug]);
  const ideasModel: IdeasModel = {
    list: ideaRow(ideas),
    active,
    aside: ideas.ideas.filter((i) => i.aside).length,
    switchTo: setActive,
    branch: (scene) =>
      void branchIdea(ideasDeps, user, slug, ideas, scene).then(
        (r) => {
          setIdeas(r.state);
          setActive(r.active);
        },
        (e) => setError(translate('ideas.errChange', { e: errorText(e) })),
      ),
    sideBySide: () => setScreen({ kind: 'ideas' }),
  };
  const toolName = (tool: string) => (isRoomTool(tool) ? translate(`lr.tool.${tool}`) : tool);
  const clipFrontPicture = async (): Promise<string> => {
    const shot = await clipPane(frontKey);
    if (typeof shot !== 'string') throw new Error(translate('lr.noPicture'));
    return shot;
  };
  const clipFront = async (): Promise<Picture> => {
    const [shot, where] = await Promise.all([clipFrontPicture(), ask('pane_info', { key: frontKey })]);
    const i = readInfo(where);
    return { dataURL: shot, source: i?.url.replace(/#.*$/, '') || null, caption: shortTitle(i?.title ?? '') || null };
  };
  const openFile = async (chosen: File) => {
    setFileNote(null);
    const r = await readChosenRoomFile(chosen);
    if ('error' in r) setFileNote({ ok: false, text: r.error });
    else setScreen({ kind: 'file', file: r.file });
  };
  // The opener's picture of the front tool or markup, once its pane has had time to draw (as a markup room link).
  const later = useRef<() => void>(() => {});
  later.current = () => {
    if (opening.later === 'markup') void freeze(front);
    else if (opening.later === 'clip') void clipFront().then(setToEasel, (e: unknown) => setError(translate('easel.errClip', { e: errorText(e) })));
  };
  useEffect(() => {
    if (opening.view) setView(opening.view);
    if (!opening.later) return;
    const timer = setTimeout(() => later.current(), MARKUP_DELAY_MS);
    return () => clearTimeout(timer);
    // only the opening's request
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  // The Send to lab dialog opens with the first Easel drawn for the opener, not with a later sheet.
  const labFirst = useRef(!!opening.lab);
  const easelShown = shownView !== 'watch' && !!user;
  useEffect(() => {
    if (easelShown) labFirst.current = false;
  }, [easelShown]);

  const menu = [
    { items: [{ label: translate('lr.reload', { tool: toolName(front) }), run: () => void ask('pane_nav', { key: frontKey, action: 'reload' }) }] },
    {
      label: translate('lr.groupCourse'),
      items: [
        ...(ideasModel.list.length > 0 ? [{ label: translate('easel.sideBySide'), run: () => setScreen({ kind: 'ideas' }) }] : []),
        { label: translate('reel.title'), run: () => setScreen({ kind: 'reel' }) },
        ...(desk.length > 0 ? [{ label: translate('lr.onion'), run: () => setScreen({ kind: 'onion', tool: latestDesk(desk, [front, frontKey])?.tool ?? desk[desk.length - 1]!.tool }) }] : []),
        { label: translate('ask.title'), run: () => setAsking(true) },
        { label: translate('shelf.open'), run: () => setScreen({ kind: 'shelf' }) },
        ...(project
          ? [
              { label: translate('pal.versions'), run: askForVersions },
              { label: translate('gh.roomProject'), run: () => setScreen({ kind: 'project' }) },
            ]
          : []),
        ...(teacher ? [] : [{ label: translate('pf.open'), run: () => go({ kind: 'portfolio', slug }) }]),
        ...(proofOn ? [{ label: translate('pom.myProof'), run: () => go({ kind: 'proof', slug }) }] : []),
      ],
    },
    {
      label: translate('lr.groupMore'),
      items: [
        { label: translate('rf.saveRoom'), run: () => void saveRoom({ user, room: slug, title, project: project?.address ?? null }).then(setFileNote) },
        { label: translate('rf.open'), run: () => fileInput.current?.click() },
      ],
    },
  ];

  loopRef.current = loop;
  const lines = passages?.lines ?? [];
  const at = moment ? currentLine(lines, moment.t) : -1;

  const playShell = async () => {
    setNote('');
    lecture.start();
    for (let i = 0; i < 48 && lectureState.current !== 'ready'; i++) await new Promise((r) => setTimeout(r, 250));
    const send = player.current;
    if (!send || lectureState.current !== 'ready') return;
    if (isMac && !heard.current.has(address)) send({ func: 'mute' });
    send({ func: 'playVideo' });
  };
  const playShellRef = useRef(playShell);
  playShellRef.current = playShell;
  const play = async () => {
    if (shellMode) return playShell();
    setNote('');
    const r = await playLesson(lessonsKey, { mac: isMac, heard: heard.current.has(address), now: moment });
    if (r.moment) setMoment(r.moment);
    setNote(r.note);
  };
  const pause = async () => {
    if (shellMode) return player.current?.({ func: 'pauseVideo' });
    await ask('lesson_pause', { key: lessonsKey });
    setMoment((m) => (m ? { ...m, playing: false } : m));
  };
  const seek = (t: number) =>
    shellMode ? player.current?.({ func: 'seekTo', args: [Math.max(0, Math.floor(t)), true] }) : void seekLesson(lessonsKey, t, info?.url ?? lessonUrl, atTime);
  const toggleLoop = async () => {
    if (loop) {
      await ask('lesson_loop', { key: lessonsKey, a: null, b: null });
      setLoop(null);
      return;
    }
    const next = defaultLoop(lines, at, moment?.t ?? 0, moment?.d ?? null);
    if (await loopLesson(lessonsKey, next.a, next.b, true)) setLoop(next);
    else setNote('lr.noLoop');
  };

  // --- Up next ---
  const current = info?.url ?? lessonUrl;
  const putInQueue = (entry: UpNextEntry, where: 'next' | 'later') => {
    const before = upNext;
    const r = queue(upNext, entry, where);
    if (r.list !== before) {
      setUpNext(r.list);
      writeUpNext(localStorage, named, slug, r.list);
    }
    setSaid({ text: translate(r.said, { lesson: entry.title }), undo: r.list !== before ? before : null });
  };
  const undoQueue = (list: UpNextEntry[]) => {
    setUpNext(list);
    writeUpNext(localStorage, named, slug, list);
    setSaid({ text: translate('fx14.queueUndone'), undo: null });
  };
  const openLesson = (entry: UpNextEntry) => {
    const rest = upNext.filter((e) => lessonAddress(e.url) !== lessonAddress(entry.url));
    setUpNext(rest);
    writeUpNext(localStorage, named, slug, rest);
    setFront('lessons');
    setLessonUrl(entry.url);
    void ask('pane_nav', { key: lessonsKey, action: 'go', url: entry.url });
  };
  useMediaReporter({ ready: shellMode && lecture.state === 'ready', title: info?.title ?? '', course: title || slug, playing: !!playerMoment?.playing, lessons, current, play: () => void playShell(), pause: () => player.current?.({ func: 'pauseVideo' }), open: openLesson });
  const queued = upNext.filter((e) => lessonAddress(e.url) !== lessonAddress(current));
  const comingUp = fromCourse(lessons, current, upNext);

  return (
    <div className={brief ? 'lesson-room with-brief' : 'lesson-room'} data-room={slug}>
      <header className="room-head">
        <h1 className="room-title">{title || slug}</h1>
        <CharretteChip slug={slug} />
        <div className="room-tools" role="tablist" aria-label={translate('lr.tools')}>
          {available.map((t) => (
            <button key={t} type="button" role="tab" aria-selected={t === front} className="pane-btn" onClick={() => choose(t)}>
              {translate(`lr.tool.${t}`)}
            </button>
          ))}
        </div>
        {front === 'lessons' && (
          <div className="room-views" role="group" aria-label={translate('lr.views')}>
            {easelViewsOffered(narrow).map((v, i) => (
              <button key={v} type="button" className="pane-btn" aria-pressed={shownView === v} title={`Alt+${i + 1}`} onClick={() => setView(v)}>
                {translate(`lr.view.${v}`)}
              </button>
            ))}
          </div>
        )}
        <div className="v3-btns">
          <button type="button" className="pane-btn" aria-pressed={shownView !== 'watch'} onClick={() => setView(toggledEaselView({ easel: shownView !== 'watch' }, narrow))}>
            {translate('lr.easel')}
          </button>
          <button type="button" className="pane-btn" onClick={() => void freeze(front)}>
            {translate('lr.markup')}
          </button>
          <button type="button" className="pane-btn" onClick={() => void catchMoment()}>
            {translate('dock.catch')}
          </button>
          <RoomMenu groups={menu} onOpen={readProofOnce} />
          <button type="button" className="pane-btn" onClick={() => void leave()}>
            {translate('lr.leave')}
          </button>
          <RoomFileInput ref={fileInput} className="room-file-input" onChosen={(chosen) => void openFile(chosen)} />
        </div>
      </header>
      {fileNote && <FileNote note={fileNote} close={() => setFileNote(null)} />}
      {error && (
        <ErrorLine className="room-error">
          {error}
        </ErrorLine>
      )}
      <div className="room-body">
        <RoomScreens
          screen={screen}
          set={setScreen}
          user={user}
          slug={slug}
          title={title}
          desk={desk}
          tools={available}
          toolName={toolName}
          error={setError}
          ideas={
            <IdeasScreen
              user={user}
              slug={slug}
              state={ideas}
              done={(s, key) => {
                setIdeas(s);
                setActive(key);
                setScreen(null);
              }}
              close={() => setScreen(null)}
              error={setError}
            />
          }
        />
        <div className={`room-work view-${shownView}`}>
        <div className="room-stage" ref={stage} data-testid="room-stage" onPointerDownCapture={() => (lastUsed.current = 'tool')}>
          {deskPicture && !still && !frozen && <img className="room-desk" src={deskPicture} alt={translate('lr.deskAlt', { tool: toolName(front) })} />}
          {still && !frozen && <img className="room-still" src={still} alt="" />}
          {front === 'lessons' && lecture.state === 'soon' && <p className="set-note">{translate('lp.soon')}</p>}
          {front === 'lessons' && shellMode && (
            <LecturePlayer lecture={lecture} lessonOrigin={originOf(lessonUrl)} start={playerMoment?.t ?? resume?.t ?? 0} floating={floating} onMoment={onPlayerMoment} bind={bindPlayer} />
          )}
          {frozen && user && (
            <Suspense fallback={null}>
              <Markup
                user={user}
                room={slug}
                tool={front}
                toolName={toolName(front)}
                picture={frozen.picture}
                source={frozen.url || null}
                teaches={teacher}
                close={unfreeze}
                error={setError}
                sendToEasel={(picture) => {
                  setToEasel(picture);
                  if (shownView === 'watch') setView(toggledEaselView({ easel: shownView !== 'watch' }, narrow));
                }}
                openPage={(url) => /^https?:\/\//.test(url) && void ask('pane_nav', { key: frontKey, action: 'go', url })}
              />
            </Suspense>
          )}
        </div>
        {shownView !== 'watch' && user && (
          <div
            className="room-easel"
            style={shownView === 'side' ? { width: readArrangement(environment, slug).easelWidth } : undefined}
            onPointerDownCapture={() => (lastUsed.current = 'easel')}
            onFocusCapture={() => (lastUsed.current = 'easel')}
          >
            <Easel
              user={user}
              room={easelRoom}
              course={{ slug, title: title || slug }}
              teaches={teacher}
              clip={clipFront}
              toolName={toolName(front)}
              ideas={ideasModel}
              incoming={toEasel ? { picture: toEasel, done: () => setToEasel(null) } : null}
              openLink={(url) => /^https?:\/\//.test(url) && void ask('pane_nav', { key: frontKey, action: 'go', url })}
              close={() => setView('watch')}
              labFirst={labFirst.current}
            />
          </div>
        )}
        </div>
        <div className="room-side">
          {brief && (
            <Suspense fallback={null}>
              <BriefBeside slug={slug} thing={brief} close={() => setBrief(null)} />
            </Suspense>
          )}
          {asking && (
            <AskPanel
              slug={slug}
              site={site}
              toolName={toolName(front)}
              clip={clipFrontPicture}
              lesson={() => infoNow.current}
              onOpenSource={(url) => /^https?:\/\//.test(url) && void ask('pane_nav', { key: lessonsKey, action: 'go', url })}
              onOpenSheet={setAiSheet}
              onClose={() => setAsking(false)}
            />
          )}
          {aiSheet && <AiSheetView sheet={aiSheet} onClose={() => setAiSheet(null)} />}
          {front === 'lessons' && (
            <section className="room-control" aria-label={translate('lr.captions')}>
              <div className="v3-btns">
                {(shellMode ? playerMoment?.playing : moment?.playing) ? (
                  <button type="button" className="pane-btn" onClick={() => void pause()}>
                    {translate('lr.pause')}
                  </button>
                ) : (
                  <button type="button" className="pane-btn" onClick={() => void play()}>
                    {translate('lr.play')}
                  </button>
                )}
                <button type="button" className="pane-btn" onClick={() => seek((moment?.t ?? 0) - 10)}>
                  {translate('lr.back10')}
                </button>
                <button type="button" className="pane-btn" aria-pressed={loop !== null} onClick={() => void toggleLoop()}>
                  {translate(loop ? 'lr.loopOff' : 'lr.loop')}
                </button>
              </div>
              {note && (
                <p className="set-note" role="status">
                  {translate(note)}
                  {note === 'rm.soundOff' && (
                    <button type="button" className="pane-btn" onClick={() => void play()}>
                      {translate('lr.unmute')}
                    </button>
                  )}
                </p>
              )}
              {lecture.state === 'failed' && <p className="set-note">{translate('lp.failed')}</p>}
              {shellMode && (
                <div className="v3-btns">
                  <button
                    type="button"
                    className="pane-btn"
                    aria-pressed={cc}
                    onClick={() => {
                      setCc(!cc);
                      writeKey('kelm-room-cc', cc ? '0' : '1');
                    }}
                  >
                    {translate('lp.cc')}
                  </button>
                  <span role="group" aria-label={translate('lp.speed')}>
                    {SPEEDS.map((r) => (
                      <button
                        key={r}
                        type="button"
                        className="pane-btn"
                        aria-pressed={speed === r}
                        onClick={() => {
                          setSpeed(r);
                          player.current?.({ func: 'setPlaybackRate', args: [r] });
                        }}
                      >
                        {`${r}×`}
                      </button>
                    ))}
                  </span>
                  <button type="button" className="pane-btn" onClick={() => setChosePage(true)}>
                    {translate('lp.backToLesson')}
                  </button>
                </div>
              )}
              {shellMode && cc && playerMoment && (
                <p className="lecture-cc" aria-live="polite">
                  {ccLines[currentLine(ccLines, playerMoment.t)]?.[1] ?? ''}
                </p>
              )}
              {shellMode && lecture.details ? (
                <LectureThread
                  details={lecture.details}
                  lang={Object.keys(lecture.details.captions)[0] ?? ''}
                  position={playerMoment?.t ?? 0}
                  moments={dock.state.list.filter((m) => lessonIdOf(m.place.url) === lessonIdOf(info?.url ?? lessonUrl))}
                  onSeek={seek}
                />
              ) : noPane ? (
                <p className="set-note">{translate('lr.noPane')}</p>
              ) : passages && lines.length === 0 ? (
                <p className="set-note">{translate('lr.noText')}</p>
              ) : (
                <ol className="room-lines" lang={passages?.lang || undefined}>
                  {lines.map(([t, text], i) => (
                    <li key={`${t}-${i}`} aria-current={i === at ? 'true' : undefined}>
                      <button type="button" className="room-line" onClick={() => seek(t)}>
                        {text}
                      </button>
                    </li>
                  ))}
                </ol>
              )}
            </section>
          )}
          <section className="room-upnext" aria-label={translate('lr.upNext')}>
            <h2 className="set-label">{translate('lr.upNext')}</h2>
            {said && (
              <p className="set-note" role="status">
                {said.text}{' '}
                {said.undo && (
                  <button type="button" className="pane-btn" onClick={() => undoQueue(said.undo!)}>
                    {translate('hd.undo')}
                  </button>
                )}
              </p>
            )}
            {queued.length > 0 && <h3 className="set-label">{translate('lr.youAdded')}</h3>}
            <ul>
              {queued.map((e) => (
                <li key={e.url}>
                  <button type="button" className="room-line" onClick={() => openLesson(e)}>
                    {e.title}
                  </button>
                </li>
              ))}
            </ul>
            {comingUp.length > 0 && <h3 className="set-label">{translate('lr.fromCourse')}</h3>}
            <ul>
              {comingUp.map((l) => (
                <li key={l.url}>
                  <button type="button" className="room-line" onClick={() => openLesson(l)}>
                    {l.title}
                  </button>
                  <button type="button" className="pane-btn" onClick={() => putInQueue(l, 'next')}>
                    {translate('lr.playNext')}
                  </button>
                  <button type="button" className="pane-btn" onClick={() => putInQueue(l, 'later')}>
                    {translate('lr.playLater')}
                  </button>
                </li>
              ))}
            </ul>
            <p className="set-note">{translate('lr.neverAuto')}</p>
          </section>
          <Dock dock={dock} />
        </div>
      </div>
    </div>
  );
}
