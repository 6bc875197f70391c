// The person's pin-ups as the Live page groups them around the one in focus.
import { translate } from '../../i18n/lang';

export interface Pin {
  owner: string;
  course: string;
  id: string;
  title: string;
  at: string;
  brief: { id: string; title: string } | null;
  marks: number;
  talkAt: string;
  wall: boolean;
  wallHidden: boolean;
  held: boolean;
}

export const GROUP_MAX = 8;

/** The pins of "/v1/pins" that are still pinned, newest first. */
export function readPins(reply: unknown): Pin[] {
  const mine = reply && typeof reply === 'object' ? (reply as { mine?: unknown }).mine : null;
  return (Array.isArray(mine) ? mine : [])
    .map((v) => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {}))
    .filter((p) => typeof p.owner === 'string' && typeof p.course === 'string' && (typeof p.id === 'string' || typeof p.id === 'number') && !p.unpinned)
    .map((p) => {
      const b = p.brief && typeof p.brief === 'object' ? (p.brief as { id?: unknown; title?: unknown }) : null;
      return {
        owner: p.owner as string,
        course: p.course as string,
        id: String(p.id),
        title: typeof p.title === 'string' ? p.title : '',
        at: typeof p.at === 'string' ? p.at : '',
        brief: b && b.id !== undefined ? { id: String(b.id), title: typeof b.title === 'string' ? b.title : '' } : null,
        marks: typeof p.marks === 'number' ? p.marks : 0,
        talkAt: typeof p.talkAt === 'string' ? p.talkAt : '',
        wall: p.wall === true,
        wallHidden: p.wallHidden === true,
        held: p.held === true,
      };
    })
    .sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));
}

export interface PinGroup {
  title: string;
  brief: boolean;
  pins: Pin[];
}

/**
 * With a pin of a brief in focus (the course in view first, else the first pin with a brief): the pins of that
 * brief, of its course's other briefs and of other courses, at most eight each; without one, the first eight.
 */
export function focusGroups(pins: Pin[], courseInView?: string): PinGroup[] {
  const ordered = courseInView ? [...pins.filter((p) => p.course === courseInView), ...pins.filter((p) => p.course !== courseInView)] : pins;
  const focus = ordered.find((p) => p.brief);
  if (!focus) return [{ title: translate('lv.pinups'), brief: false, pins: ordered.slice(0, GROUP_MAX) }];
  const same = ordered.filter((p) => p.course === focus.course && p.brief?.id === focus.brief!.id);
  const other = ordered.filter((p) => p.course === focus.course && p.brief?.id !== focus.brief!.id);
  const elsewhere = ordered.filter((p) => p.course !== focus.course);
  return [
    { title: translate('lv.pinupOf', { brief: focus.brief!.title }), brief: true, pins: same.slice(0, GROUP_MAX) },
    { title: translate('lv.otherPins'), brief: false, pins: other.slice(0, GROUP_MAX) },
    { title: translate('lv.otherCourses'), brief: false, pins: elsewhere.slice(0, GROUP_MAX) },
  ].filter((g) => g.pins.length > 0);
}
