// The Moodle import: the file's limit, the promise boxes' headings, and the report's items.
export const MOODLE_MAX_BYTES = 100 * 1024 * 1024;
export const SLIDES_MAX_BYTES = 30 * 1024 * 1024;
export const MOODLE_ACCEPT = '.mbz,application/gzip,application/x-gzip,application/zip';

export const KINDS = new Set([
  'section', 'subsection', 'page', 'label', 'url', 'resource', 'folder', 'book', 'quiz', 'question', 'assign', 'forum', 'scorm', 'h5pactivity', 'imscp', 'lti', 'glossary', 'wiki', 'data', 'workshop', 'choice', 'feedback', 'survey', 'lesson', 'chat', 'bigbluebuttonbn', 'plugin', 'groups', 'grading', 'file',
]);
export const REASONS = new Set([
  'ok', 'hidden', 'section-intro', 'subsection', 'forum', 'rebuild', 'package', 'tool', 'plugin', 'question', 'random', 'quiz-some', 'quiz-none', 'assign', 'url-bad', 'file-missing', 'files-missing', 'empty', 'groups', 'grading', 'file-big', 'file-type', 'file-external',
]);
export const NOTES = ['drafts', 'dates', 'quiz-settings'];

export const kindKey = (kind: unknown) => (typeof kind === 'string' && KINDS.has(kind) ? `mi.kind.${kind}` : 'mi.kind.other');
export const reasonKey = (code: unknown) => (typeof code === 'string' && REASONS.has(code) ? `mi.why.${code}` : 'mi.why.other');

/** A promise box: split at the first ": " within the first 40 characters, the body's first letter upper case. */
export function splitBox(text: string): { head: string | null; body: string } {
  const at = text.indexOf(': ');
  if (at < 0 || at >= 40) return { head: null, body: text };
  const body = text.slice(at + 2);
  return { head: text.slice(0, at), body: body.charAt(0).toUpperCase() + body.slice(1) };
}

export const fitsLimit = (bytes: number, max: number) => bytes <= max;

export interface ReportItem {
  status: 'imported' | 'partly' | 'not' | string;
  section?: string;
  kind?: string;
  title?: string;
  code?: string;
  n?: number;
  of?: number;
  type?: string;
  mb?: number;
  text?: string;
}
export interface Report {
  counts?: { imported?: number; partly?: number; not?: number };
  items?: ReportItem[];
  notes?: string[];
}

export function reportParts(r: Report | null | undefined) {
  const items = Array.isArray(r?.items) ? r!.items : [];
  return {
    counts: { imported: r?.counts?.imported ?? 0, partly: r?.counts?.partly ?? 0, not: r?.counts?.not ?? 0 },
    toFinish: items.filter((i) => i.status !== 'imported'),
    done: items.filter((i) => i.status === 'imported'),
    notes: (Array.isArray(r?.notes) ? r!.notes : []).filter((n) => NOTES.includes(n)),
  };
}

/** A count-bearing item (groups, grading) names how many, one by default. */
export const countedKind = (kind: unknown) => kind === 'groups' || kind === 'grading';
