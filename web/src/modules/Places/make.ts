// What Make reads of the shell and the server: the person's latest takes (pins and Easel saves) and the Library
// packages they pinned.
import type { LibItem } from './courses';
import type { Pin } from '../../frame/pins';

export const LATEST = 5;
export const EASEL_PICTURE = 'sketchbook/easel.jpg';

export type Take =
  | { kind: 'pin'; key: string; course: string; at: number; pin: Pin }
  | { kind: 'easel'; key: string; course: string; at: number; sha: string };

/** A time the server wrote as milliseconds or as a date text; 0 when it is neither. */
export function timeOf(v: unknown): number {
  if (typeof v === 'number' && Number.isFinite(v)) return v;
  if (typeof v === 'string') {
    const t = Date.parse(v);
    return Number.isNaN(t) ? 0 : t;
  }
  return 0;
}

/** The newest version of a course's Easel picture from a `project_versions` answer, or null. */
export function newestEaselSave(course: string, answer: unknown): Take | null {
  const versions = answer && typeof answer === 'object' ? (answer as { versions?: unknown }).versions : null;
  const v = Array.isArray(versions) ? (versions[0] as { sha?: unknown; at?: unknown } | undefined) : undefined;
  if (!v || typeof v.sha !== 'string' || !v.sha) return null;
  return { kind: 'easel', key: `easel-${v.sha}`, course, at: timeOf(v.at), sha: v.sha };
}

/** Pins and Easel saves together, newest first, at most five. */
export function latestTakes(pins: Pin[], saves: (Take | null)[]): Take[] {
  const fromPins: Take[] = pins.map((pin) => ({ kind: 'pin', key: `pin-${pin.id}`, course: pin.course, at: timeOf(pin.at), pin }));
  return [...fromPins, ...saves.filter((s): s is Take => s !== null)].sort((a, b) => b.at - a.at).slice(0, LATEST);
}

/** The Library's packages the person pinned, in pin order. */
export function pinnedPackages(lib: unknown, items: LibItem[]): LibItem[] {
  const pins = lib && typeof lib === 'object' ? (lib as { pins?: unknown }).pins : null;
  const byId = new Map(items.filter((i) => i.kind === 'package').map((i) => [i.id, i]));
  return (Array.isArray(pins) ? pins : []).map((id) => byId.get(String(id))).filter((i): i is LibItem => !!i);
}

/** "3 days ago" and the like in the person's language; an unknown time says nothing. */
export function agoText(at: number, now: number, locale: string): string {
  if (!at) return '';
  const s = Math.round((at - now) / 1000);
  const steps: [Intl.RelativeTimeFormatUnit, number][] = [
    ['second', 60],
    ['minute', 3600],
    ['hour', 86_400],
    ['day', 604_800],
    ['week', 2_629_800],
    ['month', 31_557_600],
  ];
  const fmt = new Intl.RelativeTimeFormat(locale, { numeric: 'auto' });
  let unit = 1;
  for (const [name, limit] of steps) {
    if (Math.abs(s) < limit) return fmt.format(Math.round(s / unit), name);
    unit = limit;
  }
  return fmt.format(Math.round(s / 31_557_600), 'year');
}

/** Make's own tools, in the order the page lists them; the Library packages the person pinned follow them. */
export const MAKE_TOOLS = ['easel', 'sketch', 'design', 'code', 'camera', 'markup', 'compare', 'onion', 'ideas', 'timeline', 'side', 'fieldkit', 'lab', 'kolam-board', 'reader'] as const;
export type MakeTool = (typeof MAKE_TOOLS)[number];

export interface MakeToolsInput {
  /** The learning course the tools work on (the last one), if any. */
  course: string | null;
  user: string | null;
  /** The environment's own tools by id. */
  envTools: ReadonlySet<string>;
  /** The code reader's map of the course's project, once the reader answers and the project is known. */
  readerMap: string | null;
}

// The tools that open in the course room, and those that need the course's Easel sheet, need a course.
const NEEDS_COURSE: ReadonlySet<MakeTool> = new Set(['easel', 'code', 'camera', 'markup', 'compare', 'onion', 'ideas', 'timeline', 'side', 'fieldkit', 'lab', 'reader']);

/** The tools that have a way to open. */
export function makeTools(i: MakeToolsInput): MakeTool[] {
  return MAKE_TOOLS.filter((t) => {
    if (NEEDS_COURSE.has(t) && !i.course) return false;
    switch (t) {
      case 'sketch':
      case 'design':
        return i.envTools.has(t);
      case 'code':
        return i.envTools.has('kelmhub');
      case 'fieldkit':
        return !!i.user;
      case 'reader':
        return !!i.readerMap;
      default:
        return true;
    }
  });
}
