// The controller as a hook: loads the Office, keeps the view settings and the page's state, and hands the places
// one object with the data, the models and the actions.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { studioBar } from '../../../frame/bar';
import {
  $,
  canAskPublish,
  canTakeBack,
  chooseTerm,
  currentUnit,
  gate,
  loadOffice,
  officeSource,
  publishStep,
  PUBLISH_IDLE,
  normTerms,
  termOf,
  whoOf,
  type TermEntry,
  type OfficeMe,
  type PublishEvent,
  type PublishState,
} from '../model';
import { attrSel } from './parts';
import { derive, errText, officeActions, type Insp, type Loaded, type Patch, type Snapshot, type ViewKind } from './controller';

const VIEW_KEY = 'kelm-office.view';
const FOCUS_KEY = 'kelm-office.focus';
const NARROW = '(max-width: 759px)';

function stored(key: string, fallback: string): string {
  try {
    return localStorage.getItem(key) || fallback;
  } catch {
    return fallback;
  }
}
function store(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // A page without storage keeps the setting for its life only.
  }
}

/** Whether the window is narrow, following the window as it changes. */
export function useNarrow(): boolean {
  const q = typeof window !== 'undefined' && window.matchMedia ? window.matchMedia(NARROW) : null;
  const [narrow, setNarrow] = useState(q?.matches ?? false);
  useEffect(() => {
    if (!q) return;
    const on = () => setNarrow(q.matches);
    // A change that came between two draws, while no list was listening, is taken now.
    on();
    q.addEventListener('change', on);
    return () => q.removeEventListener('change', on);
  }, [q]);
  return narrow;
}

// The draft on the board stays chosen when the person moves between the Office places, which each draw the page anew.
const activeDraft = new Map<string, 'A' | 'B'>();

export interface Checks {
  gated: boolean;
  blockers: { k: string; [f: string]: unknown }[];
  warnings: { k: string; [f: string]: unknown }[];
  done: { k: string; [f: string]: unknown }[];
}

export function useOffice(me: OfficeMe, place: string, go: (place: string) => void) {
  const who = useMemo(() => whoOf(me), [me]);
  const [L, setL] = useState<Loaded | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [view, setViewState] = useState<ViewKind>(() => stored(VIEW_KEY, 'lanes') as ViewKind);
  const [focus, setFocusState] = useState(() => stored(FOCUS_KEY, 'All'));
  const [clashOnly, setClashOnly] = useState(false);
  const [show, setShowState] = useState<'draft' | 'pub'>('draft');
  const [active, setActive] = useState<'A' | 'B'>(() => activeDraft.get(currentUnit()) ?? 'A');
  const [page, setPage] = useState<Patch>({ sel: null, insp: null, prop: null, fw: null, moving: null });
  const [checks, setChecks] = useState<Checks | null>(null);
  const [checksErr, setChecksErr] = useState<string | null>(null);
  const [pub, setPub] = useState<PublishState>(PUBLISH_IDLE);
  const [now, setNow] = useState(() => Date.now());
  const narrow = useNarrow();
  const gen = useRef(0);

  // The unit's terms, read once per identity; the next term is the first that starts after today.
  const [terms, setTerms] = useState<TermEntry[]>([]);
  const [termKey, setTermKey] = useState(() => termOf());
  useEffect(() => {
    let live = true;
    $.terms().then(
      (list) => live && setTerms(normTerms({ terms: list })),
      () => { /* without terms the board shows the current term's figures only */ },
    );
    return () => void (live = false);
  }, [me]);
  const nextTerm = terms.find((t) => !t.history && t.start > me.today && t.key !== me.term.id) ?? null;

  const load = useCallback(async () => {
    const n = ++gen.current;
    try {
      const l = await loadOffice(me);
      if (n !== gen.current) return;
      setL(l);
      setErr(null);
    } catch (e) {
      if (n === gen.current) setErr(errText(e));
    }
  }, [me]);
  useEffect(() => {
    void load();
  }, [load]);

  const derived = useMemo(() => (L ? derive(who, L, { show, narrow, active }) : null), [who, L, show, narrow, active]);

  // The check list follows the active draft, the data and the publish state; late answers are dropped.
  const checksGen = useRef(0);
  useEffect(() => {
    if (!derived || me.can.drafts !== true) return;
    const n = ++checksGen.current;
    $.checks(derived.activeKey)
      .then((a) => {
        if (n !== checksGen.current) return;
        const o = (a ?? {}) as Partial<Checks>;
        setChecks({ gated: o.gated !== false, blockers: o.blockers ?? [], warnings: o.warnings ?? [], done: o.done ?? [] });
        setChecksErr(null);
      })
      .catch((e: unknown) => n === checksGen.current && setChecksErr(errText(e)));
  }, [derived, me, pub.s]);

  const snapRef = useRef<Snapshot | null>(null);
  const snapshot: Snapshot | null = derived
    ? {
        ...derived,
        me,
        who,
        narrow,
        show,
        sample: officeSource() === 'fixture',
        sel: page.sel ?? null,
        insp: page.insp ?? null,
        prop: page.prop ?? null,
        fw: page.fw ?? null,
        moving: page.moving ?? null,
        warnings: checks?.warnings.length ?? 0,
      }
    : null;
  snapRef.current = snapshot;

  const actions = useMemo(
    () =>
      officeActions({
        get: () => snapRef.current,
        set: (p) => {
          if (snapRef.current) snapRef.current = { ...snapRef.current, ...p };
          setPage((s) => ({ ...s, ...p }));
        },
        client: $,
        receipt: (r) => studioBar.ops.receipt({ ...r, colour: r.colour }),
        reload: load,
        focusBlock: (id) => requestAnimationFrame(() => document.querySelector<HTMLElement>(attrSel('data-blk', id))?.focus()),
      }),
    [load],
  );

  // --- publishing (the review place starts it) ---
  const pubRef = useRef(pub);
  pubRef.current = pub;
  const step = (ev: PublishEvent) => setPub((st) => (pubRef.current = publishStep(st, ev)));
  const askPublish = () => {
    if (!derived || narrow || gate(who, 'publish') !== true || !canAskPublish(pubRef.current)) return;
    const board = derived.activeKey === 'B' ? L?.B : L?.A;
    step({ e: 'ask', draft: derived.activeKey, version: board?.version ?? '' });
  };
  const noPublish = () => step({ e: 'no' });
  const yesPublish = async () => {
    const st = pubRef.current;
    if (st.s !== 'confirming') return;
    step({ e: 'yes' });
    try {
      const { token } = await $.publishToken(st.draft, st.version);
      const p = await $.publish(st.draft, st.version, token);
      step({ e: 'sent', id: p.id, undoUntil: p.undoUntil });
      const time = new Date(p.undoUntil).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
      actions.say({
        t: translate('tt.pub.done'),
        s: translate('tt.o.pubLine', { time }),
        colour: 'live',
        acts: [{ text: translate('tt.pub.undo'), run: () => void undoPublish() }],
      });
    } catch (e) {
      step({ e: 'fail', why: errText(e) });
      actions.say({ t: translate('tt.pub.failed'), s: errText(e), colour: 'danger', stay: true });
      void load();
    }
  };
  const undoPublish = async () => {
    const st = pubRef.current;
    if (!canTakeBack(st, Date.now()) || st.s !== 'pending') return;
    step({ e: 'undo' });
    try {
      await $.undoPublish(st.id);
      step({ e: 'undone' });
      await load();
      actions.say({ t: translate('tt.pub.undone'), s: translate('tt.pub.undoneLine') });
    } catch (e) {
      step({ e: 'fail', why: errText(e) });
      actions.say({ t: translate('tt.pub.failed'), s: errText(e), colour: 'danger', stay: true });
    }
  };
  useEffect(() => {
    if (pub.s !== 'pending') return;
    const id = pub.id;
    const t = setInterval(() => {
      const at = Date.now();
      setNow(at);
      if (at < pub.undoUntil) return;
      $.publishState(id)
        .then((a) => step({ e: 'state', state: a.state, undoUntil: a.undoUntil }))
        .catch(() => step({ e: 'tick', now: Date.now() }));
    }, 1000);
    return () => clearInterval(t);
  }, [pub]);
  useEffect(() => {
    if (pub.s !== 'live') return;
    const id = pub.id;
    void (async () => {
      const a = await $.publishState(id).catch(() => null);
      const n = a ? Number(a.people ?? 0) + Number(a.groups ?? 0) : 0;
      await load();
      actions.say({ t: translate('tt.pub.done'), s: translate(n === 1 ? 'tt.pub.notes1' : 'tt.pub.notes', { n }), colour: 'live' });
    })();
  }, [pub, load, actions]);
  // Leaving the place cancels a confirmation.
  useEffect(() => () => step({ e: 'no' }), [place]);

  return {
    me,
    place,
    go,
    who,
    L,
    err,
    load,
    snapshot,
    checks,
    checksErr,
    view,
    setView: (v: ViewKind) => (store(VIEW_KEY, v), setViewState(v)),
    focus,
    setFocus: (f: string) => (store(FOCUS_KEY, f), setFocusState(f)),
    clashOnly,
    setClashOnly,
    show,
    setShow: (s: 'draft' | 'pub') => (setShowState(s), actions.dropProp()),
    setActive: (k: 'A' | 'B') => (activeDraft.set(currentUnit(), k), setActive(k), setPage((p) => ({ ...p, prop: null }))),
    narrow,
    terms,
    termKey,
    nextTerm,
    chooseTerm: (key: string) => {
      chooseTerm(key);
      setTermKey(termOf());
      setPage((p) => ({ ...p, sel: null, insp: null, prop: null, fw: null, moving: null }));
      void load();
    },
    pub,
    now,
    askPublish,
    noPublish,
    yesPublish,
    undoPublish,
    setInsp: (insp: Insp | null) => setPage((p) => ({ ...p, insp })),
    can: (cap: string, batches: string[] = []) => gate(who, cap, batches),
    ...actions,
  };
}

export type C = ReturnType<typeof useOffice>;
