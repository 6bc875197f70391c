// A tool's permission question: what each area needs from the person, when it is ready, the words read for it, and
// the grants posted in the order they were ticked. The dialog draws this; the core hears the end through
// `library_answer`.
import { apiPath } from '../../frame/outbox';
import { withLang } from './model';

export interface LibraryAsk {
  tool: string;
  perms: string[];
  req: number;
}

export function readAsk(payload: unknown): LibraryAsk | null {
  const p = payload && typeof payload === 'object' ? (payload as Record<string, unknown>) : {};
  if (typeof p.tool !== 'string' || typeof p.req !== 'number' || !Array.isArray(p.perms)) return null;
  return { tool: p.tool, req: p.req, perms: p.perms.filter((x): x is string => typeof x === 'string') };
}

export type Scope = 'course' | 'brief' | 'project' | 'none';
const SCOPES: Record<string, Scope> = { classlist: 'course', teams: 'course', dates: 'course', handins: 'brief', project: 'project', ai: 'none' };
export const scopeOf = (area: string): Scope => SCOPES[area] ?? 'none';
export const needsCourse = (area: string): boolean => scopeOf(area) === 'course' || scopeOf(area) === 'brief';

export interface Choice {
  course: string;
  brief: number;
}

export function isReady(area: string, c: Choice): boolean {
  if (!needsCourse(area)) return true;
  return c.course !== '' && (scopeOf(area) !== 'brief' || c.brief > 0);
}

export interface Words {
  fp: string;
  label: string;
  body: string;
  briefs: { id: number; title: string }[];
}

/** The words answer, or null for an answer without a fingerprint. */
export function readWords(answer: unknown): Words | null {
  const a = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  if (typeof a.fp !== 'string' || a.fp === '') return null;
  const facts = Array.isArray(a.facts) ? a.facts : [];
  const first = Array.isArray(facts[0]) ? (facts[0] as unknown[]) : [];
  const briefs = (Array.isArray(a.briefs) ? a.briefs : [])
    .map((b) => (b && typeof b === 'object' ? (b as Record<string, unknown>) : {}))
    .filter((b) => typeof b.id === 'number')
    .map((b) => ({ id: b.id as number, title: typeof b.title === 'string' ? b.title : String(b.id) }));
  return { fp: a.fp, label: typeof first[1] === 'string' ? first[1] : '', body: typeof a.body === 'string' ? a.body : '', briefs };
}

const q = encodeURIComponent;

/** The words of one area (its course and brief in the query as its scope needs). */
export function wordsPath(tool: string, area: string, c: Choice): string {
  let path = `${apiPath('library', 'words')}?tool=${q(tool)}&perm=${q(area)}`;
  if (needsCourse(area)) path += `&course=${q(c.course)}`;
  if (scopeOf(area) === 'brief') path += `&brief=${c.brief}`;
  return withLang(path);
}

/** The briefs of a course, read through the hand-ins words. */
export const briefsPath = (tool: string, course: string): string =>
  withLang(`${apiPath('library', 'words')}?tool=${q(tool)}&perm=handins&course=${q(course)}`);

export function grantBody(tool: string, area: string, c: Choice, words: Words | null): Record<string, unknown> {
  const body: Record<string, unknown> = { tool, perm: area, course: needsCourse(area) ? c.course : '' };
  if (scopeOf(area) === 'brief') body.brief = c.brief;
  body.fp = words?.fp ?? '';
  return body;
}

/** "Allow what I ticked": something ticked, and every ticked area ready with its words read. */
export function canAllow(busy: boolean, ticked: string[], c: Choice, words: Record<string, Words | null | undefined>): boolean {
  return !busy && ticked.length > 0 && ticked.every((a) => isReady(a, c) && !!words[a]);
}

/**
 * Posts one grant per ticked area, in the order ticked; stops at the first failure, whose error it answers (grants
 * posted before it stay on the server).
 */
export async function postGrants(
  post: (path: string, body: unknown) => Promise<unknown>,
  tool: string,
  ticked: string[],
  c: Choice,
  words: Record<string, Words | null | undefined>,
): Promise<{ ok: true } | { ok: false; error: unknown }> {
  for (const area of ticked) {
    try {
      await post(withLang(apiPath('library', 'grant')), grantBody(tool, area, c, words[area] ?? null));
    } catch (error) {
      return { ok: false, error };
    }
  }
  return { ok: true };
}
