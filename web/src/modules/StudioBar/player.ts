// The lecture player's own moments: the person's caught moments of this lecture, earliest first.
import { readMoment } from '../../frame/moments';

export interface PlayerMark {
  key: string;
  t: number;
  words: string;
}

const MAX_MARKS = 6;

/** The address without its fragment and query, so a moment caught at another time of the lecture still matches. */
export function lectureAddress(address: string): string {
  return address.split('#')[0]!.split('?')[0]!;
}

/** From a `caught_list` answer: lesson moments with a time, caught at this lecture's address. */
export function playerMarks(list: unknown, address: string): PlayerMark[] {
  const here = lectureAddress(address);
  const marks: PlayerMark[] = [];
  for (const raw of Array.isArray(list) ? list : []) {
    const m = readMoment(raw);
    if (!m || m.origin !== 'lesson' || m.place.t === null || m.place.url === null) continue;
    if (lectureAddress(m.place.url) !== here) continue;
    marks.push({ key: m.id, t: m.place.t, words: (m.words.trim().split('\n')[0] ?? '').trim() });
  }
  return marks.sort((a, b) => a.t - b.t).slice(0, MAX_MARKS);
}
