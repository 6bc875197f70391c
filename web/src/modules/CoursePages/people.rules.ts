// The checks of the pages addressed to one person, and of the report forms, before anything is sent.

export const CONFLICTS_MAX = 400;
export const WITNESS_MAX = 1500;
export const WITNESS_LEAST = 40;
export const BUG_LEAST = 10;
export const BUG_MAX = 4000;
export const EXPECTED_MAX = 2000;
export const WHERE_MAX = 200;
export const NOTE_MAX = 2000;
export const NEWS_LEAST = 10;
export const NEWS_MAX = 300;

const ROLES = ['ta', 'juror', 'alumni', 'lab', 'guest'] as const;
export type InviteRole = (typeof ROLES)[number];

/** The invited role; an unknown one counts as a guest. */
export function inviteRole(v: unknown): InviteRole {
  return (ROLES as readonly unknown[]).includes(v) ? (v as InviteRole) : 'guest';
}

/** Why an invitation cannot be accepted yet (a catalogue key), or null. */
export function inviteErrors(reviewer: boolean, agree: boolean, conflicts: string): string | null {
  if (!reviewer) return null;
  if (!agree) return 'wp1.compactTick';
  if (!conflicts.trim()) return 'wp1.compactConflicts';
  return null;
}

const WITNESS_STATES = ['asked', 'given', 'declined', 'withdrawn', 'cancelled'] as const;
export type WitnessState = (typeof WITNESS_STATES)[number] | 'nothing';

export function witnessState(v: unknown): WitnessState {
  return (WITNESS_STATES as readonly unknown[]).includes(v) ? (v as WitnessState) : 'nothing';
}

/** Characters as a person counts them, not UTF-16 units. */
export const charCount = (text: string) => [...text].length;

/** The first reason a witness statement cannot be given yet (a catalogue key), in the order they are checked. */
export function witnessErrors(relation: string, often: string, text: string, agree: boolean): string | null {
  if (!relation || !often) return 'wp1.witnessHow';
  if (charCount(text.trim()) < WITNESS_LEAST) return 'wp1.witnessShort';
  if (!agree) return 'wp1.witnessTick';
  return null;
}

/** Why a bug report cannot be sent yet, or null. */
export function bugErrors(what: string): string | null {
  return charCount(what.trim()) < BUG_LEAST ? 'wp1.bugShort' : null;
}

/** Why the testers' news cannot be sent yet, or null. */
export function newsErrors(text: string): string | null {
  return charCount(text.trim()) < NEWS_LEAST ? 'wp1.newsShort' : null;
}
