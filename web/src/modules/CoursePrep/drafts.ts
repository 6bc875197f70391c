// Draft lessons waiting to be checked: the seed record, the section's words, and the summary other screens show.
import { api } from '../../frame/apiCore';
import { coursePath } from './prep';

export interface SeedLesson {
  id: string | number;
  title: string;
  status: 'draft' | 'publish' | string;
  from?: 'moodle' | 'copy' | string;
  quiz?: { questions?: number };
  checkedBy?: string;
  checkedAt?: number;
  publishedBy?: string;
  publishedAt?: number;
  preview?: string;
}
export interface SeedSection {
  title: string;
  lessons: SeedLesson[];
}
export interface Seed {
  sections: SeedSection[];
  waiting?: number;
  courseStatus?: string;
  moodle?: boolean;
  seeded?: number;
  changed?: number;
}

export function readSeed(v: unknown): Seed {
  const s = (v && typeof v === 'object' ? v : {}) as Seed;
  const sections = Array.isArray(s.sections) ? s.sections.filter((x) => x && Array.isArray(x.lessons)) : [];
  return { ...s, sections };
}

export async function loadSeed(slug: string): Promise<Seed> {
  try {
    return readSeed(await api(coursePath(slug, 'seed')));
  } catch {
    return { sections: [] };
  }
}

export type Origin = 'ai' | 'moodle' | 'copy';
export const originOf = (l: SeedLesson): Origin => (l.from === 'moodle' ? 'moodle' : l.from === 'copy' ? 'copy' : 'ai');
export const ORIGIN_LABEL: Record<Origin, string> = { moodle: 'ft14.draftMoodle', copy: 'ft14.draftCopy', ai: 'seed.draft' };
export const isDraft = (l: SeedLesson) => l.status === 'draft';

export function seedTitle(s: Seed): string {
  if (s.moodle && !s.seeded) return 'ft14.moodleTitle';
  return s.seeded === 0 ? 'seed.titleC' : 'seed.title';
}

export const weekButton = (title: string) => (/^week/i.test(title.trim()) ? 'seed.publishWeek' : 'seed.publishAll');

/** How many AI-seeded lessons a publish counts for the AI-help record: none when nothing changed. */
export function helpCount(sent: readonly SeedLesson[], changed: number | undefined): number {
  if (!changed || changed <= 0) return 0;
  return Math.min(changed, sent.filter((l) => originOf(l) === 'ai').length);
}

export interface DraftSummary {
  ai: number;
  moodle: number;
  copy: number;
  waiting: number;
  fromMoodle: boolean;
}

/** The draft lessons of a course for other screens: null when it has no sections or its record cannot be read. */
export async function draftLessonsSummary(slug: string): Promise<DraftSummary | null> {
  return summaryOf(await loadSeed(slug));
}

const ORIGIN_WORDS: Record<Origin, { head: string; count: string }> = {
  moodle: { head: 'rg16.moodleLessons', count: 'lo18.nMoodle' },
  copy: { head: 'rg16.copiedLessons', count: 'lo18.nCopied' },
  ai: { head: 't3.seedLessons', count: 'tch.nSeed' },
};

/** The heading and count keys of a summary: one origin's own wording, or the general one when drafts came from more. */
export function summaryWords(sum: DraftSummary): { head: string; count: string; n: number } | null {
  const origins = (['ai', 'moodle', 'copy'] as const).filter((o) => sum[o] > 0);
  const n = origins.reduce((total, o) => total + sum[o], 0);
  if (n === 0) return null;
  if (origins.length > 1) return { head: 'rg16.lessonsToCheck', count: 'lo18.nToCheck', n };
  return { ...ORIGIN_WORDS[origins[0]!], n };
}

export function summaryOf(s: Seed): DraftSummary | null {
  if (!s.sections.length) return null;
  const counts: Record<Origin, number> = { ai: 0, moodle: 0, copy: 0 };
  let anyMoodle = false;
  for (const sec of s.sections)
    for (const l of sec.lessons) {
      if (l.from === 'moodle') anyMoodle = true;
      if (isDraft(l)) counts[originOf(l)]++;
    }
  return { ...counts, waiting: s.waiting ?? 0, fromMoodle: !!s.moodle || anyMoodle };
}

export async function publishLessons(slug: string, back: boolean, lessons: readonly (string | number)[], whole: boolean): Promise<Seed> {
  return readSeed(await api(coursePath(slug, 'seed', back ? 'unpublish' : 'publish'), { method: 'POST', body: { lessons, whole } }));
}
