// The page's own failures go to the core's error log, masked, rate-limited and held until the environment is known.
import { sliceCodePoints } from '../platform/text';
import { redactText } from './redact';

export type ReportKind = 'page' | 'frame' | 'script' | 'promise' | 'core';
const KINDS = new Set<string>(['page', 'frame', 'script', 'promise', 'core']);

export interface Report {
  kind: ReportKind;
  msg: string;
  stack: string;
  at: string;
}

export interface ErrorEntry {
  t: number;
  kind: string;
  msg: string;
  stack: string;
  where: string;
  v: string;
  os: string;
}

const MSG_MAX = 500;
const STACK_MAX = 4000;
const AT_MAX = 80;
const WAITING_MAX = 20;

export function cut(text: string, max: number): string {
  return text.length > max ? sliceCodePoints(text, max) + '…' : text;
}

/** 10 s per distinct key and 20 reports a minute, so that a failing drawing loop cannot flood the core. */
export class RateGate {
  private last = new Map<string, number>();
  private times: number[] = [];

  allow(key: string, now: number): boolean {
    this.times = this.times.filter((t) => now - t < 60_000);
    const prev = this.last.get(key);
    if ((prev !== undefined && now - prev < 10_000) || this.times.length >= 20) return false;
    this.last.delete(key);
    this.last.set(key, now);
    if (this.last.size > 200) {
      const first = this.last.keys().next().value;
      if (first !== undefined) this.last.delete(first);
    }
    this.times.push(now);
    return true;
  }
}

let environment = '';
let where = 'start';
let waiting: Report[] = [];
let names: () => unknown[] = () => [];
let gate = new RateGate();
let clock: () => number = () => Date.now();

/** The core's error log as the client reaches it; the boot stands below the client, which hands it in at load. */
export interface ErrorLog {
  write: (entry: { env: string; kind: string; msg: string; stack: string; at: string }) => Promise<unknown>;
  read: (env: string) => Promise<unknown>;
  clear: (env: string) => Promise<unknown>;
}
let log: ErrorLog | null = null;

/** Connects the core's error log; reports made before it wait for it with those that wait for the environment. */
export function setErrorLog(next: ErrorLog): void {
  log = next;
  setErrorEnvironment(environment);
}

/** Test seam: a fresh reporter with its own clock. */
export function resetReporterForTest(now: () => number = () => Date.now()): void {
  environment = '';
  where = 'start';
  waiting = [];
  names = () => [];
  gate = new RateGate();
  clock = now;
  listenersInstalled = false;
}

function send(r: Report): void {
  if (!log) {
    if (waiting.length < WAITING_MAX) waiting.push(r);
    return;
  }
  log.write({ env: environment, kind: r.kind, msg: r.msg, stack: r.stack, at: r.at }).catch(() => {
    // a report the log cannot take is dropped: reporting it again would only loop
  });
}

function splitError(error: unknown): { msg: string; stack: string } {
  if (error instanceof Error) return { msg: `${error.name}: ${error.message}`, stack: error.stack ?? '' };
  if (typeof error === 'string') return { msg: error, stack: '' };
  let msg: string | undefined;
  try {
    msg = JSON.stringify(error);
  } catch {
    msg = undefined;
  }
  return { msg: msg ?? String(error), stack: '' };
}

// Masking a huge text costs; only what survives the cut matters, with room for masks that shorten it.
const mask = (text: string, max: number) => redactText(sliceCodePoints(text, max * 4));

function maskNames(text: string, list: string[]): string {
  let out = text;
  for (const n of list) out = out.split(n).join('[user]');
  return out;
}

export function reportError(kind: string, error: unknown, at: string = where, extra = ''): void {
  try {
    const parts = splitError(error);
    let msg = cut(mask(parts.msg.trim(), MSG_MAX), MSG_MAX);
    const stackText = [parts.stack, extra].filter((s) => s.trim() !== '').join('\n').trim();
    let stack = cut(mask(stackText, STACK_MAX), STACK_MAX);
    const list = names()
      .filter((n): n is string => typeof n === 'string')
      .map((n) => n.trim())
      .filter((n) => n.length >= 3)
      .sort((a, b) => b.length - a.length);
    msg = maskNames(msg, list);
    stack = maskNames(stack, list);
    if (msg === '') return;
    const r: Report = { kind: (KINDS.has(kind) ? kind : 'script') as ReportKind, msg, stack, at: cut(String(at ?? ''), AT_MAX) };
    if (!gate.allow(`${r.kind}|${r.msg}`, clock())) return;
    if (environment === '') {
      if (waiting.length < WAITING_MAX) waiting.push(r);
      return;
    }
    send(r);
  } catch {
    // reporting never fails its caller
  }
}

export function setErrorEnvironment(env: string): void {
  environment = env;
  const taken = waiting;
  waiting = [];
  if (env !== '') for (const r of taken) send(r);
}

export function errorEnvironment(): string {
  return environment;
}

export function setErrorWhere(label: string): void {
  where = label;
}

export function setErrorNames(supplier: () => unknown[]): void {
  names = supplier;
}

const LABEL = /^[a-z][a-z0-9-]{0,30}$/;

export function whereLabel(view: unknown): string {
  const v = (view && typeof view === 'object' ? view : {}) as Record<string, unknown>;
  const kind = typeof v.kind === 'string' && LABEL.test(v.kind) ? v.kind : 'other';
  const sub = kind === 'place' ? v.id : kind === 'you' || kind === 'studio' ? v.page : undefined;
  const label = typeof sub === 'string' && LABEL.test(sub) ? `${kind}:${sub}` : kind;
  return sliceCodePoints(label, AT_MAX);
}

export async function readErrors(): Promise<ErrorEntry[]> {
  if (!environment || !log) return [];
  try {
    const v = await log.read(environment);
    if (!Array.isArray(v)) return [];
    return v.map((e: Record<string, unknown>) => ({ ...(e as unknown as ErrorEntry), where: typeof e.where === 'string' ? e.where : '' }));
  } catch {
    return [];
  }
}

export async function clearErrors(): Promise<void> {
  if (!environment || !log) return;
  await log.clear(environment);
}

export function dateTimeText(ms: number): string {
  const d = new Date(ms);
  const p2 = (v: number) => String(v).padStart(2, '0');
  return `${String(d.getFullYear()).padStart(4, '0')}-${p2(d.getMonth() + 1)}-${p2(d.getDate())} ${p2(d.getHours())}:${p2(d.getMinutes())}`;
}

export function errorReportText(entries: ErrorEntry[], head: string, cap = 3500): string {
  let text = head;
  for (const e of entries) {
    const lines = String(e.stack ?? '')
      .split('\n')
      .map((l) => l.trim())
      .filter((l) => l !== '' && l !== e.msg)
      .slice(0, 4);
    let block = `\n\n${dateTimeText(e.t)} · ${e.kind} · ${e.where || '-'} · ${e.v} · ${e.os}\n${e.msg}`;
    if (lines.length) block += `\n  ${lines.join('\n  ')}`;
    if (text.length + block.length > cap) break;
    text += block;
  }
  return text;
}

let listenersInstalled = false;
/** `state`: the studio's state as the page asked for it (the environment is read from it). */
export function installErrorListeners(state: Promise<unknown>): void {
  if (listenersInstalled) return;
  listenersInstalled = true;
  window.addEventListener('error', (e: ErrorEvent) => {
    if (!(e instanceof ErrorEvent)) return; // resource load failures are not script errors
    const extra = e.filename ? `at ${e.filename}:${e.lineno}:${e.colno}` : '';
    reportError('script', e.error ?? e.message, where, extra);
  });
  window.addEventListener('unhandledrejection', (e: PromiseRejectionEvent) => {
    reportError('promise', e.reason);
  });
  state
    .then((s) => {
      const env = (s as { environment?: unknown } | null)?.environment;
      if (environment === '' && typeof env === 'string') setErrorEnvironment(env);
    })
    .catch(() => {
      // without the state the reports keep waiting for an environment; the start shows its own failure
    });
}
