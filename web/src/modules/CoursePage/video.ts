// The credit editor's record: the fields a teacher edits, their limits, and the note before the credit is set.
import type { Credit } from '../../frame/video';

/** The explanation key of a licence choice. */
export function licenceSubKey(id: string): string {
  return ({ 'cc-by-nc-sa-4.0': 'vc.sub.ncsa', 'cc-by-sa-4.0': 'vc.sub.sa', 'cc-by-4.0': 'vc.sub.by' } as Record<string, string>)[id] ?? 'vc.sub.yt';
}

export const CREDIT_LIMITS = { lecturer: 120, institute: 120, source: 60, course: 290 } as const;

export interface CreditDraft {
  lecturer: string;
  institute: string;
  source: string;
  licence: string;
  course: string;
}

export const draftOf = (c: Credit): CreditDraft => ({ lecturer: c.lecturer, institute: c.institute, source: c.source, licence: c.licence.id, course: c.course });

export const draftChanged = (a: CreditDraft, b: CreditDraft) => (Object.keys(a) as (keyof CreditDraft)[]).some((k) => a[k] !== b[k]);

/** The note before the teacher has set the credit. */
export function importNoteKey(c: Credit, nptel: boolean): string | null {
  if (c.set) return null;
  if (nptel) return c.course ? 'vc.fromNptel' : 'fp.vc.fromNptelNoPage';
  return 'vc.fromImport';
}
