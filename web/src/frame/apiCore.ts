// Turns a failed command (a core error text or a typed record) into one ApiError and the sentence a screen shows.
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
  const lower = text.toLowerCase();
  if (OFFLINE_WORDS.some((w) => lower.includes(w))) return new ApiError({ kind: 'offline', message: text });
  return new ApiError({ kind: 'other', message: text });
}

function keyOf(e: ApiError): string | undefined {
  if (e.code) return CODE_KEYS[e.code];
  const byStatus = e.status !== null ? STATUS_CODES[e.status] : undefined;
  return byStatus ? CODE_KEYS[byStatus] : undefined;
}

export function errorText(error: unknown, options: { signedOut?: string } = {}): string {
  const e = toApiError(error);
  if (e.kind === 'signed_out' || e.code === 'not-signed-in') return translate(options.signedOut ?? 'api.e.signedOut');
  if (e.kind === 'offline') return translate('api.e.offline');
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
