// The handover queue: takes the brief album hands to a course's portfolio. The portfolio takes its course's list out
// when it opens, so each handed take is added once; the queue goes with the rest of the person's cached server data.
import { onPersonReset } from '../../frame/kit3';

export interface HandedTake {
  kind: string;
  title: string;
  /** YYYY-MM-DD */
  date: string;
  /** A JPEG "data:" address. */
  picture: string;
  key: string;
}

const queue = new Map<string, HandedTake[]>();

/** Adds takes to a course's entry, after any still waiting. */
export function handToPortfolio(course: string, takes: readonly HandedTake[]): void {
  if (!takes.length) return;
  queue.set(course, [...(queue.get(course) ?? []), ...takes]);
}

/** Takes a course's entry out of the queue: the entry is gone once read. */
export function takeHanded(course: string): HandedTake[] {
  const list = queue.get(course) ?? [];
  queue.delete(course);
  return list;
}

export function clearHandover(): void {
  queue.clear();
}

onPersonReset(clearHandover);
