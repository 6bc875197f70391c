// A course's Diziv av Irarar state as the room and the places read it: whether it is on for this person as a
// student, and their booked talks. A state that cannot be read counts as off.
import { api } from './apiCore';

export interface ProofTalk {
  id: string;
  /** Start, in milliseconds. */
  start: number;
  minutes: number;
  when: string;
}

export interface ProofState {
  /** On for this course with the person as a student. */
  student: boolean;
  talks: ProofTalk[];
}

const OFF: ProofState = { student: false, talks: [] };

/** The state from GET /v1/courses/{course}/proof: only booked talks, by start. */
export function readProof(answer: unknown): ProofState {
  if (!answer || typeof answer !== 'object') return OFF;
  const a = answer as Record<string, unknown>;
  if (a.on !== true || a.role !== 'student') return OFF;
  const talks = (Array.isArray(a.talks) ? a.talks : [])
    .map((t) => (t && typeof t === 'object' ? (t as Record<string, unknown>) : {}))
    .filter((t) => t.state === 'booked' && (typeof t.id === 'string' || typeof t.id === 'number') && typeof t.start === 'string' && !Number.isNaN(Date.parse(t.start)))
    .map((t) => ({ id: String(t.id), start: Date.parse(t.start as string), minutes: typeof t.minutes === 'number' ? t.minutes : 0, when: typeof t.when === 'string' ? t.when : '' }))
    .sort((x, y) => x.start - y.start);
  return { student: true, talks };
}

/** Whether a talk can be joined now: from 15 minutes before its start until 30 minutes after its planned end. */
export function talkOpen(talk: ProofTalk, now: number): boolean {
  return now >= talk.start - 15 * 60_000 && now <= talk.start + (talk.minutes + 30) * 60_000;
}

/** Reads a course's state; a failure reads as off. */
export async function loadProof(course: string): Promise<ProofState> {
  try {
    return readProof(await api<unknown>(`/v1/courses/${encodeURIComponent(course)}/proof`));
  } catch {
    return OFF;
  }
}
