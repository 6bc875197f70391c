// The studio's one undo stack: a screen that removed, hid or moved something pushes how to put it back; the toast
// offers Undo and the undo key runs the newest entry.
import { isMac } from '../../platform';
import { translate } from '../../i18n/lang';
import { createStore, onPersonReset } from '../kit3';

export interface UndoEntry {
  label: string;
  action: () => Promise<unknown>;
  at: number;
}

export interface Toast {
  text: string;
  undo: boolean;
  error: boolean;
}

const MAX_ENTRIES = 20;
const LIFETIME = 600_000;
const ENTRY_TOAST = 7000;
const NOTICE_TOAST = 3000;

export const toastStore = createStore<{ toast: Toast | null }>({ toast: null });

let stack: UndoEntry[] = [];
let timer: ReturnType<typeof setTimeout> | null = null;
let clock: () => number = () => Date.now();

/** Test seam: the clock that stamps and expires entries. */
export function setUndoClock(now: () => number): void {
  clock = now;
}

function show(toast: Toast, ms: number): void {
  if (timer !== null) clearTimeout(timer);
  toastStore.set({ toast });
  timer = setTimeout(() => {
    timer = null;
    toastStore.set({ toast: null });
  }, ms);
}

function live(): UndoEntry[] {
  const now = clock();
  stack = stack.filter((e) => now - e.at <= LIFETIME);
  return stack;
}

export function push(label: string, action: () => Promise<unknown>): void {
  stack.push({ label, action, at: clock() });
  if (stack.length > MAX_ENTRIES) stack = stack.slice(-MAX_ENTRIES);
  show({ text: label, undo: true, error: false }, ENTRY_TOAST);
}

export function notice(text: string, duration = NOTICE_TOAST): void {
  show({ text, undo: false, error: false }, duration);
}

export function canUndo(): boolean {
  return live().length > 0;
}

export function undoCount(): number {
  return live().length;
}

export async function undo(): Promise<boolean> {
  const entry = live().pop();
  if (!entry) return false;
  show({ text: entry.label, undo: false, error: false }, ENTRY_TOAST);
  try {
    await entry.action();
    show({ text: translate('nf.undone'), undo: false, error: false }, NOTICE_TOAST);
  } catch (e) {
    const reason = (e instanceof Error ? e.message : String(e)).replace(/^Error: /, '');
    show({ text: translate('nf.undoFailed', { e: reason }), undo: false, error: true }, ENTRY_TOAST);
  }
  return true;
}

/** Empties the stack and hides the toast, so nothing one person did can be undone by the next. */
export function clearUndo(): void {
  stack = [];
  if (timer !== null) clearTimeout(timer);
  timer = null;
  toastStore.set({ toast: null });
}
onPersonReset(clearUndo);

const TEXT_INPUTS = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number', 'date', 'time', 'datetime-local', 'month', 'week', '']);
// The whiteboard and any drawing surface keep their own undo.
const DRAWING = 'canvas, .excalidraw';

function editable(el: Element): boolean {
  if (el instanceof HTMLInputElement) return TEXT_INPUTS.has((el.getAttribute('type') ?? '').toLowerCase());
  if (el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) return true;
  return el.closest('[contenteditable]:not([contenteditable="false"]), [role="textbox"]') !== null;
}

interface KeyPress {
  key: string;
  code?: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  defaultPrevented: boolean;
}

/** Whether this key press is the studio's undo, given what has the focus. */
export function isUndoKey(e: KeyPress, focused: Element | null, mac: boolean = isMac): boolean {
  const mod = mac ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
  if (!mod || e.altKey || e.shiftKey || e.defaultPrevented) return false;
  if (e.key !== 'z' && e.key !== 'Z' && e.code !== 'KeyZ') return false;
  if (focused && (editable(focused) || focused.closest(DRAWING) !== null)) return false;
  return true;
}

let installed = false;
/** Installed once by the shell page. */
export function installUndoKeys(): void {
  if (installed) return;
  installed = true;
  window.addEventListener('keydown', (e) => {
    if (!isUndoKey(e, document.activeElement) || !canUndo()) return;
    e.preventDefault();
    void undo();
  });
}
