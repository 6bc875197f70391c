// How the person last arranged a course room (panes, their order, the Easel and its width), kept on this computer
// per environment and room, and which panes the person may have at all. The course room and the teaching area read
// it; the person's record (/v1/me) sets the sketch switch and whether the ai pane is offered.
import { useSyncExternalStore } from 'react';
import { onPersonReset } from '../kit3/localKeys';

export const PANES = ['lessons', 'kelmhub', 'design', 'sketch', 'ai'] as const;
export type Pane = (typeof PANES)[number];
export type EaselView = 'watch' | 'side' | 'make';

export interface Arrangement {
  ratio: number;
  right: Pane | null;
  order: Pane[];
  main: Pane | null;
  easel: boolean;
  easelWidth: number;
  last: Pane | null;
  view: 'make' | 'side';
  sideOff: boolean;
}

export const defaultArrangement = (): Arrangement => ({ ratio: 0.5, right: null, order: [...PANES], main: null, easel: false, easelWidth: 600, last: null, view: 'side', sideOff: false });

const isPane = (v: unknown): v is Pane => typeof v === 'string' && (PANES as readonly string[]).includes(v);

// What the latest /v1/me said: whether the person is staff, and the sketch switch.
let me = { staff: true, sketch: true };
const listeners = new Set<() => void>();
function setMe(next: { staff: boolean; sketch: boolean }): void {
  if (next.staff === me.staff && next.sketch === me.sketch) return;
  me = next;
  for (const l of [...listeners]) l();
}
const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => listeners.delete(l);
};
const snapshot = () => me;

/** The availability rule, drawn again when the person's record changes it. */
export function usePaneAvailable(): (pane: Pane) => boolean {
  const now = useSyncExternalStore(subscribe, snapshot, snapshot);
  return (pane) => (pane === 'ai' ? now.staff : pane === 'sketch' ? now.sketch : true);
}

export function paneAvailable(pane: Pane): boolean {
  if (pane === 'ai') return me.staff;
  if (pane === 'sketch') return me.sketch;
  return true;
}

export function setSketchSwitchFromMe(answer: unknown): void {
  if (!answer || typeof answer !== 'object') return;
  const a = answer as { staff?: unknown; tools?: unknown };
  const staff = typeof a.staff === 'boolean' ? a.staff : me.staff;
  const tools = a.tools;
  if (!tools || typeof tools !== 'object' || !('sketch' in tools)) {
    setMe({ staff, sketch: me.sketch });
    return;
  }
  const sketch = (tools as { sketch?: unknown }).sketch;
  setMe({ staff, sketch: typeof sketch === 'string' && sketch.trim() !== '' });
}

export function resetSketchSwitch(): void {
  setMe({ staff: true, sketch: true });
}
onPersonReset(resetSketchSwitch);

export const arrangementKey = (environment: string, room: string) => `kelm-desk:${environment}:${room}`;

const num = (v: unknown, fallback: number) => (typeof v === 'number' && Number.isFinite(v) && v !== 0 ? v : fallback);
const shown = (v: unknown): Pane | null => (isPane(v) && paneAvailable(v) ? v : null);

export function parseArrangement(text: string | null): Arrangement {
  let raw: unknown;
  try {
    raw = text === null ? null : JSON.parse(text);
  } catch {
    raw = null;
  }
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return defaultArrangement();
  const r = raw as Record<string, unknown>;
  const order: Pane[] = [];
  for (const p of Array.isArray(r.order) ? r.order : []) if (isPane(p) && !order.includes(p)) order.push(p);
  for (const p of PANES) if (!order.includes(p)) order.push(p);
  return {
    ratio: num(r.ratio, 0.5),
    right: shown(r.right),
    order,
    main: shown(r.main),
    easel: r.easel === true,
    easelWidth: Math.min(1400, Math.max(460, num(r.easelWidth, 600))),
    last: shown(r.last),
    view: r.view === 'make' ? 'make' : 'side',
    sideOff: r.sideOff === true,
  };
}

export function readArrangement(environment: string, room: string): Arrangement {
  let text: string | null = null;
  try {
    text = localStorage.getItem(arrangementKey(environment, room));
  } catch {
    // storage unreadable: the default arrangement
  }
  return parseArrangement(text);
}

export function writeArrangement(environment: string, room: string, a: Arrangement): void {
  try {
    localStorage.setItem(arrangementKey(environment, room), JSON.stringify(a));
  } catch {
    // storage full or off: the arrangement lasts only for this page
  }
}

export function firstPane(last: string | null | undefined): Pane {
  return isPane(last) && last !== 'kelmhub' && paneAvailable(last) ? last : 'lessons';
}

export function easelView(a: Pick<Arrangement, 'easel' | 'view'>, narrow: boolean): EaselView {
  if (!a.easel) return 'watch';
  return narrow ? 'make' : a.view;
}

export function withEaselView(a: Arrangement, view: EaselView): Arrangement {
  return view === 'watch' ? { ...a, easel: false } : { ...a, easel: true, view };
}

export function toggledEaselView(a: Pick<Arrangement, 'easel'>, narrow: boolean): EaselView {
  if (a.easel) return 'watch';
  return narrow ? 'make' : 'side';
}

export function easelViewsOffered(narrow: boolean): EaselView[] {
  return narrow ? ['watch', 'make'] : ['watch', 'side', 'make'];
}

/** The surface a studio link opens: a pane, the Easel ("easel"), or for an "open" link of another name that name. */
export function linkSurface(kind: 'open' | 'markup', requested: string | null | undefined, available: (p: Pane) => boolean = paneAvailable): string {
  const toMarkup = () => (available('sketch') ? 'sketch' : 'easel');
  const wanted = requested || toMarkup();
  if (wanted === 'easel') return 'easel';
  if (isPane(wanted)) {
    if (!available(wanted)) return 'easel';
    return kind === 'markup' && wanted === 'lessons' ? toMarkup() : wanted;
  }
  return kind === 'markup' ? toMarkup() : wanted;
}
