// What the lesson room reads and keeps on its own while it is open: the lesson's timed text (and the lesson announced
// to lists of lessons), the desk pictures of the room's tools, the room's ideas as the Easel is handed them; and its
// plain operations: Up next's changes, playing the lesson in front, the room menu; the overlays over its stage, its
// keys and the window's width.
import { useEffect, useRef, useState, type RefObject } from 'react';
import { isMac, listen } from '../../platform';
import { translate } from '../../i18n/lang';
import { errorText } from '../../frame/apiCore';
import { go } from '../../frame/nav';
import type { PlayerCommand } from '../../frame/player';
import { applyLowSpec } from '../../frame/slowComputer';
import { branchIdea, ideaRow, loadIdeas, MAIN, type IdeasState } from '../../frame/sheet';
import type { IdeasModel } from '../../frame/sheet/handles';
import { ask, loopLesson, playLesson, seekLesson } from './control';
import { ideasDeps } from './IdeasScreen';
import { readKeptPictures, roomPaneKeys, stagePicture } from './keptPictures';
import { atTime, defaultLoop, paneKey, readRoomLink, type RoomTool } from './panes';
import { linkStep, overlaysAfter, roomKeyAction, type RoomSetters, type RoomState } from './roomModel';
import { easelViewsOffered, toggledEaselView, type Pane } from '../../frame/desk/arrangement';
import { isCatchKey, takesTyping } from './moments';
import { isEaselKey, NARROW_PX, viewForKey, type RoomView } from './views';
import { latestDesk, readDeskMoments, saveRoom } from './RoomScreens';
import { askForVersions } from './roomProject';
import { writeKey } from './storage';
import { cleanLines, type Line } from './thread';
import { queue, writeUpNext, type UpNextEntry } from './upnext';
import { lessonAddress } from '../../frame/siteAddress';

const PASSAGES_RETRY_MS = 2500;

interface LessonTextArgs extends Pick<RoomSetters, 'setPassages' | 'setLoop'> {
  info: RoomState['info'];
  lessonsKey: string;
  slug: string;
  shared: boolean;
  lastKey: string;
}

/** The timed text of the lesson in front, read again for each new lesson, which is also remembered and announced. */
export function useLessonText({ info, lessonsKey, slug, shared, lastKey, setPassages, setLoop }: LessonTextArgs): void {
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
}

interface DeskArgs extends Pick<RoomSetters, 'setDesk' | 'setDeskPicture' | 'setScreen'> {
  slug: string;
  front: RoomTool;
  frontKey: string;
  frontNow: RefObject<RoomTool>;
  onionAsked: RefObject<boolean>;
  desk: RoomState['desk'];
}

/** The room's desk pictures, and the front tool's last one while its pane is not yet drawn. */
export function useDeskPictures({ slug, front, frontKey, frontNow, onionAsked, desk, setDesk, setDeskPicture, setScreen }: DeskArgs): void {
  // The panes' last pictures, as kept when they were put away; null until the core has answered.
  const [kept, setKept] = useState<{ slug: string; pictures: Record<string, string> } | null>(null);
  useEffect(() => {
    applyLowSpec();
    let alive = true;
    const keys = roomPaneKeys(slug);
    void ask('load_snapshots', { keys }).then((v) => alive && setKept({ slug, pictures: readKeptPictures(v, keys) }));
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
  }, [slug, setDesk, setScreen, frontNow, onionAsked]);

  // The front pane's last picture stands on the stage until the pane is drawn over it: the one kept when it was put
  // away, else its latest dated desk picture.
  const keptHere = kept && kept.slug === slug ? kept.pictures : null;
  const shown = keptHere ? stagePicture(keptHere, frontKey) : null;
  const keptPicture = shown && 'picture' in shown ? shown.picture : null;
  const deskShown = shown && !keptPicture ? latestDesk(desk, [front, frontKey]) : null;
  useEffect(() => {
    setDeskPicture(keptPicture);
    if (!deskShown) return;
    let alive = true;
    void ask('desk_moment', { room: slug, tool: deskShown.tool, at: deskShown.at }).then((p) => alive && typeof p === 'string' && setDeskPicture(p));
    return () => {
      alive = false;
    };
  }, [slug, keptPicture, deskShown?.tool, deskShown?.at]); // eslint-disable-line react-hooks/exhaustive-deps

}

interface IdeasArgs extends Pick<RoomSetters, 'setIdeas' | 'setActive' | 'setError' | 'setScreen'> {
  user: string;
  slug: string;
  ideas: IdeasState;
  active: string;
}

/** The room's ideas, read when it opens, as the Easel is handed them. */
export function useRoomIdeas({ user, slug, ideas, active, setIdeas, setActive, setError, setScreen }: IdeasArgs): IdeasModel {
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
  }, [user, slug, setActive, setIdeas]);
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
  return ideasModel;
}

interface UpNextArgs extends Pick<RoomSetters, 'setUpNext' | 'setSaid' | 'setFront' | 'setLessonUrl'> {
  upNext: RoomState['upNext'];
  named: string;
  slug: string;
  lessonsKey: string;
}

/** Up next's changes, each kept on this computer: a lesson put in the queue (with its undo), the queue as it was, a
 * lesson opened from it. */
export function upNextOps({ upNext, named, slug, lessonsKey, setUpNext, setSaid, setFront, setLessonUrl }: UpNextArgs) {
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
  return { putInQueue, undoQueue, openLesson };
}

interface PlaybackArgs extends Pick<RoomSetters, 'setNote' | 'setMoment' | 'setLoop'> {
  shellMode: boolean;
  playShell(): Promise<void>;
  lessonsKey: string;
  heard: RefObject<Set<string>>;
  address: string;
  moment: RoomState['moment'];
  player: RefObject<((c: PlayerCommand) => void) | null>;
  info: RoomState['info'];
  lessonUrl: string;
  loop: RoomState['loop'];
  lines: Line[];
  at: number;
  /** Told of a seek in the page's player, to look again that it went on playing. */
  afterSeek?(to: number): void;
}

/** Playing, pausing, seeking and looping the lesson in front: in the page's player, or in the lessons pane. */
export function lessonPlayback({ shellMode, playShell, lessonsKey, heard, address, moment, player, info, lessonUrl, loop, lines, at, afterSeek, setNote, setMoment, setLoop }: PlaybackArgs) {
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
  const seekShell = (t: number) => {
    const to = Math.max(0, Math.floor(t));
    player.current?.({ func: 'seekTo', args: [to, true] });
    afterSeek?.(to);
  };
  const seek = (t: number) => (shellMode ? seekShell(t) : void seekLesson(lessonsKey, t, info?.url ?? lessonUrl, atTime));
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
  return { play, pause, seek, toggleLoop };
}

interface MenuArgs extends Pick<RoomSetters, 'setScreen' | 'setAsking' | 'setFileNote'> {
  toolName(tool: string): string;
  front: RoomTool;
  frontKey: string;
  hasIdeas: boolean;
  desk: RoomState['desk'];
  project: boolean;
  projectAddress: string | null;
  teacher: boolean;
  proofOn: boolean;
  slug: string;
  user: string;
  title: string;
  fileInput: RefObject<HTMLInputElement | null>;
}

/** The room menu's groups: reload the front tool; the course's screens; saving the room and opening a room file. */
export function roomMenu({ toolName, front, frontKey, hasIdeas, desk, project, projectAddress, teacher, proofOn, slug, user, title, fileInput, setScreen, setAsking, setFileNote }: MenuArgs) {
  return [
    { items: [{ label: translate('lr.reload', { tool: toolName(front) }), run: () => void ask('pane_nav', { key: frontKey, action: 'reload' }) }] },
    {
      label: translate('lr.groupCourse'),
      items: [
        ...(hasIdeas ? [{ label: translate('easel.sideBySide'), run: () => setScreen({ kind: 'ideas' }) }] : []),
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
        { label: translate('rf.saveRoom'), run: () => void saveRoom({ user, room: slug, title, project: projectAddress }).then(setFileNote) },
        { label: translate('rf.open'), run: () => fileInput.current?.click() },
      ],
    },
  ];
}

/**
 * The overlays the page draws over the stage ("kelm-overlay"): while one is open the front pane's place shows a
 * still picture of it, taken when the first opens and dropped when the last closes.
 */
export function useOverlays({ frontKey, shellMode, takeStill, setStill }: { frontKey: string; shellMode: boolean; takeStill: (key: string) => Promise<string | null>; setStill: RoomSetters['setStill'] }): string[] {
  const [overlays, setOverlays] = useState<string[]>([]);
  const overlaysOpen = useRef(0);
  overlaysOpen.current = overlays.length;
  useEffect(() => {
    const on = (e: Event) => {
      const d = (e as CustomEvent<{ src?: unknown; open?: unknown }>).detail;
      if (!d || typeof d.src !== 'string') return;
      const src = d.src;
      setOverlays((all) => {
        const next = overlaysAfter(all, src, d.open === true);
        // A picture that arrives after the last overlay closed would hide the pane's place for good.
        if (next.first && !shellMode) void takeStill(frontKey).then((p) => overlaysOpen.current > 0 && setStill((s) => (s === null ? p : s)));
        return next.all;
      });
    };
    window.addEventListener('kelm-overlay', on);
    return () => window.removeEventListener('kelm-overlay', on);
  }, [frontKey, takeStill, shellMode, setStill]);
  useEffect(() => {
    if (overlays.length === 0) setStill(null);
  }, [overlays.length, setStill]);
  return overlays;
}

interface RoomKeysArgs {
  front: RoomTool;
  narrow: boolean;
  shownView: RoomView;
  setView: (v: RoomView) => void;
  catchMoment: () => Promise<void>;
  leave: () => Promise<void>;
}

/** The room's keys: Alt+1..3 the views, the Easel key, catching a moment, and Escape or Alt+Up to leave. */
export function useRoomKeys({ front, narrow, shownView, setView, catchMoment, leave }: RoomKeysArgs): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const k = { view: viewForKey(e), easelKey: isEaselKey(e, isMac), catchKey: isCatchKey(e, isMac), leaveKey: e.key === 'Escape' || (e.altKey && e.key === 'ArrowUp'), typing: takesTyping(document.activeElement) };
      const action = roomKeyAction(k, front, easelViewsOffered(narrow));
      if (!action) return;
      if (action.kind !== 'leave') e.preventDefault();
      if (action.kind === 'view') setView(action.view);
      else if (action.kind === 'easel') setView(toggledEaselView({ easel: shownView !== 'watch' }, narrow));
      else if (action.kind === 'catch') void catchMoment();
      else void leave();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [catchMoment, leave, front, narrow, shownView, setView]);
}

/** Whether the window is narrow, followed as it is resized. */
export function useNarrow(setNarrow: RoomSetters['setNarrow']): void {
  useEffect(() => {
    const resized = () => setNarrow(window.innerWidth < NARROW_PX);
    window.addEventListener('resize', resized);
    return () => window.removeEventListener('resize', resized);
  }, [setNarrow]);
}

/** How long a tool's pane is given to draw before it is frozen for markup. */
export const MARKUP_DELAY_MS = 2500;

interface RoomLinksArgs extends Pick<RoomSetters, 'setFloat' | 'setFront' | 'setLessonUrl'> {
  slug: string;
  available: readonly RoomTool[];
  narrow: boolean;
  float: RoomState['float'];
  lessonUrl: string;
  lessonsKey: string;
  setView: (v: RoomView) => void;
  choose: (tool: RoomTool) => void;
  freeze: (tool: RoomTool) => Promise<void>;
}

/** Room links from pane pages ("studio-link"), and a course page's "Watch the lecture" naming the lesson to go to. */
export function useRoomLinks({ slug, available, narrow, float, lessonUrl, lessonsKey, setView, choose, freeze, setFloat, setFront, setLessonUrl }: RoomLinksArgs): void {
  useEffect(() => {
    const off = listen('studio-link', (e) => {
      const link = readRoomLink(e.payload);
      if (!link) return;
      const step = linkStep(link, (p: Pane) => (available as readonly string[]).includes(p), narrow);
      switch (step.kind) {
        case 'show':
          if (step.view) setView(step.view);
          else if (step.tool) choose(step.tool);
          if (step.tool && step.markup) {
            const tool = step.tool;
            setTimeout(() => void freeze(tool), MARKUP_DELAY_MS);
          }
          if (step.prompt) window.dispatchEvent(new CustomEvent('kelm-ask', { detail: { prompt: step.prompt } }));
          return;
        case 'lesson':
          setFloat(null);
          setFront('lessons');
          setLessonUrl(atTime(float?.url ?? lessonUrl, step.t));
          return;
        case 'floatClose':
          void ask('lesson_pause', { key: paneKey(slug, 'float') });
          setFloat(null);
          return;
      }
    });
    return () => void off.then((f) => f(), () => { /* a listener that never started has nothing to stop */ });
  }, [available, choose, float, lessonUrl, slug, freeze, setView, narrow, setFloat, setFront, setLessonUrl]);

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
  }, [lessonsKey, setFront, setLessonUrl]);
}
