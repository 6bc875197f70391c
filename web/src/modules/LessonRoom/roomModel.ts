// The lesson room's state as plain data: what the room shows and holds, where it starts, the course tools it offers,
// and the records it hands on (a caught moment's place, the now card's lesson). The screen (LessonRoom.tsx) keeps the
// panes, the player and the events; each change of this state goes through `roomReducer`.
import type { Dispatch, SetStateAction } from 'react';
import type { AiSheet } from '../../frame/aiSheet';
import type { PlayerMoment } from '../../frame/player';
import type { RoomAsk } from '../../frame/room';
import type { Snapshot } from '../../frame/roomMoments';
import { MAIN, type IdeasState, type Picture } from '../../frame/sheet';
import type { LessonMoment, PlayNote } from './control';
import { shortTitle } from './moments';
import { openingLesson, type Section } from './opening';
import { isRoomTool, ROOM_TOOLS, type RoomLink, type RoomTool } from './panes';
import type { AskedOpening } from './request';
import type { DeskMoment, RoomScreen } from './RoomScreens';
import { cleanLines, type Line } from './thread';
import type { UpNextEntry } from './upnext';
import type { RoomView } from './views';
import { easelView, firstPane, linkSurface, type Arrangement, type Pane } from '../../frame/desk/arrangement';

export interface RoomState {
  /** Whether the course uses the evidence pack for this student (read when the menu first opens). */
  proofOn: boolean;
  brief: NonNullable<RoomAsk['brief']> | null;
  lessonUrl: string;
  front: RoomTool;
  narrow: boolean;
  /** The view chosen; a narrow window shows the side view as the Easel alone (`shownView`). */
  view: RoomView;
  ideas: IdeasState;
  active: string;
  screen: RoomScreen;
  fileNote: { ok: boolean; text: string } | null;
  desk: DeskMoment[];
  deskPicture: string | null;
  still: string | null;
  frozen: { picture: string; url: string } | null;
  toEasel: Picture | null;
  asking: boolean;
  aiSheet: AiSheet | null;
  float: { url: string; t: number } | null;
  error: string;
  note: PlayNote | 'lr.noLoop' | '';
  said: { text: string; undo: UpNextEntry[] | null } | null;
  moment: LessonMoment | null;
  info: { title: string; url: string } | null;
  noPane: boolean;
  passages: { lang: string; lines: Line[] } | null;
  loop: { a: number; b: number } | null;
  upNext: UpNextEntry[];
  chosePage: boolean;
  playerMoment: PlayerMoment | null;
  cc: boolean;
  speed: number;
  floating: boolean;
}

/** One change: a member set to a value, or to what an updater makes of its current value. */
export type RoomAction = { [K in keyof RoomState]: { key: K; to: SetStateAction<RoomState[K]> } }[keyof RoomState];

/** The room's state after a change; the same object when the member keeps its value, so nothing draws again. */
export function roomReducer(s: RoomState, a: RoomAction): RoomState {
  const before = s[a.key];
  const next = typeof a.to === 'function' ? (a.to as (v: typeof before) => typeof before)(before) : a.to;
  return Object.is(next, before) ? s : { ...s, [a.key]: next };
}

export type RoomSetters = { [K in keyof RoomState as `set${Capitalize<K & string>}`]: Dispatch<SetStateAction<RoomState[K]>> };

/** A setter per member, each as steady as the dispatch it is made from. */
export function roomSetters(dispatch: Dispatch<RoomAction>, s: RoomState): RoomSetters {
  const setters: Record<string, unknown> = {};
  for (const key of Object.keys(s) as (keyof RoomState)[]) {
    setters[`set${key[0]!.toUpperCase()}${key.slice(1)}`] = (to: SetStateAction<RoomState[typeof key]>) => dispatch({ key, to } as RoomAction);
  }
  return setters as RoomSetters;
}

export interface RoomStartInput {
  slug: string;
  /** A lesson to resume, or one the opener named; else the lesson the course and this computer suggest. */
  resumeUrl?: string;
  openAt?: string;
  /** The lesson last watched here (none on a shared computer). */
  last: string | null;
  sections: Section[];
  lessons: UpNextEntry[];
  teacher: boolean;
  week: number | null;
  next: string | null;
  /** The lessons tool's address, without a trailing slash. */
  site: string;
  opening: AskedOpening;
  brief: RoomState['brief'];
  /** The room's arrangement kept on this computer. */
  desk: Arrangement;
  /** The tools the room offers now. */
  available: readonly RoomTool[];
  narrow: boolean;
  cc: boolean;
  upNext: UpNextEntry[];
}

/** The room as it opens. */
export function roomStart(i: RoomStartInput): RoomState {
  const lessonUrl =
    i.resumeUrl ??
    (i.openAt ||
    openingLesson({
      last: i.last,
      sections: i.sections.length ? i.sections : [{ title: '', lessons: i.lessons }],
      teacher: i.teacher,
      week: i.week,
      next: i.next,
      coursePage: i.site ? `${i.site}/course/${i.slug}/` : '',
    }));
  const first = firstPane(i.desk.last);
  return {
    proofOn: false,
    brief: i.brief,
    lessonUrl,
    front: i.opening.front ?? (i.available.includes(first) ? first : 'lessons'),
    narrow: i.narrow,
    view: i.opening.view ?? easelView(i.desk, i.narrow),
    ideas: { ideas: [] },
    active: MAIN,
    screen: i.opening.screen === 'ideas' || i.opening.screen === 'reel' ? { kind: i.opening.screen } : null,
    fileNote: null,
    desk: [],
    deskPicture: null,
    still: null,
    frozen: null,
    toEasel: null,
    asking: false,
    aiSheet: null,
    float: null,
    error: '',
    note: '',
    said: null,
    moment: null,
    info: null,
    noPane: false,
    passages: null,
    loop: null,
    upNext: i.upNext,
    chosePage: false,
    playerMoment: null,
    cc: i.cc,
    speed: 1,
    floating: false,
  };
}

// --- the course's tools in the room ---

export interface ToolInfo {
  id: string;
  start?: string;
  home?: string;
}

/** The tools of the studio's current environment. */
export function environmentTools(state: Record<string, unknown> | null): ToolInfo[] {
  const envs = Array.isArray(state?.environments) ? (state.environments as Record<string, unknown>[]) : [];
  const env = envs.find((e) => e && e.id === state?.environment);
  return Array.isArray(env?.tools) ? (env.tools as ToolInfo[]) : [];
}

/** The lessons tool's address, and the room's tools in their order: those the person may have (lessons always),
 * of them the others only where the environment has them. */
export function roomTools(tools: readonly ToolInfo[], paneAvailable: (pane: Pane) => boolean): { site: string; available: RoomTool[] } {
  const lessonsTool = tools.find((t) => t.id === 'lessons');
  const site = (lessonsTool?.home ?? lessonsTool?.start ?? '').replace(/\/+$/, '');
  const available = ROOM_TOOLS.filter((t) => paneAvailable(t) && (t === 'lessons' || tools.some((x) => x.id === t)));
  return { site, available };
}

/** Where a tool's pane opens: Kelmhub at its start, the others at their start or else their home. */
export function toolAddress(tools: readonly ToolInfo[], tool: RoomTool): string {
  const t = tools.find((x) => x.id === tool);
  if (tool === 'kelmhub') return `${t?.start ?? ''}`;
  return t?.start ?? t?.home ?? '';
}

// --- what the room hands on ---

/** A moment caught from the front pane: its picture, the pane's place (the time of the lesson in it) and captions. */
export function paneSnapshot(front: RoomTool, picture: unknown, where: { title: string; url: string } | null, captions: unknown, moment: LessonMoment | null): Snapshot {
  const c = (captions && typeof captions === 'object' ? captions : {}) as { t?: unknown; lang?: unknown; lines?: unknown };
  const t = typeof c.t === 'number' ? Math.floor(c.t) : front === 'lessons' && moment ? Math.floor(moment.t) : null;
  return {
    picture: typeof picture === 'string' ? picture : undefined,
    origin: front === 'lessons' ? 'lesson' : 'tool',
    place: { tool: front, title: shortTitle(where?.title ?? ''), url: (where?.url ?? '').replace(/#.*$/, ''), t },
    captions: cleanLines(c.lines),
    captionsLang: typeof c.lang === 'string' ? c.lang : '',
  };
}

/** What Home's now card keeps of the room: the course being watched and, for a web lesson, where in it. */
export function nowRecord(slug: string, info: { title: string; url: string }, t: number, d: number | null): string {
  const url = info.url.replace(/#.*$/, '');
  const lesson = /^https?:\/\//.test(url) ? { slug, title: [...info.title].slice(0, 200).join(''), url: url.slice(0, 600), t, d } : undefined;
  return JSON.stringify({ watch: { slug, tool: 'lessons' }, slot: 'watch', ...(lesson ? { lesson } : {}) });
}

/** What a key does in the room: a view chosen, the Easel shown or put away, a moment caught, or the room left. */
export type RoomKeyAction = { kind: 'view'; view: RoomView } | { kind: 'easel' } | { kind: 'catch' } | { kind: 'leave' } | null;

export interface RoomKey {
  /** The view an Alt+digit names, if it is one. */
  view: RoomView | null;
  easelKey: boolean;
  catchKey: boolean;
  /** Escape, or Alt+Up. */
  leaveKey: boolean;
  /** The focus is in a field that takes typing. */
  typing: boolean;
}

/** A key's action: views only while the lesson is in front and only those offered; catching and leaving never while typing. */
export function roomKeyAction(k: RoomKey, front: RoomTool, offered: readonly RoomView[]): RoomKeyAction {
  if (k.view && front === 'lessons' && offered.includes(k.view)) return { kind: 'view', view: k.view };
  if (k.easelKey) return { kind: 'easel' };
  if (k.catchKey && !k.typing) return { kind: 'catch' };
  if (k.leaveKey && !k.typing) return { kind: 'leave' };
  return null;
}

/**
 * The overlays drawn over the stage after one announces itself open or closed: the same list when nothing changed.
 * `first` says the first one opened, when the pane's still picture is to be taken.
 */
export function overlaysAfter(all: string[], src: string, open: boolean): { all: string[]; first: boolean } {
  const isOpen = all.includes(src);
  if (open && !isOpen) return { all: [...all, src], first: all.length === 0 };
  if (!open && isOpen) return { all: all.filter((x) => x !== src), first: false };
  return { all, first: false };
}

/**
 * What a room link from a pane page does: a room tool brought to the front (and frozen for markup), the Easel shown
 * beside the lesson (alone on a narrow window), a question for the Ask panel, the lesson at a time, or the floating
 * lesson closed.
 */
export type LinkStep =
  | { kind: 'show'; view: RoomView | null; tool: RoomTool | null; markup: boolean; prompt: string | null }
  | { kind: 'lesson'; t: number }
  | { kind: 'floatClose' };

export function linkStep(link: RoomLink, has: (pane: Pane) => boolean, narrow: boolean): LinkStep {
  const beside: RoomView = narrow ? 'make' : 'side';
  switch (link.do) {
    case 'open': {
      const surface = linkSurface('open', link.tool, has);
      const tool = surface !== 'easel' && isRoomTool(surface) ? surface : null;
      return { kind: 'show', view: surface === 'easel' ? beside : null, tool, markup: false, prompt: surface === 'ai' && link.prompt ? link.prompt : null };
    }
    case 'markup': {
      const surface = linkSurface('markup', link.tool, has);
      return isRoomTool(surface) ? { kind: 'show', view: null, tool: surface, markup: true, prompt: null } : { kind: 'show', view: beside, tool: null, markup: false, prompt: null };
    }
    case 'lesson':
      return { kind: 'lesson', t: link.t };
    case 'float-close':
      return { kind: 'floatClose' };
  }
}
