// Where the room's panes go: the front tool over the stage, a floating lesson in the stage's corner, nothing while
// something is drawn over them.

export const ROOM_TOOLS = ['lessons', 'kelmhub', 'design', 'sketch', 'ai'] as const;
export type RoomTool = (typeof ROOM_TOOLS)[number];

export const isRoomTool = (v: unknown): v is RoomTool => typeof v === 'string' && (ROOM_TOOLS as readonly string[]).includes(v);

export const paneKey = (slug: string, tool: RoomTool | 'float') => `${slug}-${tool}`;

export interface PaneSpec {
  key: string;
  url: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface LayoutInput {
  slug: string;
  front: RoomTool;
  /** The stage element's rectangle in the page, or null when it is not drawn. */
  stage: Rect | null;
  /** The markup freeze, an overlay or a full-room dialog is active. */
  covered: boolean;
  shellMode: boolean;
  lessonUrl: string;
  toolUrl: (tool: RoomTool) => string;
  /** A lesson floats while another tool is in front. */
  float: { url: string; t: number } | null;
}

export const FLOAT_WIDTH = 384;
export const FLOAT_HEIGHT = 300;
const FLOAT_MARGIN = 16;

export function withQuery(url: string, pairs: Record<string, string>): string {
  try {
    const u = new URL(url);
    for (const [k, v] of Object.entries(pairs)) u.searchParams.set(k, v);
    return u.href;
  } catch {
    return url;
  }
}

export function layoutPanes(i: LayoutInput): PaneSpec[] {
  if (i.covered || !i.stage) return [];
  const s = i.stage;
  const panes: PaneSpec[] = [];
  if (s.width > 2 && s.height > 2 && !(i.front === 'lessons' && i.shellMode)) {
    const url = i.front === 'lessons' ? i.lessonUrl : i.toolUrl(i.front);
    panes.push({ key: paneKey(i.slug, i.front), url, x: Math.round(s.x), y: Math.round(s.y), width: Math.round(s.width), height: Math.round(s.height) });
  }
  if (i.float && i.front !== 'lessons') {
    panes.push({
      key: paneKey(i.slug, 'float'),
      url: withQuery(i.float.url, { 'kelm-float': '1', t: String(Math.floor(i.float.t)) }),
      x: Math.round(s.x + s.width - FLOAT_MARGIN - FLOAT_WIDTH),
      y: Math.round(s.y + s.height - FLOAT_MARGIN - FLOAT_HEIGHT),
      width: FLOAT_WIDTH,
      height: FLOAT_HEIGHT,
    });
  }
  return panes;
}

/** A lesson address carrying a position: "#kelm-t=<whole seconds>". */
export function atTime(url: string, t: number): string {
  return `${url.replace(/#.*$/, '')}#kelm-t=${Math.max(0, Math.floor(t))}`;
}

export type RoomLink =
  | { do: 'open'; tool: RoomTool | 'easel'; prompt: string | null }
  | { do: 'lesson'; t: number }
  | { do: 'float-close' }
  | { do: 'markup'; tool: RoomTool | null; intent: 'pin' | 'look'; from: string | null };

/** A "studio-link" from a pane page: the host (or, without one, the path) says what the room does. */
export function readRoomLink(address: unknown): RoomLink | null {
  if (typeof address !== 'string') return null;
  let u: URL;
  try {
    u = new URL(address);
  } catch {
    return null;
  }
  const what = u.host || u.pathname.replace(/^\/+/, '').split('/')[0] || '';
  const q = u.searchParams;
  switch (what) {
    case 'open': {
      const tool = q.get('tool');
      if (tool !== 'easel' && !isRoomTool(tool)) return null;
      const prompt = q.get('prompt');
      return { do: 'open', tool, prompt: prompt === null ? null : [...prompt].slice(0, 600).join('') };
    }
    case 'lesson': {
      const t = Number(q.get('t'));
      return { do: 'lesson', t: Number.isFinite(t) && t > 0 ? Math.floor(t) : 0 };
    }
    case 'float-close':
      return { do: 'float-close' };
    case 'markup': {
      const tool = q.get('tool');
      const from = q.get('from');
      let safeFrom: string | null = null;
      try {
        if (from && /^https?:$/.test(new URL(from).protocol)) safeFrom = from;
      } catch {
        // an unreadable source is left out
      }
      return { do: 'markup', tool: isRoomTool(tool) ? tool : null, intent: q.get('then') === 'pin' ? 'pin' : 'look', from: safeFrom };
    }
  }
  return null;
}

/** The default loop: the current caption line to the next one; without one, 10 s before the moment for 30 s. */
export function defaultLoop(lines: [number, string][], at: number, t: number, d: number | null): { a: number; b: number } {
  const line = lines[at];
  if (line) {
    const next = lines[at + 1];
    const b = next ? next[0] : d !== null ? d : line[0] + 30;
    return { a: line[0], b };
  }
  const a = Math.max(0, t - 10);
  const b = d !== null ? Math.min(d, a + 30) : a + 30;
  return { a, b };
}

export { lowSpecOn } from '../../frame/slowComputer';

/** The title of a pane page as the room shows it: cut before the first " – ", " | " or " - ". */
export { shortTitle } from './moments';
