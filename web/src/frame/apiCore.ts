// The pages' server calls: a failed command read into one ApiError and the sentence a screen shows, the `api` call
// with its step-up, the sign-in slot, the online watch and the answer cache kept for offline use.
import { useSyncExternalStore } from 'react';
import { coreViewAs, listen } from '../platform';
import { gateway, type GatewayArgs } from './core/apiClient';
import { signIn } from './core/signin';
import { sketchbookNow } from './core/sketchbook';
import { currentLanguage, translate } from '../i18n/lang';

export type ApiKind = 'http' | 'signed_out' | 'offline' | 'other';

export interface ApiErrorInit {
  kind: ApiKind | string;
  message: string;
  status?: number | null;
  code?: string | null;
  retryAfter?: number | null;
}

export class ApiError extends Error {
  kind: ApiKind;
  status: number | null;
  code: string | null;
  retryAfter: number | null;

  constructor(init: ApiErrorInit) {
    super(init.message);
    this.name = 'ApiError';
    const k = init.kind;
    this.kind = k === 'http' || k === 'signed_out' || k === 'offline' ? k : 'other';
    this.status = typeof init.status === 'number' ? init.status : null;
    this.code = typeof init.code === 'string' ? init.code : null;
    this.retryAfter = typeof init.retryAfter === 'number' ? init.retryAfter : null;
  }

  override toString(): string {
    if (this.kind === 'http' && this.status !== null) {
      const prefix = this.code && (this.code.startsWith('lib-') || this.code.startsWith('crit-')) ? `[${this.code}] ` : '';
      return `${prefix}${this.message} (${this.status})`;
    }
    if (this.kind === 'signed_out') return 'signed-out';
    return this.message;
  }
}

const CODE_KEYS: Record<string, string> = {
  'invalid-input': 'api.e.invalidInput',
  'not-signed-in': 'api.e.signedOut',
  'step-up-required': 'api.e.stepUp',
  'not-allowed': 'api.e.notAllowed',
  'account-mismatch': 'api.e.accountMismatch',
  'teachers-only': 'api.e.teachersOnly',
  'preview-read-only': 'pv.banner',
  'view-as-read-only': 'va.refused',
  'view-as-sample': 'va.sampleOnly',
  'not-found': 'api.e.notFound',
  'not-in-course': 'api.e.notInCourse',
  'no-route': 'api.e.noRoute',
  'too-slow': 'api.e.tooSlow',
  'still-sending': 'api.e.stillSending',
  'key-reused': 'api.e.keyReused',
  'too-large': 'api.e.tooLarge',
  'rate-limited': 'api.e.rateLimited',
  'ai-allowance': 'api.e.aiAllowance',
  'ai-busy': 'api.e.aiBusy',
  'ai-budget': 'api.e.aiBudget',
  'server-error': 'api.e.serverError',
  'upstream-failed': 'api.e.upstreamFailed',
  'ai-failed': 'api.e.aiFailed',
  unavailable: 'api.e.unavailable',
  busy: 'api.e.busy',
  'switched-off': 'api.e.switchedOff',
  'upstream-timeout': 'api.e.upstreamTimeout',
};

const STATUS_CODES: Record<number, string> = {
  403: 'not-allowed',
  404: 'not-found',
  408: 'too-slow',
  429: 'rate-limited',
  500: 'server-error',
  502: 'upstream-failed',
  503: 'unavailable',
  504: 'upstream-timeout',
};

const WAIT_CODES = new Set(['rate-limited', 'ai-allowance', 'ai-busy', 'busy', 'still-sending']);
const OFFLINE_WORDS = ['could not reach', 'error sending request', 'timed out', 'dns error', 'network'];

const CODED = /^\[([a-z][a-z0-9]*(?:-[a-z0-9]+)*)\] ([\s\S]*) \((\d{3})\)$/;
const STATUSED = /^([\s\S]*) \((\d{3})\)$/;
// A failure of the core's own work (a store, a file): "[code] message", with no status.
const CORE_CODED = /^\[([a-z][a-z0-9]*(?:-[a-z0-9]+)*)\] ([\s\S]*)$/;

export function toApiError(error: unknown): ApiError {
  if (error instanceof ApiError) return error;
  if (error && typeof error === 'object' && 'kind' in error && typeof (error as { message?: unknown }).message === 'string') {
    return new ApiError(error as ApiErrorInit);
  }
  const raw = error instanceof Error ? error.message : String(error);
  const text = raw.replace(/^Error:\s*/, '');
  if (text === 'signed-out') return new ApiError({ kind: 'signed_out', message: 'signed-out' });
  const coded = CODED.exec(text);
  if (coded && coded[1]!.length <= 40) {
    return new ApiError({ kind: 'http', code: coded[1]!, message: coded[2]!, status: Number(coded[3]) });
  }
  const statused = STATUSED.exec(text);
  if (statused) return new ApiError({ kind: 'http', message: statused[1]!, status: Number(statused[2]) });
  const core = CORE_CODED.exec(text);
  if (core && core[1]!.length <= 40) return new ApiError({ kind: 'other', code: core[1]!, message: core[2]! });
  const lower = text.toLowerCase();
  if (OFFLINE_WORDS.some((w) => lower.includes(w))) return new ApiError({ kind: 'offline', message: text });
  return new ApiError({ kind: 'other', message: text });
}

function keyOf(e: ApiError): string | undefined {
  if (e.code) return CODE_KEYS[e.code];
  const byStatus = e.status !== null ? STATUS_CODES[e.status] : undefined;
  return byStatus ? CODE_KEYS[byStatus] : undefined;
}

/**
 * A screen family's own failures and the catalogue keys that say them: the server's code, the bare error word an
 * older route answers in place of a sentence (`needsProject`), or the status as digits ("409").
 */
export type CodeTable = Readonly<Record<string, string>>;

export interface ErrorTextOptions {
  /** The key said when the person is signed out. */
  signedOut?: string;
  /** The family's own codes; they win over the page-wide ones, in every language. */
  codes?: CodeTable;
  /** The key said for a fault of the page's own code (a TypeError and the like), in place of its message. */
  program?: string;
}

const isProgramFault = (error: unknown) =>
  error instanceof TypeError || error instanceof ReferenceError || error instanceof RangeError || error instanceof SyntaxError;

/** The family's key for a failure, when its table names it. */
export function errorKey(error: unknown, codes: CodeTable): string | null {
  const e = toApiError(error);
  const own = (name: string | null | undefined) => (name && Object.hasOwn(codes, name) ? codes[name]! : null);
  return own(e.code) ?? (e.kind === 'http' ? own(e.message) : null) ?? own(e.status !== null ? String(e.status) : null);
}

/** The one sentence a failure is shown as: the family's words, the page's words for the code, or the server's own. */
export function errorText(error: unknown, options: ErrorTextOptions = {}): string {
  if (options.program && isProgramFault(error)) return translate(options.program);
  const e = toApiError(error);
  if (e.kind === 'signed_out' || e.code === 'not-signed-in') return translate(options.signedOut ?? 'api.e.signedOut');
  if (e.kind === 'offline') return translate('api.e.offline');
  const own = options.codes ? errorKey(e, options.codes) : null;
  if (own) return translate(own);
  const key = keyOf(e);
  if (currentLanguage() === 'en' || !key) return e.message || translate('api.e.serverError');
  const code = e.code ?? (e.status !== null ? STATUS_CODES[e.status] : undefined);
  const wait = e.retryAfter !== null && code && WAIT_CODES.has(code) ? e.retryAfter : null;
  let hint = '';
  if (wait !== null) {
    if (wait <= 60) hint = translate('api.e.tryIn1');
    else if (wait < 3600) hint = translate('api.e.tryIn', { min: Math.ceil(wait / 60) });
    else hint = translate('api.e.tryLater');
  }
  const text = translate(key);
  return hint ? `${text} ${hint}` : text;
}

export function isApiCode(error: unknown, code: string): boolean {
  return toApiError(error).code === code;
}

const record = (v: unknown): Record<string, unknown> | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

// --- the sign-in slot ---

// The core keeps one sign-in view and one pending sign-in, and a new `sign_in` replaces the one under way. A
// background silent check started while the person signs in (or steps up) would close their sign-in, so it waits
// its turn: it is simply not started while an interactive sign-in holds the slot.
let interactiveSignIn = false;

/** Starts a sign-in the person sees (a full one, or a step-up); the slot stays held until its outcome arrives. */
export async function signInInteractively(options: { stepUp?: boolean } = {}): Promise<void> {
  interactiveSignIn = true;
  try {
    await signIn(options.stepUp ? { stepUp: true } : {});
  } catch (e) {
    interactiveSignIn = false;
    throw e;
  }
}

/** The outcome of an interactive sign-in arrived (a non-silent "auth-changed"), or the page stopped waiting for it. */
export function signInFinished(): void {
  interactiveSignIn = false;
}

/** Asks whether the tools' web session is still signed in; false when it was not started because a sign-in runs. */
export function signInSilently(): boolean {
  if (interactiveSignIn) return false;
  signIn({ silent: true }).catch(() => { /* a silent check that cannot run leaves the sign-in as it is */ });
  return true;
}

// --- step-up and the page's server call ---

/**
 * A read that decides what the person is offered (their courses, their Office units) is tried again after these pauses
 * when it fails: one failure at the start must not hide a role until the next sign-in.
 */
export const READ_AGAIN_MS = [3_000, 10_000];

export const STEP_UP_WAIT_MS = 300_000;
let stepUp: Promise<boolean> | null = null;

async function runStepUp(): Promise<boolean> {
  let finish: (ok: boolean) => void = () => {};
  const outcome = new Promise<boolean>((resolve) => (finish = resolve));
  const off = await listen('auth-changed', (e) => {
    const p = record(e.payload);
    if (p?.silent !== true) finish(p?.signedIn === true);
  }).catch(() => null);
  if (!off) return false;
  const timer = setTimeout(() => finish(false), STEP_UP_WAIT_MS);
  signInInteractively({ stepUp: true }).catch(() => finish(false));
  try {
    return await outcome;
  } finally {
    clearTimeout(timer);
    off();
    signInFinished();
  }
}

/** A full sign-in with step-up; one at a time for the whole page, later callers share the one under way. */
export function stepUpSignIn(): Promise<boolean> {
  stepUp ??= runStepUp().finally(() => {
    stepUp = null;
  });
  return stepUp;
}

export interface ApiOptions {
  method?: 'GET' | 'PUT' | 'POST' | 'DELETE';
  body?: unknown;
  /** The idempotency key of a send. */
  key?: string;
}

// Who hears that a server read answered "signed-out": the shell's sign-in glue.
let signedOutRead: (() => void) | null = null;

/** Sets the one listener told when a server read finds the sign-in ended; gives the function that removes it. */
export function onSignedOutRead(listener: () => void): () => void {
  signedOutRead = listener;
  return () => {
    if (signedOutRead === listener) signedOutRead = null;
  };
}

/** Calls the server through the core's gateway; failures are thrown as ApiError. A step-up is asked for once. */
export async function api<T = unknown>(path: string, options: ApiOptions = {}): Promise<T> {
  try {
    return await callServer<T>(path, options);
  } catch (e) {
    if (e instanceof ApiError && e.kind === 'signed_out' && (options.method ?? 'GET') === 'GET') signedOutRead?.();
    throw e;
  }
}

async function callServer<T>(path: string, options: ApiOptions): Promise<T> {
  const args: GatewayArgs = { path };
  if (options.method !== undefined) args.method = options.method;
  if (options.body !== undefined) args.body = options.body;
  if (options.key !== undefined) args.key = options.key;
  let first: ApiError;
  try {
    return await gateway<T>(args);
  } catch (e) {
    first = toApiError(e);
  }
  if (first.code !== 'step-up-required' || !(await stepUpSignIn())) throw first;
  try {
    return await gateway<T>(args);
  } catch (e) {
    throw toApiError(e);
  }
}

// --- the online watch ---

export const PROBE_EVERY_MS = 20_000;
let online = typeof navigator === 'undefined' || navigator.onLine !== false;
const onlineListeners = new Set<() => void>();
let probeTimer: ReturnType<typeof setInterval> | null = null;
let probing = false;

export function isOnline(): boolean {
  return online;
}

export function onOnlineChange(listener: () => void): () => void {
  onlineListeners.add(listener);
  return () => onlineListeners.delete(listener);
}

function startProbe(): void {
  probeTimer ??= setInterval(() => void probeOnline(), PROBE_EVERY_MS);
}

function stopProbe(): void {
  if (probeTimer !== null) clearInterval(probeTimer);
  probeTimer = null;
}

function setOnline(flag: boolean): void {
  if (flag === online) return;
  online = flag;
  for (const l of [...onlineListeners]) l();
  window.dispatchEvent(new CustomEvent('kelm-online', { detail: flag }));
  if (flag) {
    stopProbe();
    // Sheets held back after a failed push are due again now.
    sketchbookNow().catch(() => { /* held sheets are pushed again when the sketchbook next runs */ });
  } else startProbe();
}

function isNetworkFailure(error: unknown): boolean {
  return toApiError(error).kind === 'offline';
}

/** Marks the page offline when the error is a network failure, and says whether it was. */
export function noteNetworkError(error: unknown): boolean {
  if (!isNetworkFailure(error)) return false;
  setOnline(false);
  return true;
}

/** Any answer from the server, even a refusal, means it can be reached. */
export async function probeOnline(): Promise<void> {
  if (probing) return;
  probing = true;
  try {
    await gateway({ path: '/v1/me' });
    setOnline(true);
  } catch (e) {
    setOnline(!isNetworkFailure(e));
  } finally {
    probing = false;
  }
}

/** Follows the browser's own network events for the page's lifetime; gives the function that stops it. */
export function watchOnline(): () => void {
  const wentOffline = () => setOnline(false);
  const cameBack = () => void probeOnline();
  window.addEventListener('offline', wentOffline);
  window.addEventListener('online', cameBack);
  if (!online) startProbe();
  return () => {
    window.removeEventListener('offline', wentOffline);
    window.removeEventListener('online', cameBack);
    stopProbe();
  };
}

export function useOnline(): boolean {
  return useSyncExternalStore(onOnlineChange, isOnline, isOnline);
}

// --- the answer cache ---

// Answers kept so that the course list, the Library and the rooms still show while the computer is offline. One
// person owns an environment's cache; another person signing in there empties it before anything of theirs is kept.
const OWNER = 'kelm-cache-who:';
const ANSWER = 'kelm-cache:';
const OLDER_ANSWERS = ['kelm-cache:courses:', 'kelm-cache:library:', 'kelm-cache:room:'];
let cacheUser: string | null = null;

/** The signed-in user of an environment became known; no user (signing out) forgets the page's owner. */
export function claimAnswerCache(environment: string, user: string | null): void {
  // In View as the page's "me" is a sample person, who owns nothing here.
  if (coreViewAs()) return;
  cacheUser = user || null;
  if (!cacheUser) return;
  try {
    if (localStorage.getItem(OWNER + environment) === cacheUser) return;
    const own = `${ANSWER}${environment}:`;
    const gone: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k && (k.startsWith(own) || OLDER_ANSWERS.some((p) => k.startsWith(p)))) gone.push(k);
    }
    for (const k of gone) localStorage.removeItem(k);
    localStorage.setItem(OWNER + environment, cacheUser);
  } catch {
    // storage that cannot be used keeps no answers
  }
}

export function putCachedAnswer(environment: string, name: string, value: unknown): boolean {
  if (coreViewAs()) return false;
  try {
    if (cacheUser) claimAnswerCache(environment, cacheUser);
    else if (localStorage.getItem(OWNER + environment) === null) return false;
    localStorage.setItem(`${ANSWER}${environment}:${name}`, JSON.stringify(value));
    return true;
  } catch {
    return false;
  }
}

export function getCachedAnswer<T = unknown>(environment: string, name: string): T | null {
  try {
    const owner = localStorage.getItem(OWNER + environment);
    if (owner === null || (cacheUser !== null && owner !== cacheUser)) return null;
    const text = localStorage.getItem(`${ANSWER}${environment}:${name}`);
    return text === null ? null : (JSON.parse(text) as T);
  } catch {
    return null;
  }
}
