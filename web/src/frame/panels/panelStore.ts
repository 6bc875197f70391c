// The page's panels: one model per open slot, the person's memory of how each was left, focus and the window keys.
import { useEffect, useLayoutEffect, useRef } from 'react';
import { createStore, onPersonReset, studioStore, useStore, type Store } from '../kit3';
import {
  DEFAULT_ENV,
  POLICIES,
  enterPanel,
  memoryAfter,
  panelColumn,
  panelControls,
  panelWidth,
  readMemory,
  reducePanel,
  sameMemory,
  shownMode,
  slotKind,
  panelSlot,
  type PanelAction,
  type PanelControls,
  type PanelEnv,
  type PanelKind,
  type PanelMemory,
  type PanelModel,
  type PanelPolicy,
  type PanelState,
  type ShownMode,
} from './panelModel';

export interface Who {
  env: string;
  user: string;
  shared: boolean;
}

export interface PanelsState {
  who: Who | null;
  memory: Record<string, PanelMemory>;
  models: Record<string, PanelModel>;
  env: PanelEnv;
  focus: string | null;
  hosts: string[];
  windows: string[];
}

export interface PanelView {
  kind: PanelKind;
  model: PanelModel;
  state: PanelState;
  shown: ShownMode;
  controls: PanelControls;
  column: number;
  width: number;
  policy: PanelPolicy;
  inWindow: boolean;
}

const storageKey = (who: Who) => `kelm-panels:${who.env}:${who.user}`;
const sameWho = (a: Who | null, b: Who | null) => a === b || (!!a && !!b && a.env === b.env && a.user === b.user && a.shared === b.shared);

const empty = (env: PanelEnv): PanelsState => ({ who: null, memory: {}, models: {}, env, focus: null, hosts: [], windows: [] });

export function createPanels(storage: () => Storage | null) {
  const store: Store<PanelsState> = createStore(empty(DEFAULT_ENV));
  // Slots whose screen holds them open for as long as it is there (the lecture of a lesson room).
  const kept = new Set<string>();

  function load(who: Who): Record<string, PanelMemory> {
    try {
      const text = storage()?.getItem(storageKey(who));
      return text ? readMemory(JSON.parse(text)) : {};
    } catch {
      return {};
    }
  }

  function write(s: PanelsState, memory: Record<string, PanelMemory>): void {
    if (!s.who || s.who.shared) return;
    try {
      storage()?.setItem(storageKey(s.who), JSON.stringify({ v: 1, kinds: memory }));
    } catch {
      // the memory then lasts only for this page
    }
  }

  /** Puts a slot's new model in place and keeps its memory in step. */
  function commit(slot: string, kind: PanelKind, model: PanelModel): void {
    const s = store.get();
    const old = s.memory[slot] ?? {};
    const next = memoryAfter(kind, model, old);
    let memory = s.memory;
    if (!sameMemory(next, s.memory[slot])) {
      memory = { ...s.memory };
      if (next) memory[slot] = next;
      else delete memory[slot];
      write(s, memory);
    }
    store.set({ models: { ...s.models, [slot]: model }, memory });
  }

  const api = {
    store,
    setWho(who: Who | null): void {
      const s = store.get();
      if (sameWho(s.who, who)) return;
      store.set({ ...empty(s.env), who, memory: who ? load(who) : {} });
    },
    setEnv(change: Partial<PanelEnv>): void {
      const env = { ...store.get().env, ...change };
      const e = store.get().env;
      if (env.viewport !== e.viewport || env.sidebar !== e.sidebar || env.canWindow !== e.canWindow) store.set({ env });
    },
    /** A screen enters a panel; unless the entry is explicit, the panel may stay closed. Gives the slot. */
    enter(kind: PanelKind, scope?: string | null, explicit = false, to?: PanelState): string {
      const slot = panelSlot(kind, scope);
      const s = store.get();
      const model = enterPanel(kind, s.memory[slot] ?? {}, explicit, to, s.env);
      if (explicit) commit(slot, kind, model);
      else store.set({ models: { ...s.models, [slot]: model } });
      return slot;
    },
    leave(slot: string): void {
      const s = store.get();
      if (!(slot in s.models)) return;
      const models = { ...s.models };
      delete models[slot];
      store.set({ models, windows: s.windows.filter((w) => w !== slot), focus: s.focus === slot ? null : s.focus });
    },
    dispatch(slot: string, action: PanelAction): boolean {
      const kind = slotKind(slot);
      const s = store.get();
      const model = s.models[slot];
      if (!kind || !model) return false;
      const next = reducePanel(kind, model, action, s.env, s.memory[slot] ?? {});
      if (next === model || (next.state === 'closed' && kept.has(slot))) return false;
      commit(slot, kind, next);
      return true;
    },
    read(slot: string): PanelView | null {
      const kind = slotKind(slot);
      const s = store.get();
      const model = s.models[slot];
      if (!kind || !model) return null;
      return {
        kind,
        model,
        state: model.state,
        shown: shownMode(model, s.env),
        controls: panelControls(kind, model, s.env),
        column: panelColumn(kind, model, s.env),
        width: panelWidth(kind, model, s.env),
        policy: POLICIES[kind],
        inWindow: s.windows.includes(slot),
      };
    },
    markWindow(slot: string, on: boolean): void {
      const w = store.get().windows.filter((x) => x !== slot);
      store.set({ windows: on ? [...w, slot] : w });
    },
    setFocus(slot: string | null): void {
      store.set({ focus: slot });
    },
    /** Marks a slot as drawn; gives the function that unmarks it. */
    host(slot: string): () => void {
      store.set((s) => ({ hosts: [...s.hosts.filter((h) => h !== slot), slot] }));
      return () => store.set((s) => ({ hosts: s.hosts.filter((h) => h !== slot), focus: s.focus === slot ? null : s.focus }));
    },
    focused(): string | null {
      const s = store.get();
      if (s.focus && s.hosts.includes(s.focus)) return s.focus;
      const open = s.hosts.filter((h) => s.models[h] && s.models[h].state !== 'closed');
      return open[open.length - 1] ?? s.hosts[s.hosts.length - 1] ?? null;
    },
    // Helpers that move a panel without touching the memory (a screen's own arrangements, not the person's).
    closeIfUnremembered(slot: string): boolean {
      const s = store.get();
      const model = s.models[slot];
      if (!model || model.state === 'closed' || model.closedByMe || s.memory[slot]?.state) return false;
      store.set({ models: { ...s.models, [slot]: { ...model, state: 'closed' } } });
      return true;
    },
    setStateDirect(slot: string, state: PanelState): void {
      const s = store.get();
      const model = s.models[slot];
      if (!model) return;
      const back = state === 'side' || state === 'wide' ? state : model.back;
      store.set({ models: { ...s.models, [slot]: { ...model, state, back } } });
    },
    /** Gives a panel without a width of its own the width its screen's column starts with; the memory keeps none. */
    startWidth(slot: string, width: number): void {
      const s = store.get();
      const model = s.models[slot];
      if (!model || model.width !== null) return;
      store.set({ models: { ...s.models, [slot]: { ...model, width } } });
    },
    /** Keeps a slot from being closed, by its controls or the panel keys, until the function given back is called. */
    keepOpen(slot: string): () => void {
      kept.add(slot);
      return () => void kept.delete(slot);
    },
    reopen(slot: string): void {
      const model = store.get().models[slot];
      if (model && model.state === 'closed' && !model.closedByMe) api.setStateDirect(slot, model.back);
    },
  };
  return api;
}

export type Panels = ReturnType<typeof createPanels>;

export const panels = createPanels(() => (typeof localStorage === 'undefined' ? null : localStorage));

// The memory belongs to the signed-in person of the environment; a sign-out forgets it all.
function whoNow(): Who | null {
  const s = studioStore.get();
  const env = typeof s.state?.environment === 'string' ? s.state.environment : '';
  return s.signedIn && env && s.myUser ? { env, user: s.myUser, shared: s.sharedPC } : null;
}
studioStore.subscribe(() => panels.setWho(whoNow()));
onPersonReset(() => panels.setWho(null));

export function usePanel(slot: string, p: Panels = panels): PanelView | null {
  // The store's state object is replaced on every change, so reading the slot after it is always current.
  useStore(p.store, (s) => s);
  return p.read(slot);
}

/**
 * Enters a screen's panel while the screen is drawn (explicitly: the screen was asked for) and leaves it when the
 * screen goes. `closed` runs when the panel, once open, is closed by the panel keys or the frame's own close, so the
 * screen goes as by its own way out. `width` is the side width it starts at until the person sizes it.
 */
export function useScreenPanel(kind: PanelKind, scope: string | null, closed: () => void, p: Panels = panels, width?: number): PanelView | null {
  const slot = panelSlot(kind, scope);
  useLayoutEffect(() => {
    p.enter(kind, scope, true);
    if (width !== undefined) p.startWidth(slot, width);
    return () => p.leave(slot);
  }, [kind, scope, slot, p, width]);
  const v = usePanel(slot, p);
  const state = v?.state ?? null;
  const opened = useRef(false);
  const done = useRef(closed);
  done.current = closed;
  useEffect(() => {
    if (state && state !== 'closed') opened.current = true;
    else if (state === 'closed' && opened.current) done.current();
  }, [state]);
  return v;
}

const TYPING = 'input, textarea, select, [contenteditable=""], [contenteditable="true"], [role="dialog"], [role="alertdialog"], [role="menu"], [data-own-esc]';

/** The window-wide panel keys; gives true when the key was taken. */
export function panelKey(e: KeyboardEvent, p: Panels = panels): boolean {
  // A key another handler of the page already took is not taken twice (the shell's own Ctrl+; among them).
  if (e.defaultPrevented) return false;
  const mod = e.ctrlKey || e.metaKey;
  const slot = p.focused();
  if (mod && !e.altKey && !e.shiftKey && e.key === '\\') {
    if (!slot) return false;
    p.dispatch(slot, { t: 'toggle' });
    return true;
  }
  if (mod && !e.altKey && e.shiftKey && e.key === 'Enter') {
    if (!slot) return false;
    p.dispatch(slot, { t: 'full' });
    return true;
  }
  if (mod && !e.altKey && !e.shiftKey && e.key === ';') {
    window.dispatchEvent(new Event('kelm-aside'));
    return true;
  }
  if (e.key === 'Escape' && slot) {
    const target = e.target instanceof Element ? e.target : null;
    if (target?.closest(TYPING)) return false;
    const v = p.read(slot);
    if (!v || v.state === 'closed' || v.state === 'window') return false;
    return p.dispatch(slot, { t: 'esc' });
  }
  return false;
}

/** Installs the panel keys on the window; gives the function that removes them. */
export function installPanelKeys(p: Panels = panels): () => void {
  const onKey = (e: KeyboardEvent) => {
    if (panelKey(e, p)) e.preventDefault();
  };
  window.addEventListener('keydown', onKey);
  return () => window.removeEventListener('keydown', onKey);
}
