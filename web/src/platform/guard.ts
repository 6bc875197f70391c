// The page-side half of View as and of the teacher's student preview: every command of the page passes here.
import { sampleAnswer, sampleIdentity } from './sample';

export const VIEW_AS_ROLES = ['student', 'faculty', 'hod', 'office'] as const;
export type ViewAsRole = (typeof VIEW_AS_ROLES)[number];
export const VIEW_AS_LIFETIME = 28_800_000;
export const VIEW_AS_KEY = 'kelm-viewas';

const REFUSED_BOTH = new Set(['ask', 'ask_marks', 'outbox_put', 'sketchbook_push', 'sketchbook_flush', 'kelm_project', 'lab_email_draft']);
const REFUSED_VIEW_AS = new Set(['open_tool', 'open_tool_at', 'sealed_open', 'open_package', 'library_answer', 'set_shared']);
const EMPTY_IN_VIEW_AS: Record<string, () => unknown> = {
  project_pictures: () => ({ pictures: [] }),
  project_versions: () => ({ versions: [] }),
  project_file: () => null,
};
const PASSED_PATHS = new Set(['/v1/comfort']);

export interface Refusal {
  kind: 'http';
  status: number;
  code: string;
  message: string;
}
export const VIEW_AS_REFUSAL: Refusal = { kind: 'http', status: 403, code: 'view-as-read-only', message: 'Not in View as: nothing you do here is real.' };
export const SAMPLE_REFUSAL: Refusal = { kind: 'http', status: 404, code: 'view-as-sample', message: 'Not in the sample unit.' };
export const PREVIEW_REFUSAL: Refusal = { kind: 'http', status: 403, code: 'preview-read-only', message: 'Viewing as a student: nothing you do here is saved.' };

let viewAsRole = '';
let previewCourse = '';

export function setCoreViewAs(role: string | null | undefined): void {
  viewAsRole = role ?? '';
}
export function coreViewAs(): string {
  return viewAsRole;
}
export function setCorePreview(slug: string | null | undefined): void {
  previewCourse = slug ?? '';
}
export function corePreview(): string {
  return previewCourse;
}

export function isViewAsRole(v: unknown): v is ViewAsRole {
  return typeof v === 'string' && (VIEW_AS_ROLES as readonly string[]).includes(v);
}

export function viewAsExpired(start: number, now: number): boolean {
  return start - now > 60_000 || now - start >= VIEW_AS_LIFETIME;
}

export function readStoredViewAs(stored: string | null | undefined, now: number): { role: ViewAsRole; at: number } | null {
  if (!stored) return null;
  try {
    const v: unknown = JSON.parse(stored);
    if (!v || typeof v !== 'object') return null;
    const { role, at } = v as { role?: unknown; at?: unknown };
    if (!isViewAsRole(role) || typeof at !== 'number' || !Number.isFinite(at)) return null;
    if (viewAsExpired(at, now)) return null;
    return { role, at };
  } catch {
    return null;
  }
}

export function mayStoreViewAs(shared: boolean): boolean {
  return !shared;
}

export function withStudentView(address: string, on: boolean): string {
  if (!on || /[?&]view=student(?:&|#|$)/.test(address)) return address;
  return address + (address.includes('?') ? '&' : '?') + 'view=student';
}

export function withViewParam(address: string, student: boolean): string {
  try {
    const u = new URL(address);
    u.searchParams.set('kelm_view', student ? 'student' : 'teacher');
    return u.toString();
  } catch {
    return address;
  }
}

function localDay(now: Date): string {
  const p2 = (v: number) => String(v).padStart(2, '0');
  return `${now.getFullYear()}-${p2(now.getMonth() + 1)}-${p2(now.getDate())}`;
}

function refusedText(r: Refusal): string {
  return `${r.message} (${r.status})`;
}

type Raw = (name: string, args: Record<string, unknown>) => Promise<unknown>;

let lastViewAsNotice = 0;
function tellRefused(): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new CustomEvent('kelm-viewas-refused'));
}

/** The guarded call: applies the preview rules, then hands what passes to the raw call. */
export async function guardedInvoke(raw: Raw, name: string, args: Record<string, unknown> = {}, now: () => number = Date.now): Promise<unknown> {
  const typed = args !== null && typeof args === 'object' && (args as { typed?: unknown }).typed === true;
  const role = viewAsRole;
  if (isViewAsRole(role)) {
    let decision: 'refuse' | 'empty' | 'pass' | 'me' | 'answer' = 'pass';
    let path = '';
    if (REFUSED_BOTH.has(name) || REFUSED_VIEW_AS.has(name)) decision = 'refuse';
    else if (name in EMPTY_IN_VIEW_AS) decision = 'empty';
    else if (name === 'gateway') {
      const a = args !== null && typeof args === 'object' && !Array.isArray(args) ? args : {};
      const method = typeof a.method === 'string' ? a.method.toUpperCase() : 'GET';
      path = typeof a.path === 'string' ? a.path : '';
      const bare = path.split('?')[0] ?? '';
      if (method !== 'GET') decision = 'refuse';
      else if (bare === '/v1/me') decision = 'me';
      else if (PASSED_PATHS.has(bare)) decision = 'pass';
      else decision = 'answer';
    }
    switch (decision) {
      case 'refuse':
        tellRefused();
        throw typed ? { ...VIEW_AS_REFUSAL } : refusedText(VIEW_AS_REFUSAL);
      case 'empty':
        return EMPTY_IN_VIEW_AS[name]!();
      case 'me':
        return sampleIdentity(role, await raw(name, args));
      case 'answer': {
        const t = now();
        const v = sampleAnswer(role, path, localDay(new Date(t)), t);
        if (v === undefined) throw typed ? { ...SAMPLE_REFUSAL } : refusedText(SAMPLE_REFUSAL);
        return structuredClone(v);
      }
      case 'pass':
        break;
    }
  }
  if (previewCourse) {
    if (REFUSED_BOTH.has(name)) throw { ...PREVIEW_REFUSAL };
    if (name === 'gateway' && args && typeof args === 'object' && typeof args.path === 'string') {
      args = { ...args, path: withStudentView(args.path, true) };
    }
  }
  return raw(name, args);
}

/** Shows "Not in View as" at most once every 800 ms, however many calls were refused. */
export function refusalNoticeDue(now: number): boolean {
  if (now - lastViewAsNotice < 800) return false;
  lastViewAsNotice = now;
  return true;
}
