// The lesson room: a course's tools as native panes over the stage, the lesson's timed text beside them, Up next,
// and the dock of caught moments. Native panes draw above the page, so whatever the page draws over the stage
// announces itself ("kelm-overlay") and the room puts a still picture in the pane's place meanwhile.
import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState } from 'react';
import { translate } from '../../i18n/lang';
import { isMac } from '../../platform';
import { useStudio, ErrorLine } from '../../frame/kit3';
import { shellHooks } from '../../frame/shell';
import { lendRoomActions } from '../../frame/palette';
import { errorText } from '../../frame/apiCore';
import { ask, pollLesson, readInfo, resumeInPane } from './control';
import { atTime, isRoomTool, layoutPanes, paneKey, type RoomTool } from './panes';
import { cleanLines, currentLine, farWriteDue, readFar } from './thread';
import { fromCourse, readUpNext, type UpNextEntry } from './upnext';
import { lessonAddress } from '../../frame/siteAddress';
import { shortTitle } from './moments';
import { Dock } from './Dock';
import { LessonControl, UpNext } from './RoomSide';
import { lessonPlayback, roomMenu, upNextOps, useDeskPictures, useLessonText, useNarrow, useOverlays, useRoomIdeas, useRoomKeys, useRoomLinks, MARKUP_DELAY_MS } from './roomHooks';
import { originOf, shellPicture, usePageVisible } from './roomPage';
import { environmentTools, nowRecord, paneSnapshot, roomReducer, roomSetters, roomStart, roomTools, toolAddress } from './roomModel';
import { useRoomMoments } from '../../frame/useRoomMoments';
import type { Snapshot } from '../../frame/roomMoments';
import { LecturePlayer, useLecture } from './Lecture';
import { lessonIdOf, shellMode as isShellMode, type PlayerCommand, type PlayerMoment } from '../../frame/player';
import { readKey, writeKey } from './storage';
import type { Section } from './opening';
import { useMediaReporter } from './media';
import { NARROW_PX, type RoomView } from './views';
import { easelViewsOffered, readArrangement, toggledEaselView, usePaneAvailable, writeArrangement } from '../../frame/desk/arrangement';
import { windowRequests } from '../../frame/panels';
import { MAIN } from '../../frame/sheet';
import { EaselPanel, LecturePanel, useEaselPanel, useLectureFull } from './RoomPanels';
import { FileNote, readChosenRoomFile, RoomMenu, RoomScreens } from './RoomScreens';
import { type Picture } from '../../frame/sheet';
import { InlineBar, RoomBarAnswer, useBarApp, type PagePart } from '../../frame/bar';
import { useRoomBar } from './roomBar';
import { keepSent, sentKey, useSentMoments } from './sentMoments';
import { checkSeek, type Report } from './seekCheck';
import { lazyPart, partView } from '../../frame/parts';
// The Markup screen over a frozen tool
const Markup = lazyPart('Markup');
// The other modules' screens the room shows: the Easel, the Ask panel and its AI sheet, the charrette chip
const Easel = partView('Easel');
const AskPanel = partView('AskPanel');
const AiSheetView = partView('AiSheetView');
const CharretteChip = partView('CharretteChip');
import { IdeasScreen } from './IdeasScreen';
import { renderSheetPicture, sheetRoom } from '../../frame/sheet';
import { flushSaves } from '../../frame/saves';
import { RoomFileInput } from '../../frame/roomFile';
import { dropRoomStart, roomStartFor, type RoomStart } from '../../frame/roomStart';
import { useRoomFilesUser } from './roomUser';
import { askForVersions, useRoomProject, VERSIONS_EVENT } from './roomProject';
import { loadProof } from '../../frame/proof';
import { askedOpening, dropRoomAsk, roomAskFor } from './request';
// The brief beside the work reads with the brief album's readers, loaded only when a session asks for it.
const BriefBeside = lazy(() => import('./BriefBeside'));
import { BriefPanel, useBriefColumn } from './BriefPanel';
import './LessonRoom.css';
import { clipPane } from '../../frame/core/clips';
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

const POLL_MS = 1000;

export function LessonRoom({ slug, title = '', lessons: given = [], sections = [], teacher = false, week = null, next = null, at: openAt, resume: resumeGiven, onLeave }: LessonRoomProps) {
  const [asked] = useState(() => roomStartFor(slug));
  // A student of a course with Diziv av Irarar reaches the evidence pack from the room's menu; whether the course
  // uses it is read when the menu first opens.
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
  const { site, available } = roomTools(tools, paneAvailable);

  const lastKey = `kelm-room-last:${environment}:${named}:${slug}`;
  const opening = useMemo(() => askedOpening(request, { narrow: window.innerWidth < NARROW_PX, tools: available }), []); // eslint-disable-line react-hooks/exhaustive-deps
  // The room's state, kept by its model; the setters are steady for the room's life.
  const [room, dispatch] = useReducer(roomReducer, undefined, () =>
    roomStart({
      slug,
      resumeUrl: resume?.url,
      openAt,
      last: shared || resume || openAt ? null : readKey(lastKey),
      sections,
      lessons,
      teacher,
      week,
      next,
      site,
      opening,
      brief: request?.brief ?? null,
      desk: readArrangement(environment, slug),
      available,
      narrow: window.innerWidth < NARROW_PX,
      cc: readKey('kelm-room-cc') === '1',
      upNext: readUpNext(typeof localStorage === 'undefined' ? null : localStorage, named, slug),
    }),
  );
  const [set] = useState(() => roomSetters(dispatch, room));
  const { proofOn, brief, lessonUrl, front, narrow, view: openedView, ideas, active, screen, fileNote, desk, deskPicture, still, frozen, toEasel, asking, aiSheet, float, error, note, said, moment, info, noPane, passages, loop, upNext, chosePage, playerMoment, cc, speed, floating } = room;
  const { setProofOn, setBrief, setLessonUrl, setFront, setNarrow, setIdeas, setActive, setScreen, setFileNote, setDesk, setDeskPicture, setStill, setFrozen, setToEasel, setAsking, setAiSheet, setFloat, setError, setNote, setSaid, setMoment, setInfo, setNoPane, setPassages, setLoop, setUpNext, setChosePage, setPlayerMoment, setCc, setSpeed, setFloating } = set;
  // The Easel's panel holds the room's view: the room's buttons and keys, the frame's controls and the panel keys
  // all move the panel, and the view follows it.
  const { view, setView, panel: easelPanel } = useEaselPanel(slug, environment, openedView);
  const shownView: RoomView = narrow && view === 'side' ? 'make' : view;
  const lectureFull = useLectureFull(slug);
  // Which of the Easel and the tool the person used last: a catch beside the Easel takes the one in use.
  const lastUsed = useRef<'easel' | 'tool'>('tool');
  const onionAsked = useRef(opening.screen === 'onion');
  const fileInput = useRef<HTMLInputElement>(null);
  const infoNow = useRef(info);
  infoNow.current = info;
  const stage = useRef<HTMLDivElement>(null);
  const heard = useRef(new Set<string>());
  const left = useRef(false);
  const visible = usePageVisible();
  const dock = useRoomMoments(user, slug, title);
  // The keeper's operations stay the same for its life; only its state changes.
  const { catchNow, flushAll } = dock;
  const lessonsKey = paneKey(slug, 'lessons');
  const frontKey = paneKey(slug, front);
  const frontNow = useRef(front);
  frontNow.current = front;
  const lecture = useLecture(slug, lessonIdOf(info?.url ?? lessonUrl));
  const shellMode = isShellMode(lecture.state, chosePage);
  // --- what is drawn over the panes ---
  const takeStill = useCallback(async (key: string): Promise<string | null> => {
    const p = await snapshotPane(key).catch(() => null);
    return typeof p === 'string' ? p : null;
  }, []);
  const overlays = useOverlays({ frontKey, shellMode, takeStill, setStill });
  const covered = frozen !== null || overlays.length > 0;
  const lectureState = useRef(lecture.state);
  lectureState.current = lecture.state;
  const player = useRef<((c: PlayerCommand) => void) | null>(null);
  const bindPlayer = useCallback((send: ((c: PlayerCommand) => void) | null) => void (player.current = send), []);
  const loopRef = useRef<{ a: number; b: number } | null>(null);
  const lastReport = useRef<Report | null>(null);
  const seekCheck = useRef<() => void>(() => {});
  useEffect(() => () => seekCheck.current(), []);
  const onPlayerMoment = useCallback((m: PlayerMoment) => {
    setPlayerMoment(m);
    lastReport.current = { t: m.t, playing: m.playing, at: Date.now() };
    const l = loopRef.current;
    if (l && m.t >= l.b) player.current?.({ func: 'seekTo', args: [l.a, true] });
  }, [setPlayerMoment]);
  const ccLines = lecture.details ? cleanLines(Object.values(lecture.details.captions)[0] ?? []) : [];
  // Captions shown under the player replace the provider's own.
  useEffect(() => {
    if (!cc || lecture.state !== 'ready') return;
    player.current?.({ func: 'setOption', args: ['captions', 'track', {}] });
    player.current?.({ func: 'unloadModule', args: ['captions'] });
    player.current?.({ func: 'unloadModule', args: ['cc'] });
  }, [cc, lecture.state]);
  useEffect(() => {
    const el = stage.current;
    if (!el || typeof IntersectionObserver !== 'function') return;
    const watch = new IntersectionObserver(([e]) => setFloating(e ? !e.isIntersecting : false));
    watch.observe(el);
    return () => watch.disconnect();
  }, [setFloating]);

  const toolUrl = useCallback((tool: RoomTool) => toolAddress(tools, tool), [tools]);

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
  }, [slug, front, covered, shellMode, lessonUrl, toolUrl, float, setError]);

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

  // A room left another way (the sidebar, a link, the history) puts its panes away too: they are drawn above the page,
  // so they would cover the next screen. A layout effect, so that a room that follows it lays its own out after this.
  useLayoutEffect(
    () => () => {
      if (!left.current) void showPanes([]).catch(() => { /* the panes are hidden again by the next view that shows its own */ });
    },
    [],
  );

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
    [slug, setError, setFrozen],
  );

  const unfreeze = useCallback(() => {
    setFrozen(null);
    if (user) void ask('easels_exist', { user, rooms: [slug] });
  }, [user, slug, setFrozen]);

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
    [front, moment, lessonsKey, lessonUrl, environment, slug, setFloat, setFront],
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
    return paneSnapshot(front, picture, readInfo(where), captions, moment);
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
    [freeze, front, setView, shownView, narrow, project, setAsking, setScreen],
  );
  // The versions screen is asked for with an in-page event, which the open room answers.
  useEffect(() => {
    const open = () => setScreen({ kind: 'versions' });
    window.addEventListener(VERSIONS_EVENT, open);
    return () => window.removeEventListener(VERSIONS_EVENT, open);
  }, [setScreen]);

  useRoomKeys({ front, narrow, shownView, setView, catchMoment, leave });
  useNarrow(setNarrow);

  // --- room links from pane pages, and the lesson a course page names ---
  useRoomLinks({ slug, available, narrow, float, lessonUrl, lessonsKey, setView, choose, freeze, setFloat, setFront, setLessonUrl });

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
  }, [polling, lessonsKey, setInfo, setMoment, setNoPane]);

  const address = info ? lessonAddress(info.url) : '';
  useLessonText({ info, lessonsKey, slug, shared, lastKey, setPassages, setLoop });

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
  }, [resume, lecture.state, shellMode, lessonsKey, setPlayerMoment]);

  // What is being watched, for the now card of Home; never kept on a shared computer.
  const nowT = Math.floor((shellMode ? playerMoment?.t : moment?.t) ?? 0);
  const nowD = (shellMode ? playerMoment?.d : moment?.d) ?? null;
  const lessonId = lessonIdOf(info?.url ?? lessonUrl);
  // What was sent from this lesson is kept on this computer for its thread, never on a shared one.
  const sentHere = shared || !lessonId || !named ? null : sentKey(environment, named, slug, lessonId);
  const sentList = useSentMoments(sentHere);
  useEffect(() => {
    if (shared || !named || !info) return;
    writeKey(`kelm-now:${named}`, nowRecord(slug, info, nowT, nowD));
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

  useDeskPictures({ slug, front, frontKey, frontNow, onionAsked, desk, setDesk, setDeskPicture, setScreen });

  const ideasModel = useRoomIdeas({ user, slug, ideas, active, setIdeas, setActive, setError, setScreen });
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
  // Drawn once the room has entered the Easel's panel.
  const easelShown = shownView !== 'watch' && !!user && !!easelPanel;
  useEffect(() => {
    if (easelShown) labFirst.current = false;
  }, [easelShown]);

  // The Easel and the lecture each open the course's Easel in a window of its own, on the idea now shown.
  const ownWindow = (kind: 'easel' | 'lecture') => () =>
    user ? windowRequests.easel(kind, { course: slug, courseTitle: title || slug, user, teaching: teacher, idea: active === MAIN ? null : active }) : null;

  const menu = roomMenu({ toolName, front, frontKey, hasIdeas: ideasModel.list.length > 0, desk, project: !!project, projectAddress: project?.address ?? null, teacher, proofOn, slug, user, title, fileInput, setScreen, setAsking, setFileNote });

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
  // A seek while playing in the page's player is looked at again a little later.
  const afterSeek = (to: number) => {
    seekCheck.current();
    seekCheck.current = checkSeek(to, !!playerMoment?.playing, Date.now, () => lastReport.current, (x) => player.current?.({ func: 'seekTo', args: [x, true] }));
  };
  const { play, pause, seek, toggleLoop } = lessonPlayback({ shellMode, playShell, lessonsKey, heard, address, moment, player, info, lessonUrl, loop, lines, at, afterSeek, setNote, setMoment, setLoop });

  // --- Up next ---
  const current = info?.url ?? lessonUrl;
  const { putInQueue, undoQueue, openLesson } = upNextOps({ upNext, named, slug, lessonsKey, setUpNext, setSaid, setFront, setLessonUrl });
  useMediaReporter({ ready: shellMode && lecture.state === 'ready', title: info?.title ?? '', course: title || slug, playing: !!playerMoment?.playing, lessons, current, play: () => void playShell(), pause: () => player.current?.({ func: 'pauseVideo' }), open: openLesson });
  useRoomBar({
    slug,
    title,
    lesson: front === 'lessons' && info ? info : null,
    t: nowT,
    lines,
    lessons: lessons.length ? lessons : [...(info ? [info] : []), ...upNext],
    seek,
    openAt: (url, t) => openLesson({ url: atTime(url, t), title: '' }),
    catchNow: () => void catchMoment(),
    onSent: (to, name, t) => sentHere && keepSent(sentHere, { id: `${to}-${Date.now()}`, t, at: Date.now(), to, name }),
  });
  const briefColumn = useBriefColumn(slug);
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
          <button type="button" className="pane-btn" data-panel-opener="easel" aria-pressed={shownView !== 'watch'} onClick={() => setView(toggledEaselView({ easel: shownView !== 'watch' }, narrow))}>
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
        <div className={`room-work view-${shownView}${lectureFull ? ' lecture-full' : ''}`}>
        <div className="room-stage" ref={stage} data-testid="room-stage" onPointerDownCapture={() => (lastUsed.current = 'tool')}>
          {deskPicture && !still && !frozen && <img className="room-desk" src={deskPicture} alt={translate('lr.deskAlt', { tool: toolName(front) })} />}
          {still && !frozen && <img className="room-still" src={still} alt="" />}
          {front === 'lessons' && shellMode && (
            <LecturePanel slug={slug} own={ownWindow('lecture')}>
              {lecture.state === 'soon' && <p className="set-note">{translate('lp.soon')}</p>}
              <LecturePlayer lecture={lecture} lessonOrigin={originOf(lessonUrl)} start={playerMoment?.t ?? resume?.t ?? 0} floating={floating} onMoment={onPlayerMoment} bind={bindPlayer} />
            </LecturePanel>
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
          // The Easel answers Escape itself (not while something on its canvas is chosen), so the panel keys leave it.
          <div
            className="room-easel"
            data-own-esc
            style={shownView === 'side' && easelPanel ? { width: easelPanel.width } : undefined}
            onPointerDownCapture={() => (lastUsed.current = 'easel')}
            onFocusCapture={() => (lastUsed.current = 'easel')}
          >
            <EaselPanel slug={slug} view={view} setView={setView} narrow={narrow} own={ownWindow('easel')}>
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
                framed
                labFirst={labFirst.current}
              />
            </EaselPanel>
          </div>
        )}
        </div>
        <div className="room-side" style={briefColumn ? { width: briefColumn } : undefined}>
          <RoomBarAnswer playing={!!(shellMode ? playerMoment?.playing : moment?.playing)} />
          {brief && (
            <BriefPanel slug={slug} close={() => setBrief(null)}>
              <Suspense fallback={null}>
                <BriefBeside slug={slug} thing={brief} close={() => setBrief(null)} framed />
              </Suspense>
            </BriefPanel>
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
            <LessonControl
              shellMode={shellMode}
              moment={moment}
              playerMoment={playerMoment}
              play={play}
              pause={pause}
              seek={seek}
              loop={loop}
              toggleLoop={toggleLoop}
              note={note}
              lecture={lecture}
              cc={cc}
              setCc={setCc}
              speed={speed}
              setSpeed={setSpeed}
              player={player}
              setChosePage={setChosePage}
              ccLines={ccLines}
              dock={dock}
              info={info}
              lessonUrl={lessonUrl}
              noPane={noPane}
              passages={passages}
              lines={lines}
              at={at}
              sent={sentList}
            />
          )}
          <UpNext said={said} undoQueue={undoQueue} queued={queued} comingUp={comingUp} openLesson={openLesson} putInQueue={putInQueue} />
          <Dock dock={dock} />
        </div>
      </div>
      <InlineBar where="room" />
    </div>
  );
}
