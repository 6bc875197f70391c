// The Office controller: what a place of the Office holds (data, models, view settings, selection, proposal) and
// every action that changes the timetable. The actions take their state and effects from outside so they run the
// same in the page and in tests.
import { currentLocale, translate, translateCount } from '../../../i18n/lang';
import {
  $,
  acceptKey,
  basketMates,
  boardData,
  evaluate,
  gate,
  isPlaced,
  isVisible,
  loadOffice,
  namedOffs,
  officeWords,
  opEffect,
  readCommand,
  suggestWeeks,
  type CommandAnswer,
  type BoardData,
  type Clash,
  type Effect,
  type Model,
  type OfficeMe,
  type Offering,
  type Op,
  type Suggestion,
  type Who,
  type Words,
} from '../model';
import { csvName, csvText, EXPORT_DIR } from './csv';
import { saveOfficeExport, showFolder, type ExportsCore } from '../../../frame/exports';

export type Loaded = Awaited<ReturnType<typeof loadOffice>>;
export type DraftKey = 'A' | 'B';
export type ViewKind = 'lanes' | 'grid' | 'table' | 'list';

export type Insp =
  | { kind: 'off'; id: string }
  | { kind: 'prop' }
  | { kind: 'draft'; k: DraftKey }
  | { kind: 'answer'; q: string; res: unknown }
  | { kind: 'roll' }
  | { kind: 'person'; name: string }
  | { kind: 'room'; code: string }
  | { kind: 'req'; id: string };

export interface Proposal {
  op: Op;
  r: Effect;
  reason: string;
}

export interface Derived {
  data: BoardData;
  w: Words;
  pubOps: Op[];
  drafts: { A: Op[]; B: Op[] | null };
  pubModel: Model;
  modelA: Model;
  modelB: Model | null;
  activeKey: DraftKey;
  canDrafts: boolean;
  readOnly: boolean;
  model: Model;
  before: Op[];
}

export interface ViewFacts {
  show: 'draft' | 'pub';
  narrow: boolean;
  active: DraftKey;
}

/** The board models of the loaded Office as the caller sees them now. */
export function derive(who: Who, L: Loaded, f: ViewFacts): Derived {
  const data = boardData(L.A.sheet);
  const w = officeWords(L.pack, data);
  const pubOps = L.A.published.ops;
  const drafts = { A: L.A.draft?.ops ?? [], B: L.B?.draft?.ops ?? null };
  // A unit that never published has nothing live: the published model starts from no offerings at all.
  const pubModel = L.A.unpublished ? evaluate(boardData({ ...L.A.sheet, offerings: [] }), []) : evaluate(data, pubOps);
  const modelA = evaluate(data, [...pubOps, ...drafts.A]);
  const modelB = drafts.B ? evaluate(data, [...pubOps, ...drafts.B]) : null;
  const activeKey: DraftKey = f.active === 'B' && drafts.B ? 'B' : 'A';
  const canDrafts = gate(who, 'drafts') === true;
  const readOnly = f.show === 'pub' || !canDrafts || who.role === 'viewer' || f.narrow;
  const model = readOnly ? pubModel : activeKey === 'B' && modelB ? modelB : modelA;
  const before = readOnly ? pubOps : [...pubOps, ...(activeKey === 'B' ? (drafts.B ?? []) : drafts.A)];
  return { data, w, pubOps, drafts, pubModel, modelA, modelB, activeKey, canDrafts, readOnly, model, before };
}

export interface Receipt {
  t: string;
  s?: string;
  colour?: 'danger' | 'ink' | 'live' | 'dev' | 'ai';
  undo?: () => Promise<string>;
  acts?: { text: string; run: () => void }[];
  stay?: boolean;
}

/** What the actions read: the derived models plus the page's own state. */
export interface Snapshot extends Derived {
  me: OfficeMe;
  who: Who;
  narrow: boolean;
  show: 'draft' | 'pub';
  sample: boolean;
  sel: string | null;
  insp: Insp | null;
  prop: Proposal | null;
  fw: { off: string; list: Suggestion[] } | null;
  moving: { off: string; dw: number } | null;
  warnings: number;
}

export type Patch = Partial<Pick<Snapshot, 'sel' | 'insp' | 'prop' | 'fw' | 'moving'>>;

export interface Io {
  get: () => Snapshot | null;
  set: (p: Patch) => void;
  client: Pick<typeof $, 'keep' | 'takeBack' | 'putBack' | 'sendHead' | 'send' | 'sendBack' | 'undo' | 'acceptClash' | 'unacceptClash' | 'changesOf'>;
  /** The core's export folders; the page's client when not given. */
  exports?: ExportsCore;
  receipt: (r: Receipt) => void;
  reload: () => Promise<void>;
  focusBlock?: (id: string) => void;
}

export const errText = (e: unknown): string => String(e instanceof Error ? e.message : e).replace(/^Error: /, '');

/** Every Office receipt; with the sample source a receipt that is not a danger one says nothing was sent. */
export function sayWith(io: Pick<Io, 'receipt'>, sample: boolean, r: Receipt): void {
  if (!sample || r.colour === 'danger') return io.receipt(r);
  const mark = translate('tt.o.sampleNotSent');
  io.receipt({ ...r, s: r.s ? `${r.s} · ${mark}` : mark });
}

export function officeActions(io: Io) {
  const snap = (): Snapshot => {
    const s = io.get();
    if (!s) throw new Error('The Office is not loaded yet.');
    return s;
  };
  const say = (r: Receipt) => sayWith(io, io.get()?.sample ?? false, r);
  const fail = (title: string, e: unknown) => say({ t: translate(title), s: errText(e), colour: 'danger', stay: true });
  const offIn = (s: Snapshot, id: string): Offering | undefined => s.model.byId.get(id) ?? s.data.offById.get(id);

  function refuseWhy(o: Offering | undefined | null, piece?: number | null): string | null {
    const s = io.get();
    if (!o || !s) return null;
    if (s.narrow) return translate('tt.o.phone');
    if (s.who.role === 'viewer') return translate('tt.o.viewer');
    if (s.show === 'pub') return translate('tt.o.pubShown');
    const g = gate(s.who, 'lanes', o.groups);
    if (g !== true) return s.w.gate(g);
    if (o.modules?.length || (piece !== undefined && piece !== null)) return translate('tt.o.modules', { code: o.code });
    return null;
  }

  function opRefuse(op: Op): { why: string; off: Offering } | null {
    const s = snap();
    for (const id of namedOffs(op)) {
      const o = offIn(s, id);
      const why = refuseWhy(o);
      if (why && o) return { why, off: o };
    }
    return null;
  }

  const askable = (): boolean => {
    const r = io.get()?.who.role;
    return r === 'coord' || r === 'lead';
  };

  function refuse(text: string, off?: Offering | null, ask?: (id: string) => void) {
    const acts = askable() && off && ask ? [{ text: translate('tt.o.askOffice'), run: () => ask(off.id) }] : undefined;
    say({ t: translate('tt.o.notMoved'), s: text, colour: 'danger', stay: true, acts });
  }

  function select(id: string): void {
    const s = io.get();
    if (!s) return;
    const o = offIn(s, id);
    if (o?.hidden && o.mergedInto && o.mergedInto !== id) return select(o.mergedInto);
    io.set({ sel: id, fw: null, insp: { kind: 'off', id } });
  }

  function propose(op0: Op): void {
    const s = snap();
    let op = op0;
    if (op.t === 'move' && op.mates === undefined && op.piece === undefined) {
      const mates = basketMates(s.model, String(op.off));
      if (mates.length) op = { ...op, mates };
    }
    const r = opEffect(s.data, s.before, op, s.model);
    const reason = op.t === 'merge' ? 'oneclass' : r.goneHard.length ? 'clash' : '';
    const sel = op.t === 'merge' ? String(op.keep) : (namedOffs(op)[0] ?? s.sel);
    io.set({ prop: { op, r, reason }, sel, insp: { kind: 'prop' } });
  }

  async function keepProp(): Promise<void> {
    const s = snap();
    const p = s.prop;
    if (!p || !p.reason || opRefuse(p.op)) return;
    let op = p.op;
    if (op.t === 'move') {
      const o = s.model.byId.get(String(op.off));
      if (o && isPlaced(o)) op = { ...op, fw: o.w!, fwe: o.we! };
    }
    const what = s.w.opLabel(op, s.model);
    try {
      const kept = await io.client.keep(s.activeKey, op, p.reason);
      io.set({ prop: null, fw: null, insp: null });
      await io.reload();
      say({
        t: translate('tt.o.kept', { what }),
        s: s.w.reason(p.reason),
        colour: 'live',
        undo: async () => {
          await io.client.takeBack(kept.op);
          await io.reload();
          return translate('tt.o.undone', { what });
        },
      });
    } catch (e) {
      fail('tt.o.notKept', e);
    }
  }

  function cancelProp(): void {
    io.set({ prop: null, fw: null, insp: null });
    say({ t: translate('tt.o.notKeptNothing') });
  }

  async function takeBack(draftKey: DraftKey, id: string): Promise<void> {
    const s = snap();
    const op = (draftKey === 'B' ? (s.drafts.B ?? []) : s.drafts.A).find((x) => x.id === id);
    if (!op) return;
    const what = s.w.opLabel(op, s.model);
    try {
      await io.client.takeBack(op);
      await io.reload();
      say({
        t: translate('tt.o.takenBack', { what }),
        undo: async () => {
          await io.client.putBack(draftKey, op);
          await io.reload();
          return translate('tt.o.putBack', { what });
        },
      });
    } catch (e) {
      fail('tt.o.notDone', e);
    }
  }

  function findWeek(off: string): void {
    const s = snap();
    const list = suggestWeeks(s.data, s.before, off);
    const shows = s.insp?.kind === 'prop' || (s.insp?.kind === 'off' && s.insp.id === off);
    io.set(shows ? { fw: { off, list } } : { fw: { off, list }, sel: off, insp: { kind: 'off', id: off } });
  }

  /** A receipt's undo through the answer's undo id: takes the action back, reloads and says `words`. */
  function undoBy(answer: { undo?: unknown }, words: string): Receipt['undo'] {
    const id = typeof answer.undo === 'string' || typeof answer.undo === 'number' ? String(answer.undo) : null;
    if (!id) return undefined;
    return async () => {
      await io.client.undo(id);
      await io.reload();
      return translate(words);
    };
  }

  async function sendHead(): Promise<void> {
    const s = snap();
    const g = gate(s.who, 'send');
    if (g !== true) return say({ t: translate('tt.o.notSent'), s: s.w.gate(g), colour: 'danger', stay: true });
    try {
      const a = (await io.client.sendHead(s.activeKey)) as { undo?: unknown };
      await io.reload();
      say({
        t: translate('tt.o.sentHead', { head: s.w.head }),
        s: translateCount('tt.o.sentWarn', s.warnings, { n: s.warnings, head: s.w.head }),
        colour: 'live',
        undo: undoBy(a, 'tt.o.notWithThem'),
      });
    } catch (e) {
      fail('tt.o.notSent', e);
    }
  }

  async function takeBackSend(): Promise<void> {
    const s = snap();
    try {
      await io.client.send(s.activeKey, true);
      await io.reload();
      say({ t: translate('tt.o.notWithThem') });
    } catch (e) {
      fail('tt.o.notDone', e);
    }
  }

  /** The Head sends the draft back with a note; true when it went. */
  async function sendBack(note: string): Promise<boolean> {
    try {
      const a = (await io.client.sendBack(note.trim())) as { undo?: unknown };
      await io.reload();
      say({ t: translate('tt.rv.sentBack'), s: translate('tt.rv.sentBackLine'), undo: undoBy(a, 'tt.rv.withYou') });
      return true;
    } catch (e) {
      fail('tt.o.notDone', e);
      return false;
    }
  }

  async function exportCsv(offerings: Offering[], name: string): Promise<void> {
    const s = snap();
    try {
      const path = await saveOfficeExport(name, csvText(offerings, s.w, s.data), io.exports);
      say({
        t: translate('tt.o.exported', { n: offerings.length }),
        s: path,
        acts: [{ text: translate('tt.o.showFolder'), run: () => void showFolder(EXPORT_DIR, io.exports) }],
      });
    } catch (e) {
      fail('tt.o.notExported', e);
    }
  }

  function csvNow(): Promise<void> {
    const s = snap();
    return exportCsv(s.model.offs.filter(isVisible), csvName(s.me.dept.short, s.readOnly, s.activeKey));
  }

  // --- the keyboard move ---

  function startMove(id: string): void {
    const s = snap();
    const o = offIn(s, id);
    if (!o) return;
    const why = refuseWhy(o);
    if (why) return refuse(why, o);
    if (!isPlaced(o)) return findWeek(id);
    io.set({ insp: null, prop: null, sel: id, moving: { off: id, dw: 0 } });
    io.focusBlock?.(id);
  }

  function nudgeMove(d: number): void {
    const s = snap();
    const m = s.moving;
    const o = m && s.model.byId.get(m.off);
    if (!m || !o || !isPlaced(o)) return;
    const dw = m.dw + d;
    if (o.w! + dw < 1 || o.we! + dw > s.data.last) return;
    if (dw === 0) return io.set({ moving: { ...m, dw }, prop: null });
    let op: Op = { t: 'move', off: o.id, w: o.w! + dw, we: o.we! + dw };
    const mates = basketMates(s.model, o.id);
    if (mates.length) op = { ...op, mates };
    const r = opEffect(s.data, s.before, op, s.model);
    io.set({ moving: { ...m, dw }, prop: { op, r, reason: r.goneHard.length ? 'clash' : '' } });
  }

  function endMove(keep: boolean): void {
    const s = snap();
    const m = s.moving;
    if (!m) return;
    if (!keep || m.dw === 0 || !s.prop) {
      io.set({ moving: null, prop: null });
      say({ t: translate('tt.o.putBackWhere') });
      io.focusBlock?.(m.off);
      return;
    }
    io.set({ moving: null, insp: { kind: 'prop' } });
  }

  /** A typed board command: proposes, opens or finds a week at once; any other answer opens in the inspector. */
  function command(text: string): CommandAnswer {
    const s = snap();
    const res = readCommand(text, s.data, s.model, gate(s.who, 'loads') === true);
    const notAi = translate('tt.in.notAi', { from: translate(s.readOnly ? 'tt.in.fromPub' : 'tt.in.fromDraft') });
    if (res.kind === 'propose') {
      propose(res.op);
      const r = opRefuse(res.op);
      if (r) say({ t: translate('tt.o.shownNotKept'), s: r.why, colour: 'danger' });
    } else if (res.kind === 'open') {
      select(res.off);
      const o = offIn(s, res.off);
      say({ t: translate('tt.o.opened', { what: o ? s.w.offLabel(o) : res.off }) });
    } else if (res.kind === 'findWeek') {
      findWeek(res.off);
      say({ t: translate('tt.o.weeksFor', { code: offIn(s, res.off)?.code ?? '' }), s: notAi });
    } else {
      io.set({ insp: { kind: 'answer', q: text, res } });
      say({ t: translate('tt.o.answered'), s: notAi });
    }
    return res;
  }

  // --- clashes accepted with a note ---

  /** Accepts an open hard clash of the active draft with the choice's words; one request at a time is the caller's. */
  async function acceptClash(clash: Clash, choice: string): Promise<boolean> {
    const s = snap();
    try {
      const a = (await io.client.acceptClash(acceptKey(clash), choice, s.activeKey)) as { undo?: unknown };
      await io.reload();
      say({ t: translate('tt.in.acceptedSaid'), s: translate('tt.in.acceptedLine', { head: s.w.head }), colour: 'live', undo: undoBy(a, 'tt.in.blocksAgain') });
      return true;
    } catch (e) {
      fail('tt.o.notDone', e);
      return false;
    }
  }

  /** Takes an accepted clash back by its entry's id (or its accept key when the entry has none). */
  async function unacceptClash(id: string): Promise<void> {
    try {
      const a = (await io.client.unacceptClash(id)) as { undo?: unknown };
      await io.reload();
      say({ t: translate('tt.in.notAccepted'), undo: undoBy(a, 'tt.in.acceptedAgain') });
    } catch (e) {
      fail('tt.o.notDone', e);
    }
  }

  // --- teachers ---

  /** Proposes replacing one teacher of an offering by another, in every week and one way only. */
  function swapTeacher(o: Offering, from: string, to: string): void {
    propose({ t: 'swapx', ra: o.id, rb: '', a: from, b: to, codes: [o.code], week: null });
  }

  /** The change of someone else teaching one week of an offering. */
  const teachOp = (off: string, week: number, fac: string): Op => ({ t: 'teach', off, fac: [fac], w: week, we: week });

  /** The ripple of a change on loads, visiting days, confirmations and tenure, in words; null when not readable. */
  async function ripple(op: Op): Promise<string | null> {
    const s = snap();
    const ch = await io.client.changesOf(s.activeKey, op).catch(() => undefined);
    return ch === undefined ? null : rippleWords(ch);
  }

  /** Keeps "someone else teaches a week" in the active draft with the reason other; true when kept. */
  async function keepTeach(off: string, week: number, fac: string, line: string | null): Promise<boolean> {
    const s = snap();
    const o = offIn(s, off);
    const why = refuseWhy(o);
    if (!o || why) {
      if (why) refuse(why, o);
      return false;
    }
    try {
      const kept = await io.client.keep(s.activeKey, teachOp(off, week, fac), 'other');
      await io.reload();
      say({
        t: translate('tt.in.teachesWeek', { who: fac, code: o.code, week: s.w.wk(week) }),
        ...(line ? { s: line } : {}),
        colour: 'live',
        undo: async () => {
          await io.client.takeBack(kept.op);
          await io.reload();
          return translate('tt.o.takenBackShort');
        },
      });
      return true;
    } catch (e) {
      fail('tt.o.notKept', e);
      return false;
    }
  }

  const dropProp = () => io.set({ prop: null });
  const setProp = (prop: Proposal) => io.set({ prop });

  return { command, dropProp, setProp, acceptClash, unacceptClash, swapTeacher, teachOp, ripple, keepTeach, refuseWhy, opRefuse, refuse, askable, select, propose, keepProp, cancelProp, takeBack, findWeek, sendHead, takeBackSend, sendBack, exportCsv, csvNow, startMove, nudgeMove, endMove, say };
}

export type Actions = ReturnType<typeof officeActions>;

/** The ripple answer in words: "Changes: " and each effect joined by " · ", or the sentence for none. */
export function rippleWords(v: unknown): string {
  const o = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>;
  const list = (k: string) => (Array.isArray(o[k]) ? (o[k] as Record<string, unknown>[]).filter((x) => x && typeof x === 'object') : []);
  const txt = (x: unknown) => (typeof x === 'string' || typeof x === 'number' ? String(x) : '');
  const parts: string[] = [];
  for (const l of list('loads')) parts.push(translate('tt.in.rpLoad', { name: txt(l.name), from: txt(l.from), to: txt(l.to) }));
  for (const d of list('days')) {
    const n = Number(d.to) - Number(d.from);
    if (!Number.isFinite(n)) continue;
    const m = /^\d{4}-(\d{2})$/.exec(txt(d.month));
    const month = m ? new Date(Date.UTC(Number(txt(d.month).slice(0, 4)), Number(m[1]) - 1, 1)).toLocaleString(currentLocale(), { month: 'long', timeZone: 'UTC' }) : txt(d.month);
    parts.push(translate('tt.in.rpDays', { name: txt(d.name), sign: n < 0 ? '−' : '+', n: Math.abs(n).toFixed(1), month }));
  }
  const confirm = Array.isArray(o.confirm) ? (o.confirm as unknown[]).map(txt).filter(Boolean) : [];
  if (confirm.length) parts.push(translate('tt.in.rpConfirm', { names: confirm.join(', ') }));
  for (const t of list('tenure')) parts.push(translate(t.until ? 'tt.in.rpTenure' : 'tt.in.rpTenureNoDate', { name: txt(t.name), until: txt(t.until) }));
  return parts.length ? `${translate('tt.in.rpChanges')}${parts.join(' · ')}.` : translate('tt.in.rpNone');
}

/** The keys of a keyboard move: arrows nudge a week, Enter keeps, Escape puts it back. Answers whether it was one. */
export function moveKey(key: string, a: Pick<Actions, 'nudgeMove' | 'endMove'>): boolean {
  if (key === 'ArrowLeft' || key === 'ArrowRight') a.nudgeMove(key === 'ArrowLeft' ? -1 : 1);
  else if (key === 'Enter') a.endMove(true);
  else if (key === 'Escape') a.endMove(false);
  else return false;
  return true;
}
