// Page parts shared by every screen, so the studio feels like one program.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { translate } from '../../i18n/lang';
import { arrowStep, useRadioGroup } from './keys';

const FOCUSABLE = 'button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])';

function visible(el: Element): boolean {
  return (el as HTMLElement).getClientRects().length > 0;
}

function focusables(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => !(el as HTMLButtonElement).disabled && !(el instanceof HTMLInputElement && el.type === 'hidden') && visible(el),
  );
}

export function focusAfter(element: Element, backwards = false): void {
  if (backwards) return (element as HTMLElement).focus?.();
  const all = focusables(document.body);
  const next = all.find((el) => element.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING && !element.contains(el));
  next?.focus();
}

function useFocusReturn(cardRef: React.RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const card = cardRef.current;
    if (card && !card.contains(document.activeElement)) card.focus();
    return () => {
      if (before && before.isConnected) before.focus();
    };
  }, [cardRef]);
}

function trapTab(e: ReactKeyboardEvent, card: HTMLElement): void {
  if (e.key !== 'Tab') return;
  const list = focusables(card);
  if (!list.length) return;
  const first = list[0]!;
  const last = list[list.length - 1]!;
  if (e.shiftKey && (document.activeElement === first || document.activeElement === card)) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && document.activeElement === last) {
    e.preventDefault();
    first.focus();
  }
}

export function LookDialog({ title, className, alert, children }: { title: string; className?: string; alert?: boolean; children: ReactNode }) {
  const card = useRef<HTMLDivElement>(null);
  useFocusReturn(card);
  const onKey = (e: ReactKeyboardEvent) => {
    const c = card.current;
    if (!c) return;
    if (e.key === 'Escape') {
      const dismiss = c.querySelector<HTMLButtonElement>('[data-dismiss]:not(:disabled)');
      if (dismiss) {
        e.preventDefault();
        e.stopPropagation();
        dismiss.click();
      }
    } else trapTab(e, c);
  };
  const clickDismiss = () => card.current?.querySelector<HTMLElement>('[data-dismiss]')?.click();
  return (
    <div className={`look-dialog ${className ?? ''}`}>
      <div ref={card} className="look-card" role={alert ? 'alertdialog' : 'dialog'} aria-modal="true" aria-label={title} tabIndex={-1} onKeyDown={onKey}>
        <div className="dlg-head">
          <h2 className="dlg-title">{title}</h2>
          <button type="button" className="dlg-x" aria-label={translate('reel.close')} onClick={clickDismiss}>
            ✕
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}

export function Dialog(props: { title: string; className?: string; alert?: boolean; children: ReactNode }) {
  return <LookDialog {...props} className={`v3 v3-dialog ${props.className ?? ''}`} />;
}

export function DialogFoot({ children }: { children: ReactNode }) {
  return <div className="v3-dfoot">{children}</div>;
}

/** The element the studio's screens are drawn in; a framed screen covers only it. */
function contentArea(): HTMLElement | null {
  return document.querySelector<HTMLElement>('.content');
}

function useContentRect(on: boolean): DOMRect | null {
  const [rect, setRect] = useState<DOMRect | null>(null);
  useLayoutEffect(() => {
    if (!on) return;
    const area = contentArea();
    if (!area) return;
    const measure = () => setRect(area.getBoundingClientRect());
    measure();
    const watch = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    watch?.observe(area);
    window.addEventListener('resize', measure);
    return () => {
      watch?.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, [on]);
  return rect;
}

// While a framed screen is open the rest of the content area cannot be reached; only what this made inert is freed.
function useInertContent(on: boolean, box: React.RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const area = contentArea();
    if (!on || !area) return;
    const made: HTMLElement[] = [];
    for (const child of [...area.children] as HTMLElement[]) {
      if (child.contains(box.current) || child.inert) continue;
      child.inert = true;
      made.push(child);
    }
    return () => {
      for (const el of made) el.inert = false;
    };
  }, [on, box]);
}

export function Screen(props: {
  id?: string;
  label: string;
  onBack: () => void;
  busy?: boolean;
  onKey?: (e: ReactKeyboardEvent) => void;
  className?: string;
  framed?: boolean;
  children: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  useFocusReturn(box);
  const framed = props.framed === true;
  const rect = useContentRect(framed);
  useInertContent(framed, box);
  const style: React.CSSProperties | undefined =
    framed && rect ? { position: 'fixed', top: rect.top, left: rect.left, width: rect.width, height: rect.height } : undefined;
  const screen = (
    <div
      ref={box}
      id={props.id}
      className={`v3 v3-screen${framed ? ' is-framed' : ''} ${props.className ?? ''}`}
      role="dialog"
      aria-modal={framed ? undefined : 'true'}
      aria-label={props.label}
      tabIndex={-1}
      style={style}
      onKeyDown={(e) => {
        props.onKey?.(e);
        if (e.key === 'Escape' && !e.defaultPrevented && !props.busy) {
          e.preventDefault();
          props.onBack();
        }
      }}
    >
      {props.children}
    </div>
  );
  return framed ? createPortal(screen, document.body) : screen;
}

export type ButtonKind = 'primary' | 'quiet' | 'plain';
const KIND_CLASS: Record<ButtonKind, string> = { primary: 'primary', quiet: 'sec-act', plain: 'pane-btn' };

export function Button({ kind = 'plain', onClick, children, disabled }: { kind?: ButtonKind; onClick?: () => void; children: ReactNode; disabled?: boolean }) {
  return (
    <button type="button" className={KIND_CLASS[kind]} onClick={onClick} disabled={disabled}>
      {children}
    </button>
  );
}

export function Buttons({ flush, children }: { flush?: boolean; children: ReactNode }) {
  return <div className={`v3-btns${flush ? ' is-flush' : ''}`}>{children}</div>;
}

export function Said({ ok = true, className, children, ...data }: { ok?: boolean; className?: string; children: ReactNode } & { [k: `data-${string}`]: string }) {
  return (
    <p className={`v3-said${className ? ` ${className}` : ''}${ok ? '' : ' is-err'}`} role={ok ? 'status' : 'alert'} {...data}>
      {children}
    </p>
  );
}

/** The one line that tells the person something failed: read out at once (role "alert"), its words given by the caller. */
export function ErrorLine({ className, children, ...data }: { className?: string; children: ReactNode } & { [k: `data-${string}`]: string | boolean | undefined }) {
  return (
    <p className={className} role="alert" {...data}>
      {children}
    </p>
  );
}

export function Loading() {
  return (
    <p className="loading" role="status">
      {translate('common.loading')}
    </p>
  );
}

export function Empty({ children }: { children: ReactNode }) {
  return <p className="empty">{children}</p>;
}
export function EmptyLine({ children }: { children: ReactNode }) {
  return <p className="v3-empty">{children}</p>;
}

export function SearchField({ label, className, id, value, onChange, onSubmit }: { label: string; className?: string; id?: string; value: string; onChange: (v: string) => void; onSubmit?: () => void }) {
  const input = (
    <label className={`search ${className ?? ''}`}>
      <span className="vh">{label}</span>
      <Icon name="search" />
      <input type="search" id={id} placeholder={label} value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
  if (!onSubmit) return input;
  return (
    <form
      role="search"
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      {input}
    </form>
  );
}

/** Arrow keys of tab lists: move to the next enabled tab, wrapping; Home and End to the ends. */
export function tabKeys(e: ReactKeyboardEvent<HTMLElement> | KeyboardEvent): void {
  const list = (e.currentTarget as HTMLElement | null)?.closest('[role="tablist"]');
  if (!list) return;
  const tabs = [...list.querySelectorAll<HTMLButtonElement>('[role="tab"]')].filter((t) => !t.disabled);
  const j = arrowStep(e.key, tabs.indexOf(document.activeElement as HTMLButtonElement), tabs.length, 'row');
  if (j < 0 || !tabs[j]) return;
  e.preventDefault();
  tabs[j]!.focus();
  tabs[j]!.click();
}

export interface Option<T extends string> {
  id: T;
  label: string;
  lang?: string;
}

/** Keeps the chosen element of a list that is wider than its box in view, with 16 px to spare. */
function useChosenInView(list: React.RefObject<HTMLElement | null>, selector: string, value: string): void {
  useEffect(() => {
    const box = list.current;
    if (!box || box.scrollWidth <= box.clientWidth) return;
    const chosen = box.querySelector<HTMLElement>(selector);
    if (!chosen) return;
    const left = chosen.offsetLeft - box.offsetLeft;
    if (left - 16 < box.scrollLeft) box.scrollLeft = Math.max(0, left - 16);
    else if (left + chosen.offsetWidth + 16 > box.scrollLeft + box.clientWidth) box.scrollLeft = left + chosen.offsetWidth + 16 - box.clientWidth;
  }, [list, selector, value]);
}

export function Tabs<T extends string>({ label, tabs, value, onChange, className }: { label: string; tabs: Option<T>[]; value: T; onChange: (v: T) => void; className?: string }) {
  const chosen = tabs.some((t) => t.id === value) ? value : tabs[0]?.id;
  const list = useRef<HTMLDivElement>(null);
  useChosenInView(list, '[aria-selected="true"]', value);
  return (
    <div ref={list} role="tablist" aria-label={label} className={`v3-tabs ${className ?? ''}`}>
      {tabs.map((t) => (
        <button key={t.id} type="button" role="tab" aria-selected={t.id === value} tabIndex={t.id === chosen ? 0 : -1} onKeyDown={tabKeys} onClick={() => onChange(t.id)}>
          {t.label}
        </button>
      ))}
    </div>
  );
}

export function Pills<T extends string>({ label, options, value, onChange, className }: { label: string; options: Option<T>[]; value: T; onChange: (v: T) => void; className?: string }) {
  const list = useRef<HTMLDivElement>(null);
  useChosenInView(list, '[aria-pressed="true"]', value);
  return (
    <div ref={list} role="group" aria-label={label} className={`v3-pills ${className ?? ''}`}>
      {options.map((o) => (
        <button key={o.id} type="button" aria-pressed={o.id === value} lang={o.lang} onClick={() => onChange(o.id)}>
          {o.id === value ? '✓ ' : ''}
          {o.label}
        </button>
      ))}
    </div>
  );
}

export function ModeSwitch<T extends string>({ label, value, options, onChange, className }: { label: string; value: T; options: Option<T>[]; onChange: (v: T) => void; className?: string }) {
  const radio = useRadioGroup(options, value, onChange);
  return (
    <div role="radiogroup" aria-label={label} className={`v3-modeseg ${className ?? ''}`}>
      {options.map((o, i) => (
        <button key={o.id} {...radio(i)} lang={o.lang}>
          {o.label}
        </button>
      ))}
    </div>
  );
}

export function FocusReturn({ fallback }: { fallback?: () => HTMLElement | null }) {
  const remembered = useRef<Element | null>(null);
  const fb = useRef(fallback);
  useLayoutEffect(() => {
    fb.current = fallback;
  });
  useEffect(() => {
    remembered.current = document.activeElement;
    return () => {
      const el = remembered.current;
      requestAnimationFrame(() => {
        const a = document.activeElement;
        if (a && a !== document.body && a.isConnected) return;
        if (el && el.isConnected) (el as HTMLElement).focus({ preventScroll: true });
        else fb.current?.()?.focus({ preventScroll: true });
      });
    };
  }, []);
  return null;
}

export type MenuItem = { label: string; action: () => void; kind?: 'act' | 'go' | 'out' | 'panel' } | 'hr' | { group: string; items: MenuItem[] };

export function cleanItems(items: MenuItem[]): MenuItem[] {
  const out: MenuItem[] = [];
  for (const it of items) {
    if (it === 'hr') {
      if (out.length && out[out.length - 1] !== 'hr') out.push(it);
    } else if ('group' in it) {
      const inner = cleanItems(it.items);
      if (inner.length) out.push({ group: it.group, items: inner });
    } else out.push(it);
  }
  while (out[out.length - 1] === 'hr') out.pop();
  return out;
}

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface MenuPlace {
  top: number;
  left: number;
  /** Set when the menu had to be cut to the room there is. */
  maxHeight?: number;
  /** How much of the rectangle to keep clear the menu still covers, plus 8; 0 when none. */
  covers: number;
}

/**
 * Where an open menu goes: below its button when it fits, else above, else on the side with more room (cut to it);
 * its right edge meets the button's, 8 px inside the window, and it steps aside from a rectangle to keep clear.
 */
export function placeMenu(button: Box, size: { width: number; height: number }, win: { width: number; height: number }, topLimit: number, avoid?: Box | null): MenuPlace {
  const below = button.bottom + 4;
  const roomBelow = win.height - 8 - below;
  const roomAbove = button.top - 4 - topLimit;
  let top: number;
  let maxHeight: number | undefined;
  if (size.height <= roomBelow) top = below;
  else if (size.height <= roomAbove) top = button.top - 4 - size.height;
  else if (roomBelow >= roomAbove) {
    top = below;
    maxHeight = Math.max(0, roomBelow);
  } else {
    maxHeight = Math.max(0, roomAbove);
    top = topLimit;
  }
  const height = maxHeight ?? size.height;
  const inside = (l: number) => Math.min(Math.max(8, l), win.width - 8 - size.width);
  let left = inside(button.right - size.width);
  const overlap = (l: number) => {
    if (!avoid || top >= avoid.bottom || top + height <= avoid.top) return 0;
    return Math.max(0, Math.min(l + size.width, avoid.right) - Math.max(l, avoid.left));
  };
  if (avoid && overlap(left) > 0) {
    if (avoid.right + 8 + size.width <= win.width - 8) left = avoid.right + 8;
    else if (avoid.left - 8 - size.width >= 8) left = avoid.left - 8 - size.width;
  }
  const still = overlap(left);
  return { top, left, ...(maxHeight !== undefined ? { maxHeight } : {}), covers: still > 0 ? still + 8 : 0 };
}

// The studio's top strip (when the page has one) is never covered by a menu.
function menuTopLimit(): number {
  const strip = document.querySelector('[data-top-strip]');
  return Math.max(8, strip ? strip.getBoundingClientRect().bottom + 4 : 0);
}

type Face = { className: string; label: string; content: ReactNode };
type Act = Extract<MenuItem, { label: string }>;

export function MoreMenu({
  label,
  items,
  title,
  onOpenChange,
  face,
  avoid,
  onCovers,
}: {
  label: string;
  items: MenuItem[];
  title?: string;
  onOpenChange?: (open: boolean) => void;
  face?: Face;
  /** A rectangle the caller wants kept clear (an open panel, the Easel). */
  avoid?: () => Box | null;
  onCovers?: (width: number) => void;
}) {
  const clean = cleanItems(items);
  const [open, setOpen] = useState(false);
  const [group, setGroup] = useState<{ group: string; items: MenuItem[] } | null>(null);
  const btn = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<MenuPlace | null>(null);
  const [sheet, setSheet] = useState<{ height: number } | null>(null);
  const what = title ?? label;
  const openRef = useRef(open);
  const hooks = useRef({ onOpenChange, onCovers, avoid });
  useLayoutEffect(() => {
    openRef.current = open;
    hooks.current = { onOpenChange, onCovers, avoid };
  });
  const change = (v: boolean) => {
    setOpen(v);
    setGroup(null);
    setPlace(null);
    hooks.current.onOpenChange?.(v);
  };
  // A menu that goes away while open says so once.
  useEffect(
    () => () => {
      if (openRef.current) hooks.current.onOpenChange?.(false);
    },
    [],
  );
  useLayoutEffect(() => {
    if (!open || !btn.current || !menu.current) return;
    const limit = menuTopLimit();
    if (window.innerWidth < 760) {
      setSheet({ height: window.innerHeight - limit });
    } else {
      setSheet(null);
      const m = menu.current;
      const p = placeMenu(btn.current.getBoundingClientRect(), { width: m.offsetWidth, height: m.scrollHeight }, { width: window.innerWidth, height: window.innerHeight }, limit, hooks.current.avoid?.() ?? null);
      setPlace(p);
      hooks.current.onCovers?.(p.covers);
    }
    menu.current.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, [open, group]);
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      const itemsEls = [...(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
      const i = itemsEls.indexOf(document.activeElement as HTMLElement);
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        change(false);
        btn.current?.focus();
      } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp' || e.key === 'Home' || e.key === 'End') {
        e.preventDefault();
        const n = itemsEls.length;
        const j = e.key === 'Home' ? 0 : e.key === 'End' ? n - 1 : e.key === 'ArrowDown' ? (i + 1) % n : (i - 1 + n) % n;
        itemsEls[j]?.focus();
      } else if (e.key === 'Tab') {
        e.preventDefault();
        change(false);
        if (btn.current) {
          if (e.shiftKey) btn.current.focus();
          else focusAfter(btn.current);
        }
      }
    };
    const onDown = (e: PointerEvent) => {
      const t = e.target as Node;
      if (!menu.current?.contains(t) && !btn.current?.contains(t)) change(false);
    };
    const onResize = () => change(false);
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('pointerdown', onDown, true);
    window.addEventListener('resize', onResize);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('pointerdown', onDown, true);
      window.removeEventListener('resize', onResize);
    };
  });
  if (!clean.length) return null;
  const shown = group ? group.items : clean;
  const choose = (it: Act) => {
    change(false);
    btn.current?.focus();
    it.action();
  };
  const tip = translate('v3.moreFor', { what });
  // Measured before it is shown: hidden until placed.
  const style: React.CSSProperties = sheet
    ? { height: sheet.height }
    : place
      ? { top: place.top, left: place.left, ...(place.maxHeight !== undefined ? { maxHeight: place.maxHeight, overflowY: 'auto' } : {}) }
      : { top: 0, left: 0, visibility: 'hidden' };
  return (
    <>
      <button
        ref={btn}
        type="button"
        className={face?.className ?? 'v3-more'}
        aria-label={face?.label ?? tip}
        title={face?.label ?? tip}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={(e) => {
          e.stopPropagation();
          change(!open);
        }}
      >
        {face ? face.content : '…'}
      </button>
      {open &&
        createPortal(
          <div className="v3">
            {sheet && <div className="v3-scrim" />}
            <div ref={menu} className={`v3-menu${sheet ? ' is-sheet' : ''}`} role="menu" aria-label={tip} style={style}>
              <div className="v3-mt">{group ? group.group : what}</div>
              {group && (
                <>
                  <button type="button" role="menuitem" data-kind="act" onClick={() => setGroup(null)}>
                    {'‹ ' + translate('v3.menuBack', { what })}
                  </button>
                  <hr />
                </>
              )}
              {shown.map((it, i) =>
                it === 'hr' ? (
                  <hr key={i} />
                ) : 'group' in it ? (
                  <button key={i} type="button" role="menuitem" data-kind="go" onClick={() => setGroup(it)}>
                    {it.group} ›
                  </button>
                ) : (
                  <button key={i} type="button" role="menuitem" data-kind={it.kind ?? 'act'} onClick={() => choose(it)}>
                    {it.label}
                    {it.kind === 'go' && ' ›'}
                    {it.kind === 'out' && (
                      <>
                        {' ↗'}
                        <span className="vh">{translate('v3.menuOutBrowser')}</span>
                      </>
                    )}
                  </button>
                ),
              )}
            </div>
          </div>,
          document.body,
        )}
    </>
  );
}

// Icon drawings on a 24 x 24 grid; an unknown name draws nothing.
const ICONS: Record<string, string[]> = {
  home: ['M4 11l8-7 8 7', 'M6 10v10h12V10'],
  search: ['M10.5 4a6.5 6.5 0 1 1 0 13 6.5 6.5 0 0 1 0-13z', 'M15.5 15.5L20 20'],
  close: ['M6 6l12 12', 'M18 6L6 18'],
  check: ['M5 12l5 5 9-10'],
  plus: ['M12 5v14', 'M5 12h14'],
  chevron: ['M9 6l6 6-6 6'],
  prev: ['M15 6l-6 6 6 6'],
  down: ['M6 9l6 6 6-6'],
  up: ['M6 15l6-6 6 6'],
  back: ['M11 6l-6 6 6 6', 'M5 12h14'],
  forward: ['M13 6l6 6-6 6', 'M19 12H5'],
  reload: ['M19 12a7 7 0 1 1-2-5', 'M19 4v4h-4'],
  external: ['M14 5h5v5', 'M19 5l-8 8', 'M17 14v5H5V7h5'],
  more: ['M6 12h.01', 'M12 12h.01', 'M18 12h.01'],
  settings: ['M12 9a3 3 0 1 1 0 6 3 3 0 0 1 0-6z', 'M12 3v3M12 18v3M3 12h3M18 12h3M5.6 5.6l2.1 2.1M16.3 16.3l2.1 2.1M5.6 18.4l2.1-2.1M16.3 7.7l2.1-2.1'],
  lock: ['M6 11h12v9H6z', 'M9 11V8a3 3 0 0 1 6 0v3'],
  help: ['M12 3a9 9 0 1 1 0 18 9 9 0 0 1 0-18z', 'M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .8-1 1.5', 'M12 17h.01'],
  folder: ['M3 6h6l2 2h10v11H3z'],
  download: ['M12 4v11', 'M7 10l5 5 5-5', 'M5 20h14'],
  calendar: ['M4 6h16v14H4z', 'M4 10h16', 'M8 3v4M16 3v4'],
  inbox: ['M4 13l3-8h10l3 8v6H4z', 'M4 13h5l1 2h4l1-2h5'],
  panel: ['M4 5h16v14H4z', 'M9 5v14'],
  play: ['M8 5l11 7-11 7z', 'M8 5l11 7-11 7z'],
  pause: ['M8 5v14', 'M16 5v14'],
  library: ['M5 4v16', 'M10 4v16', 'M15 4l4 16'],
  share: ['M12 4v12', 'M7 9l5-5 5 5', 'M5 14v6h14v-6'],
  team: ['M9 11a3 3 0 1 0 0-6 3 3 0 0 0 0 6z', 'M3 20a6 6 0 0 1 12 0', 'M16 5a3 3 0 0 1 0 6', 'M21 20a6 6 0 0 0-4-5.6'],
};
const FILLED = new Set(['qovi', 'play']);

export function hasIcon(name: string): boolean {
  return Object.hasOwn(ICONS, name);
}

export function Icon({ name, size = 16 }: { name: string; size?: number }) {
  if (!hasIcon(name)) return null;
  const d = ICONS[name]!;
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" aria-hidden="true" focusable="false" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round">
      {d.map((p, i) => (
        <path key={i} d={p} fill={FILLED.has(name) && i === 1 ? 'currentColor' : undefined} />
      ))}
    </svg>
  );
}
