// What the studio's own windows show: the kinds of window, and the screens the rooms register for them.
import type { ComponentType } from 'react';

export const OWN_KINDS = ['easel', 'crit', 'handin', 'wall', 'timetable'] as const;
export type OwnKind = (typeof OWN_KINDS)[number];

/** Below the core's 4 s wait, so the answer always arrives in time. */
export const OWN_FLUSH_CAP = 3500;

/** The easel's id is used only when it is a plain short name. */
export function ownEaselId(params: URLSearchParams): string {
  const id = params.get('id') ?? '';
  return /^[A-Za-z0-9_-]{1,64}$/.test(id) ? id : '';
}

/** The room an own Easel window shows: the idea's room when the id is a plain name, else the course itself. */
export function ownEaselRoom(params: URLSearchParams): string {
  const course = params.get('course') ?? '';
  const id = ownEaselId(params);
  return id ? `${course}--idea-${id}` : course;
}

export type Me = Record<string, unknown>;

export interface OwnScreenProps {
  /** The window's query values, read as text (empty when absent). */
  q: (key: string) => string;
  me: Me | null;
  /** Shows a note at the top of the window (an error a screen met). */
  report: (text: string) => void;
  /** Closes this window (the crit room and the wall close with it). */
  close: () => void;
}

// The rooms that own windows show register themselves here when their module loads; until then the window says
// which screen it is waiting for.
const screens = new Map<string, ComponentType<OwnScreenProps>>();
export function registerOwnScreen(kind: OwnKind, screen: ComponentType<OwnScreenProps>): void {
  screens.set(kind, screen);
}

/** The screen registered for a kind, or undefined while its module has not loaded. */
export const registeredOwnScreen = (kind: string): ComponentType<OwnScreenProps> | undefined => screens.get(kind);
