// What an Office place declares to the studio bar: the selected course as its subject, the board's typed commands,
// private notes and notes to the office or the Head, the Office's actions and a chip per draft.
import { translate, translateCount } from '../../../i18n/lang';
import type { About, BarDestination, Receipt, ScreenContext } from '../../../frame/bar';
import { $, FOCUS, isVisible, type Offering } from '../model';
import { askBus, findOffering, usable, wrennaState } from '../more';
import type { C } from './useOffice';

export const MINE_KEY = 'kelm-office.mine';

export interface PrivateNote {
  id: string;
  text: string;
  about: string | null;
  at: number;
}

function readMine(): PrivateNote[] {
  try {
    const v = JSON.parse(localStorage.getItem(MINE_KEY) ?? '[]') as unknown;
    return Array.isArray(v) ? (v as PrivateNote[]) : [];
  } catch {
    return [];
  }
}
function writeMine(list: PrivateNote[]): void {
  try {
    localStorage.setItem(MINE_KEY, JSON.stringify(list));
  } catch {
    // a page without storage keeps no private notes
  }
}

/** Keeps a private note; answers its id. */
export function keepMine(text: string, about: string | null, now = Date.now()): string {
  const note = { id: `m${crypto.randomUUID()}`, text, about, at: now };
  writeMine([...readMine(), note]);
  return note.id;
}
export const dropMine = (id: string): void => writeMine(readMine().filter((n) => n.id !== id));

const dest = (id: string, audience: BarDestination['audience'], label: string, sub: string, vars?: Record<string, unknown>): BarDestination => ({
  id,
  audience,
  label,
  sub,
  needs: [],
  ...(vars ? { vars } : {}),
});

export function aboutOf(o: Offering | undefined, c: C): About | undefined {
  if (!o) return undefined;
  const prog = c.snapshot?.data.groupById.get(o.groups[0] ?? '')?.prog;
  const colour = FOCUS.find((f) => f.prog === prog)?.colour ?? 6;
  return { label: `${o.code} ${o.title}`.trim(), kind: 'office', ref: o.id, hue: `var(--cc-${colour})` };
}

/** The bar's context for an Office place; null before the data are ready. */
export function officeBarContext(c: C): ScreenContext | null {
  const s = c.snapshot;
  if (!s) return null;
  const role = s.who.role;
  const head = s.w.head;
  const editable = !c.narrow;
  const sel = s.sel ? (s.model.byId.get(s.sel) ?? s.data.offById.get(s.sel)) : undefined;
  const to: BarDestination[] = [];
  const send: ScreenContext['send'] = {};
  if (editable) {
    to.push(dest('board', 'self', 'tt.bar.board', 'tt.bar.boardSub'));
    send.board = async (words) => {
      c.command(words);
      return null;
    };
  }
  // The drafting assistant, while it is usable: only the offering's id leaves the page, never the typed words.
  const wrenna = wrennaState.get();
  if (editable && !s.readOnly && usable(wrenna)) {
    to.push(dest('wrenna', 'ai', 'tt.n.name', wrenna!.own ? 'tt.d.wrennaOwnSub' : 'tt.d.wrennaSub'));
    send.wrenna = async (words) => {
      const shown = sel && isVisible(sel) ? sel.id : null;
      const off = shown ?? findOffering(words, [...s.model.byId.values()].map((o) => ({ id: o.id, code: o.code, hidden: !isVisible(o) })));
      if (!off) return { t: translate('tt.n.pickFirst'), colour: 'ai' };
      askBus.ask(off);
      requestAnimationFrame(() => requestAnimationFrame(() => c.select(off)));
      return { t: translate('tt.n.asked', { code: s.model.byId.get(off)?.code ?? '' }), s: translate('tt.n.askedSub'), colour: 'ai' };
    };
  }
  to.push({ ...dest('me', 'self', 'tt.bar.me', 'tt.bar.meSub'), private: true });
  send.me = async (words, _d, about) => {
    const id = keepMine(words, about?.label ?? null);
    const r: Receipt = {
      t: translate('tt.bar.kept'),
      undo: async () => (dropMine(id), translate('tt.bar.dropped')),
    };
    return r;
  };
  const noteTo = (who: 'office' | 'head') => async (words: string, _d: BarDestination, about: About | null): Promise<Receipt> => {
    const { id } = await $.request({ kind: 'note', to: who, text: words, about: about?.label ?? null, off: sel?.id ?? null });
    const name = who === 'head' ? head : translate('tt.bar.theOffice');
    return {
      t: translate('tt.bar.sentTo', { to: name }),
      undo: async () => (await $.withdraw(id), translate('tt.bar.withdrawn')),
    };
  };
  if (role !== 'office') {
    to.push(dest('office', 'team', 'tt.bar.office', 'tt.bar.noteSub'));
    send.office = noteTo('office');
  }
  if (role !== 'head') {
    to.push(dest('head', 'person', 'tt.bar.head', 'tt.bar.noteSub', { head }));
    send.head = noteTo('head');
  }
  // One target per teacher of the selected course: a note kept with the draft for the next publish note.
  if (sel && !s.readOnly && c.can('drafts') === true) {
    for (const name of sel.fac) {
      const id = `t:${name}`;
      to.push({ ...dest(id, 'person', 'tt.bar.teacher', 'tt.bar.teacherSub', { name }), name });
      send[id] = async (words, _d, about) => {
        const n = await $.teacherNote(name, words, about?.label ?? null);
        return {
          t: translate('tt.bar.teacherKept', { name }),
          undo: async () => (await $.dropNote(n.id), translate('tt.bar.dropped')),
        };
      };
    }
  }
  const may = (cap: string) => c.can(cap) === true;
  const mayPublish = role === 'head' || may('publish');
  const needSel = (run: (o: Offering) => void) => () => {
    if (sel) return run(sel);
    c.say({ t: translate('tt.bar.pickFirst', { x: translate('tt.bar.select') }), colour: 'danger' });
  };
  const actions = [
    ...(may('import') ? [{ cmd: 'import', label: translate('tt.bar.import'), run: () => c.go('setup') }] : []),
    ...(c.nextTerm && may('term') ? [{ cmd: 'start', label: translate('tt.ro.title', { term: c.nextTerm.name }), run: () => c.setInsp({ kind: 'roll' }) }] : []),
    ...(may('export') ? [{ cmd: 'export', label: translate('tt.bd.exportCsv'), run: () => void c.csvNow() }] : []),
    ...(may('rosters') ? [{ cmd: 'invite', label: translate('tt.bar.invite'), run: () => c.go('people') }] : []),
    { cmd: 'find', label: translate('tt.in.findWeek'), run: needSel((o) => c.findWeek(o.id)) },
    { cmd: 'oneclass', label: translate('tt.in.oneClassTitle'), run: needSel((o) => c.select(o.id)) },
    ...(may('drafts') ? [{ cmd: 'compare', label: translate('tt.bar.compare'), run: () => c.go('whatif') }] : []),
    mayPublish
      ? { cmd: 'review', label: translate('tt.o.reviewPublish'), run: () => c.go('review') }
      : { cmd: 'send', label: translate('tt.bar.sendDraft', { head }), why: may('send') ? undefined : s.w.gate(c.can('send')), run: () => void c.sendHead() },
    {
      cmd: 'clashes',
      label: translate(c.clashOnly ? 'tt.bar.showAll' : 'tt.bar.clashOnly'),
      run: () => (c.setClashOnly(!c.clashOnly), c.go('board')),
    },
  ];
  const chips: ScreenContext['chips'] = [];
  if (!s.readOnly) {
    const keys: ('A' | 'B')[] = s.drafts.B ? ['A', 'B'] : ['A'];
    for (const k of keys) {
      const n = (k === 'B' ? s.drafts.B : s.drafts.A)?.length ?? 0;
      chips.push({
        key: `draft-${k}`,
        title: `${s.drafts.B ? translate('tt.bd.draftK', { k }) : translate('tt.bd.draft')} · ${translateCount('tt.bar.nChanges', n, { n })}`,
        sub: translate(k === s.activeKey ? 'tt.bar.onBoard' : 'tt.bar.notPublished'),
        on: k === s.activeKey,
        open: () => c.setInsp({ kind: 'draft', k }),
      });
    }
    if (s.prop && s.insp?.kind !== 'prop')
      chips.push({ key: 'prop', title: translate('tt.bar.proposed', { what: s.w.opLabel(s.prop.op, s.model) }), sub: translate('tt.bar.notKept'), open: () => c.setInsp({ kind: 'prop' }) });
  }
  const mayChange = may('lanes') || role === 'coord';
  return {
    to,
    toDefault: editable ? 'board' : 'me',
    toExplicit: true,
    send,
    about: aboutOf(sel, c),
    placeholder: c.narrow ? undefined : translate(mayChange ? 'tt.bar.phCommand' : 'tt.bar.phAsk'),
    actions,
    chips,
    hideThreads: ['watch', 'make', 'live'],
  };
}
