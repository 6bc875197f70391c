// My batch's state as plain data: the term's batches, the batch chosen, its page, the sections open, the dialog over
// it and whether a change is under way, with `batchReducer` for each change and the rules the page draws by (the
// page shown for the batch chosen, the sections that need the coordinator first, a change's receipt).
import { arr, obj, str, type Json } from '../model';
import { chosenBatch, openAtFirst, type GroupKind, type Section } from './rules';

export type BatchDialog = { kind: 'rounds' } | { kind: 'group'; group: GroupKind; row: Json | null } | { kind: 'wrong' } | null;

export interface BatchState {
  /** The term's batches as the server gave them; null while they are read. */
  list: Json | null;
  err: string | null;
  /** The batch chosen (its id). */
  sel: string;
  /** The visiting month asked for; null for the one the server shows first. */
  month: string | null;
  page: Json | null;
  /** The sections open; null until the first page says which need the coordinator. */
  open: Set<Section> | null;
  dlg: BatchDialog;
  busy: boolean;
}

export const BATCH_START: BatchState = { list: null, err: null, sel: '', month: null, page: null, open: null, dlg: null, busy: false };

export type BatchAction =
  | { kind: 'listReading' }
  | { kind: 'listRead'; list: Json; stored: string }
  | { kind: 'failed'; err: string }
  | { kind: 'pageRead'; page: Json }
  | { kind: 'pick'; batch: string }
  | { kind: 'month'; month: string }
  | { kind: 'toggle'; section: Section }
  | { kind: 'dialog'; dlg: BatchDialog }
  | { kind: 'busy'; on: boolean };

export function batchReducer(s: BatchState, a: BatchAction): BatchState {
  switch (a.kind) {
    case 'listReading':
      return s.list === null ? s : { ...s, list: null };
    case 'listRead':
      return { ...s, list: a.list, err: null, sel: chosenBatch(arr<Json>(a.list.batches), a.stored) };
    case 'failed':
      return { ...s, err: a.err };
    case 'pageRead':
      // The sections open stay as the person left them; the first page opens those that need the coordinator.
      return { ...s, page: a.page, err: null, open: s.open ?? openAtFirst(a.page) };
    case 'pick':
      // Another batch starts afresh: its own page, its own sections, its first month.
      return { ...s, sel: a.batch, page: null, open: null, month: null };
    case 'month':
      return { ...s, month: a.month };
    case 'toggle': {
      const open = new Set(s.open ?? []);
      if (open.has(a.section)) open.delete(a.section);
      else open.add(a.section);
      return { ...s, open };
    }
    case 'dialog':
      return { ...s, dlg: a.dlg };
    case 'busy':
      return s.busy === a.on ? s : { ...s, busy: a.on };
  }
}

/** The page of the batch chosen; none while another batch's page is still the one read. */
export function shownPage(s: BatchState): Json | null {
  return s.page && str(obj(s.page.batch)?.id) === s.sel ? s.page : null;
}

/** Every section in the order the page lists them. */
export const SECTIONS: Section[] = ['list', 'clashes', 'replies', 'rounds', 'panels', 'visit', 'who'];

/** The sections drawn below those that need the coordinator, in their usual order. */
export function restSections(needs: Section[]): Section[] {
  return SECTIONS.filter((s) => !needs.includes(s));
}

/** The undo the server offers for a change it made; none when its answer names none. */
export function undoOf(answer: Json): string | null {
  return answer.undo === undefined || answer.undo === null ? null : String(answer.undo);
}

export type Said = { t: string; s?: string };

/** A change's receipt: fixed, or made from the server's answer. */
export function saidFor(ok: Said | ((answer: Json) => Said), answer: Json): Said {
  return typeof ok === 'function' ? ok(answer) : ok;
}
