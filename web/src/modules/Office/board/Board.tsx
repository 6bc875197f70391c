// The board place: weeks by batches in four views (lanes, grid, table, list), the reading view of a narrow window,
// dragging a block to propose a move or a one-class merge, and the curves that join clashing blocks.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { Button, ModeSwitch } from '../../../frame/kit3';
import { ExamPanel, NewCourseMark } from '../more';
import { openPanelWindow, panels, windowRequests } from '../../../frame/panels';
import { currentUnit } from '../model';
import { FOCUS, isPlaced, isStudio, isVisible, laneExams, oneClassMates, opEffect, parseMoment, poolUse, unitKey, type Clash, type Offering, type Op } from '../model';
import { moveKey } from './controller';
import type { C } from './useOffice';
import { sendBlockedWhy } from './checks';
export { sendBlockedWhy };
import { attrSel } from './parts';
import { PlaceHead } from './parts';
import { clashTag, sortValue, TableView, ListView, Narrow } from './BoardViews';

export { clashTag, sortValue };

export const DRAG_THRESHOLD_PX = 6;
const EDGE_PX = 40;
const SCROLL_PX = 12;

/** Week shift of a drag: rounded columns, kept so the offering stays inside the term. */
export function dragShift(dx: number, col: number, w: number, we: number, last: number): number {
  const raw = Math.round(dx / col);
  return Math.max(1 - w, Math.min(last - we, raw));
}

/** The clash curve from one block centre to another: control point above the higher end. */
export function curvePath(x1: number, y1: number, x2: number, y2: number): string {
  const cx = (x1 + x2) / 2;
  const cy = Math.min(y1, y2) - Math.min(70, 0.35 * Math.abs(y2 - y1) + 24);
  return `M${x1},${y1} Q${cx},${cy} ${x2},${y2}`;
}

function useSizes() {
  const read = () => {
    const v = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--t-cap'));
    const s = Number.isFinite(v) && v > 0 ? v / 13 : 1;
    return { col: Math.round(84 * s), row: Math.round(50 * s) };
  };
  const [sz, setSz] = useState(read);
  useEffect(() => {
    const on = () => setSz(read());
    const mo = new MutationObserver(on);
    mo.observe(document.documentElement, { attributes: true });
    window.addEventListener('resize', on);
    return () => (mo.disconnect(), window.removeEventListener('resize', on));
  }, []);
  return sz;
}

function lanesShown(c: C): string[] {
  const s = c.snapshot!;
  const lanes = s.data.lanes;
  if (c.focus === 'Mine') return lanes.filter((g) => (s.who.lanes ?? []).includes(g));
  if (c.focus !== 'All') return lanes.filter((g) => s.data.groupById.get(g)?.prog === c.focus);
  return lanes;
}

interface Item {
  off: Offering;
  w: number;
  we: number;
  row: number;
}

function laneItems(c: C, lane: string, clashByOff: Map<string, Clash[]>): Item[] {
  const s = c.snapshot!;
  const offs = s.model.offs.filter((o) => isVisible(o) && isStudio(o) && isPlaced(o) && o.groups.includes(lane));
  const kept = c.clashOnly ? offs.filter((o) => clashByOff.has(o.id)) : offs;
  const sorted = [...kept].sort((a, b) => a.w! - b.w! || b.we! - b.w! - (a.we! - a.w!));
  const ends: number[] = [];
  return sorted.map((off) => {
    let row = ends.findIndex((e) => e < off.w!);
    if (row < 0) row = ends.length;
    ends[row] = off.we!;
    return { off, w: off.w!, we: off.we!, row };
  });
}

function ClashSummary({ c }: { c: C }) {
  const s = c.snapshot!;
  const [open, setOpen] = useState(false);
  const shown = s.model.clashes.filter((x) => x.hard || x.kind === 'check' || x.kind === 'basket');
  if (!shown.length) return <span className="tt-tag is-ok">{translate('tt.bd.noClashes')}</span>;
  const accepted = shown.filter((x) => x.accepted !== undefined).length;
  return (
    <div className="tt-clashsum">
      <button type="button" className="pane-btn" aria-expanded={open} onClick={() => setOpen(!open)}>
        {s.model.hard.length ? translateCount('tt.bd.nClashes', s.model.hard.length, { n: s.model.hard.length }) : translate('tt.bd.noneToSettle')}
      </button>
      {accepted > 0 && <span className="tt-tag">{translate('tt.bd.accepted', { n: accepted })}</span>}
      <label>
        <input type="checkbox" checked={c.clashOnly} onChange={(e) => c.setClashOnly(e.target.checked)} /> {translate('tt.bd.clashOnly')}
      </label>
      {open && (
        <ul className="tt-clashlist" aria-label={translate('tt.bd.inWords')}>
          {shown.map((x) => (
            <li key={x.key}>
              <span className={`tt-tag${x.hard && x.accepted === undefined ? ' is-bad' : ''}`}>{translate(clashTag[x.kind] ?? x.kind)}</span> {s.w.clash(x)} ·{' '}
              {s.w.clashWeeks(x)}
              {x.accepted !== undefined ? ` · ${translate('tt.bd.acceptedNote')}` : !x.hard ? ` · ${translate('tt.bd.aCheck')}` : ''}{' '}
              <button type="button" className="linkish" onClick={() => (c.view === 'list' && c.setView('lanes'), c.select(x.a.off))}>
                {translate('tt.bd.showIt')}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

interface Drag {
  id: string;
  lane: string;
  x0: number;
  y0: number;
  sl0: number;
  dx: number;
  dy: number;
  on: boolean;
  shift: number;
}

function Lanes({ c, lanes, exams = false }: { c: C; lanes: string[]; exams?: boolean }) {
  const s = c.snapshot!;
  const { col, row } = useSizes();
  const box = useRef<HTMLDivElement>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [tip, setTip] = useState<{ x: number; y: number; text: string; line: string } | null>(null);
  const [paths, setPaths] = useState<{ d: string; hard: boolean; key: string }[]>([]);
  const last = s.data.last;
  const weeks = s.data.sheet.weeks;
  const clashByOff = useMemo(() => {
    const m = new Map<string, Clash[]>();
    for (const x of s.model.clashes) {
      if (x.kind === 'pool') continue;
      for (const u of [x.a, x.b]) if (u) m.set(u.off, [...(m.get(u.off) ?? []), x]);
    }
    return m;
  }, [s.model]);
  const perWeek = useMemo(() => {
    const n: Record<number, number> = {};
    for (const u of s.model.units) for (let k = u.w; k <= u.we; k++) n[k] = (n[k] ?? 0) + 1;
    return n;
  }, [s.model]);
  const busiest = Math.max(1, ...Object.values(perWeek));
  const pool = s.data.cx?.pool ?? null;
  const poolWeeks = useMemo(() => (pool === null ? null : poolUse(s.data, s.model.units)), [s.data, s.model, pool]);
  const hot = new Set(s.model.hard.flatMap((x) => x.ws));
  const propMove = s.prop?.op.t === 'move' ? s.prop : null;
  const propOff = propMove ? String(propMove.op.off) : null;
  const laneKey = lanes.join('|');

  // Curves between clashing units, drawn over the track from block centres.
  useLayoutEffect(() => {
    const root = box.current;
    if (!root) return;
    const at = root.getBoundingClientRect();
    const centre = (sel: string) => {
      const el = root.querySelector<HTMLElement>(sel);
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return { x: r.left - at.left + root.scrollLeft + r.width / 2, y: r.top - at.top + root.scrollTop + r.height / 2 };
    };
    const out: { d: string; hard: boolean; key: string }[] = [];
    const list = propMove ? propMove.r.added : s.model.clashes;
    for (const x of list) {
      if (x.kind === 'pool' || !x.b || x.a.off === x.b.off) continue;
      const from = propMove ? (x.a.off === propOff ? x.a : x.b) : x.a;
      const to = from === x.a ? x.b : x.a;
      const p1 = propMove && from.off === propOff ? centre(attrSel('data-propblk', from.off)) : centre(attrSel('data-blk', from.off));
      const p2 = centre(attrSel('data-blk', to.off));
      if (!p1 || !p2) continue;
      out.push({ d: curvePath(p1.x, p1.y, p2.x, p2.y), hard: x.hard && x.accepted === undefined, key: `${x.key}|${unitKey(from)}` });
    }
    setPaths(out);
  }, [s.model, s.prop, propMove, propOff, c.focus, c.clashOnly, s.sel, col, row, laneKey]);

  const onDown = (e: ReactPointerEvent<HTMLElement>, o: Offering, lane: string) => {
    if (e.button !== 0 || s.moving) return;
    (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
    setDrag({ id: o.id, lane, x0: e.clientX, y0: e.clientY, sl0: box.current?.scrollLeft ?? 0, dx: 0, dy: 0, on: false, shift: 0 });
  };
  const onMove = (e: ReactPointerEvent<HTMLElement>) => {
    if (!drag) return;
    const root = box.current;
    const dx0 = e.clientX - drag.x0;
    const dy = e.clientY - drag.y0;
    const on = drag.on || Math.abs(dx0) >= DRAG_THRESHOLD_PX || Math.abs(dy) >= DRAG_THRESHOLD_PX;
    if (!on) return;
    if (root) {
      const r = root.getBoundingClientRect();
      if (e.clientY < r.top + EDGE_PX) root.scrollTop -= SCROLL_PX;
      else if (e.clientY > r.bottom - EDGE_PX) root.scrollTop += SCROLL_PX;
    }
    const dx = dx0 + ((root?.scrollLeft ?? 0) - drag.sl0);
    const o = s.model.byId.get(drag.id)!;
    const shift = dragShift(dx, col, o.w!, o.we!, last);
    if (shift !== drag.shift || !drag.on) {
      let line: string;
      if (shift === 0) line = translate('tt.bd.dropStay');
      else if (o.modules?.length) line = translate('tt.bd.modSeries');
      else {
        const r = opEffect(s.data, s.before, { t: 'move', off: o.id, w: o.w! + shift, we: o.we! + shift }, s.model);
        const bits = [r.addedHard.length ? translateCount('tt.bd.newClashes', r.addedHard.length, { n: r.addedHard.length }) : translate('tt.bd.noNewClash')];
        if (r.goneHard.length) bits.push(translate('tt.bd.resolves', { n: r.goneHard.length }));
        if (r.mid) bits.push(translate('tt.bd.crossesMid'));
        if (r.hol.length) bits.push(translateCount('tt.bd.holidays', r.hol.length, { n: r.hol.length }));
        line = bits.join(' · ');
      }
      setTip({ x: Math.min(e.clientX + 14, window.innerWidth - 290), y: e.clientY + 16, text: `${o.code} → ${s.w.wks(o.w! + shift, o.we! + shift)}`, line });
    } else if (tip) setTip({ ...tip, x: Math.min(e.clientX + 14, window.innerWidth - 290), y: e.clientY + 16 });
    setDrag({ ...drag, dx, dy, on: true, shift });
  };
  const onUp = (e: ReactPointerEvent<HTMLElement>) => {
    const d = drag;
    setDrag(null);
    setTip(null);
    if (!d) return;
    const o = s.model.byId.get(d.id);
    if (!o) return;
    if (!d.on) return c.select(o.id);
    const why = c.refuseWhy(o);
    if (why) {
      const el = document.querySelector(attrSel('data-blk', o.id));
      el?.classList.add('is-flash');
      setTimeout(() => el?.classList.remove('is-flash'), 600);
      return c.refuse(why, o);
    }
    const under = document.elementsFromPoint?.(e.clientX, e.clientY).find((el) => el instanceof HTMLElement && el.dataset.blk && el.dataset.blk !== o.id) as HTMLElement | undefined;
    if (under && under.dataset.g !== d.lane && oneClassMates(s.model, under.dataset.blk!, o.id)) {
      return c.propose({ t: 'merge', keep: under.dataset.blk!, drop: [o.id] });
    }
    if (d.shift !== 0) c.propose({ t: 'move', off: o.id, w: o.w! + d.shift, we: o.we! + d.shift });
  };
  const onCancel = () => (setDrag(null), setTip(null));

  const width = last * col;
  return (
    <div className="tt-lanes" ref={box} style={{ ['--col' as string]: `${col}px`, ['--row' as string]: `${row}px` }}>
      <div className="tt-ruler" style={{ width: width + 160 }}>
        <div className="tt-corner">{translate('tt.bd.weeksArrow', { word: s.w.pack.weekWord })}</div>
        {weeks.map((wk) => (
          <div key={wk.n} className={`tt-wk${wk.days === null ? ' is-off' : ''}${hot.has(wk.n) ? ' is-hot' : ''}`} style={{ width: col }}>
            <b>{s.w.wk(wk.n)}</b>
            <span>{wk.start.slice(5)}</span>
            <span>{wk.days !== null ? translate('tt.bd.days', { n: wk.days }) : wk.note || translate('tt.bd.noDays')}</span>
            {pool !== null && <span className="tt-pool">{poolLine(poolWeeks?.get(wk.n)?.offs.length ?? 0, pool)}</span>}
            <i className="tt-load" style={{ width: `${(100 * (perWeek[wk.n] ?? 0)) / busiest}%` }} />
          </div>
        ))}
      </div>
      {lanes.map((lane) => {
        const items = laneItems(c, lane, clashByOff);
        if (c.clashOnly && !items.length) return null;
        const rows = Math.max(1, ...items.map((i) => i.row + 1));
        const grp = s.data.groupById.get(lane);
        const colour = FOCUS.find((f) => f.prog === grp?.prog)?.colour ?? 6;
        const dim = s.who.role === 'coord' && !s.readOnly && !(s.who.lanes ?? []).includes(lane);
        const ex = exams ? laneExams(s.data, s.model, lane) : null;
        return (
          <div key={lane} className={`tt-lane${dim ? ' is-dim' : ''}`}>
            <div className="tt-lanehead">
              <i className={`tt-dot cc-${colour}`} /> <b>{s.w.g(lane)}</b>{' '}
              <span>{s.data.coordOf[lane]?.name ?? translate('tt.mode')}</span>
              {dim && <span className="tt-tag">{translate('tt.bd.readOnly')}</span>}
              {ex && ex.endsem.length > 0 && <span className="tt-examnote">{translate('tt.ex.endsem', { codes: ex.endsem.join(', ') })}</span>}
              {ex && ex.unset > 0 && <span className="tt-examnote">{translateCount('tt.ex.unset', ex.unset, { n: ex.unset })}</span>}
            </div>
            <div className="tt-track" style={{ width, height: rows * row + 10 }}>
              {weeks.map((wk) => (
                <i key={wk.n} className={`tt-col${wk.days === null ? ' is-off' : ''}`} style={{ left: (wk.n - 1) * col, width: col }} />
              ))}
              {items.map(({ off: o, w, we, row: r }) => {
                const cl = clashByOff.get(o.id) ?? [];
                const open = cl.some((x) => x.hard && x.accepted === undefined);
                const allAccepted = cl.some((x) => x.hard) && cl.filter((x) => x.hard).every((x) => x.accepted !== undefined);
                const moving = s.moving?.off === o.id ? s.moving.dw : 0;
                const dragging = drag?.on && drag.id === o.id;
                const hidden = propOff === o.id && !s.moving;
                const left = (w - 1 + moving) * col + 3 + (dragging ? drag.dx : 0);
                const label = [
                  `${o.code} ${o.title}`,
                  s.w.g(lane),
                  s.w.wks(w, we),
                  o.fac.length ? s.w.and(o.fac) : translate('tt.bd.noTeacher'),
                  ...cl.filter((x) => x.hard && x.accepted === undefined).map((x) => s.w.clash(x)),
                ].join('. ');
                return (
                  <div
                    key={o.id}
                    role="button"
                    tabIndex={0}
                    aria-label={label}
                    aria-pressed={s.sel === o.id}
                    data-blk={o.id}
                    data-mod=""
                    data-g={lane}
                    className={`tt-blk cc-${colour}${s.sel === o.id ? ' is-sel' : ''}${open ? ' is-clash' : ''}${dragging ? ' is-drag' : ''}${hidden ? ' is-hidden' : ''}`}
                    style={{ left, top: r * row + 5, width: (we - w + 1) * col - 6, height: row - 10 }}
                    onPointerDown={(e) => onDown(e, o, lane)}
                    onPointerMove={onMove}
                    onPointerUp={onUp}
                    onPointerCancel={onCancel}
                    onKeyDown={(e) => {
                      if (s.moving?.off !== o.id) {
                        if (e.key === 'Enter') c.select(o.id);
                        return;
                      }
                      if (moveKey(e.key, c)) e.preventDefault();
                    }}
                  >
                    <b>{o.code || o.title}</b>
                    <span className="tt-marks">
                      {s.me.person.name && o.fac.includes(s.me.person.name) ? ` ${translate('tt.bd.you')}` : ''}
                      {cl.some((x) => x.kind === 'check') ? ' ?' : ''}
                      {open ? ' !' : allAccepted ? ' ✓' : ''}
                      <NewCourseMark approvals={s.data.sheet.marks.approvals} off={o.id} />
                    </span>
                    <span className="tt-blkline">
                      {o.title} · {o.fac.map((f) => f.split(' ').slice(-1)[0]).join(' + ')}
                    </span>
                  </div>
                );
              })}
              {ex?.juries.map((m) => (
                <button
                  key={m.week}
                  type="button"
                  className="tt-jury"
                  data-jury={m.week}
                  style={{ left: m.at * col - 24, top: 2 }}
                  aria-label={translate(m.past ? 'tt.ex.juryAfter' : 'tt.ex.jury', { week: s.w.wk(m.week), codes: m.codes.join(', ') })}
                  onClick={() => c.select(m.offs[0]!)}
                >
                  {m.past ? `${s.w.wk(m.week)} E` : 'E'}
                </button>
              ))}
              {propMove && s.model.byId.get(propOff!)?.groups.includes(lane) && (() => {
                const o = s.model.byId.get(propOff!)!;
                const r0 = items.find((i) => i.off.id === o.id)?.row ?? 0;
                const w1 = Number(propMove.op.w);
                const we1 = Number(propMove.op.we);
                return (
                  <>
                    <div className="tt-ghost is-was" style={{ left: (o.w! - 1) * col + 3, top: r0 * row + 5, width: (o.we! - o.w! + 1) * col - 6, height: row - 10 }}>
                      {translate('tt.bd.wasHere')}
                    </div>
                    <div data-propblk={o.id} className="tt-ghost is-prop" style={{ left: (w1 - 1) * col + 3, top: r0 * row + 5, width: (we1 - w1 + 1) * col - 6, height: row - 10 }}>
                      <b>{o.code}</b> {translate('tt.bd.proposed')}
                    </div>
                  </>
                );
              })()}
            </div>
          </div>
        );
      })}
      <svg className="tt-curves" width={width + 200} height={box.current?.scrollHeight ?? 0} aria-hidden="true">
        {paths.map((p) => (
          <path key={p.key} d={p.d} className={p.hard ? 'is-hard' : 'is-soft'} />
        ))}
      </svg>
      {tip && (
        <div className="tt-tip" role="status" style={{ left: tip.x, top: tip.y }}>
          <b>{tip.text}</b>
          <span>{tip.line}</span>
        </div>
      )}
    </div>
  );
}

function Grid({ c, lanes }: { c: C; lanes: string[] }) {
  const s = c.snapshot!;
  const hardOffs = new Set(s.model.hard.flatMap((x) => [x.a.off, x.b?.off ?? '']));
  return (
    <table className="tt-grid">
      <thead>
        <tr>
          <th>{s.w.pack.weekWord}</th>
          {lanes.map((l) => (
            <th key={l}>{s.w.g(l)}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {s.data.sheet.weeks.map((wk) => (
          <tr key={wk.n} className={wk.days === null ? 'is-off' : ''}>
            <th>{s.w.wk(wk.n)}</th>
            {lanes.map((l) => (
              <td key={l}>
                {s.model.offs
                  .filter((o) => isVisible(o) && isStudio(o) && isPlaced(o) && o.groups.includes(l) && o.w! <= wk.n && wk.n <= o.we!)
                  .map((o) => (
                    <button key={o.id} type="button" className="tt-card" onClick={() => c.select(o.id)} aria-label={o.w === wk.n ? o.code : `${o.code} ${translate('tt.bd.continues')}`}>
                      {o.w === wk.n ? `${o.code || o.title}` : `↳ ${o.code}`}
                      {hardOffs.has(o.id) && <span className="tt-tag is-bad">{translate('tt.bd.clash')}</span>}
                    </button>
                  ))}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

/** Changes kept in the draft after the moment it was sent to the Head. */
/** The ruler's studio pool line for a week that uses `n` of the pool's `of` studios. */
export function poolLine(n: number, of: number): string {
  return n > of ? translate('tt.bd.poolOver', { by: n - of }) : translate('tt.bd.pool', { n, of });
}

export function changedSince(ops: Op[], sent: string): number {
  const at = parseMoment(sent);
  return ops.filter((op) => parseMoment(op.at) > at).length;
}

const LAYER_KEY = 'kelm-office.board.layer';
type Layer = 'classes' | 'exams';

/** The board's layer (classes or exams), kept in local storage. */
function useLayer(): [Layer, (l: Layer) => void] {
  const [layer, set] = useState<Layer>(() => {
    try {
      return localStorage.getItem(LAYER_KEY) === 'exams' ? 'exams' : 'classes';
    } catch {
      return 'classes';
    }
  });
  const choose = (l: Layer) => {
    try {
      localStorage.setItem(LAYER_KEY, l);
    } catch {
      // kept for this page only
    }
    set(l);
  };
  return [layer, choose];
}

export function BoardPlace({ c }: { c: C }) {
  const s = c.snapshot!;
  const lanes = lanesShown(c);
  const L = c.L!;
  const sent = (s.activeKey === 'B' ? L.B : L.A)?.draft?.sent ?? null;
  const pubAt = L.A.published.at;
  const sub = s.readOnly
    ? typeof pubAt === 'string' && pubAt
      ? translate('tt.bd.pubAt', { at: pubAt })
      : L.A.unpublished
        ? translate('tt.bd.notPublished')
        : translate('tt.bd.pubSheet')
    : s.drafts.B
      ? translate('tt.bd.draftK', { k: s.activeKey })
      : translate('tt.bd.draft');
  const mayPublish = c.can('publish') === true || s.who.role === 'head';
  const sendGate = c.can('send');
  const sendWhy = sendBlockedWhy({
    sent,
    head: s.w.head,
    gateWords: sendGate === true ? '' : s.w.gate(sendGate),
    checks: c.checks,
    changes: (s.activeKey === 'B' ? (s.drafts.B ?? []) : s.drafts.A).length,
  });
  const unplaced = s.model.offs.filter((o) => isVisible(o) && isStudio(o) && !isPlaced(o));
  const [layer, setLayer] = useLayer();
  // While the board is open it is the unit's timetable panel, entered explicitly, and left with the place.
  const unit = currentUnit();
  useEffect(() => {
    const slot = panels.enter('timetable', unit, true);
    return () => panels.leave(slot);
  }, [unit]);
  const showOpts = [
    { id: 'pub' as const, label: translate('tt.bd.published') },
    ...(s.canDrafts && s.who.role !== 'viewer' ? [{ id: 'draft' as const, label: translate('tt.bd.draft') }] : []),
    ...(s.who.role !== 'viewer' ? [{ id: 'whatif' as const, label: translate('tt.p.whatif') }] : []),
  ];
  return (
    <section className="tt-board" aria-label={translate('tt.bd.title')} data-layer={layer}>
      <PlaceHead c={c} title={translate('tt.bd.title')} sub={`${s.me.dept.short} · ${s.data.sheet.term.name} · ${sub}`}>
        {!c.narrow && panels.store.get().env.canWindow && (
          <button type="button" className="pane-btn" data-board-window="" onClick={() => void openPanelWindow(windowRequests.timetable(currentUnit()))}>
            {translate('fr.window')}
          </button>
        )}
        {!c.narrow &&
          (s.who.role === 'viewer' ? (
            <span className="tt-tag">{translate('tt.bd.readOnlyPub')}</span>
          ) : mayPublish ? (
            <Button kind="primary" onClick={() => c.go('review')}>
              {translate('tt.o.reviewPublish')}
            </Button>
          ) : (
            <span title={sendWhy}>
              <Button kind="primary" disabled={!!sendWhy} onClick={() => void c.sendHead()}>
                {sent ? translate('tt.o.withHead', { head: s.w.head }) : translate('tt.o.sendHead', { head: s.w.head })}
              </Button>
            </span>
          ))}
      </PlaceHead>
      {c.terms.filter((t) => !t.history).length > 1 && (
        <label className="tt-term">
          {translate('tt.bd.term')}{' '}
          <select value={c.termKey} onChange={(e) => c.chooseTerm(e.target.value)}>
            {c.terms
              .filter((t) => !t.history)
              .map((t) => (
                <option key={t.key} value={t.key}>
                  {t.name || t.key}
                </option>
              ))}
          </select>
        </label>
      )}
      {!c.narrow && (
        <div className="tt-tools">
          <ModeSwitch
            label={translate('tt.bd.viewLabel')}
            value={c.view}
            options={(['lanes', 'grid', 'table', 'list'] as const).map((v) => ({ id: v, label: translate(`tt.bd.v.${v}`) }))}
            onChange={c.setView}
          />
          <select aria-label={translate('tt.bd.focus')} value={c.focus} onChange={(e) => c.setFocus(e.target.value)}>
            {(s.who.lanes ?? []).length > 0 && <option value="Mine">{translate('tt.bd.mine')}</option>}
            {FOCUS.map((f) => (
              <option key={f.prog} value={f.prog}>
                {f.prog === 'All' ? translate('tt.bd.allProgs') : s.w.P(f.prog)}
              </option>
            ))}
          </select>
          {s.who.role !== 'viewer' && (
            <ModeSwitch
              label={translate('tt.bd.layer')}
              value={layer}
              options={[
                { id: 'classes' as const, label: translate('tt.bd.classes') },
                { id: 'exams' as const, label: translate('tt.bd.exams') },
              ]}
              onChange={setLayer}
            />
          )}
          {s.who.role !== 'viewer' && showOpts.length >= 2 && (
            <ModeSwitch
              label={translate('tt.bd.showLabel')}
              value={c.show}
              options={showOpts}
              onChange={(v) => (v === 'whatif' ? c.go('whatif') : c.setShow(v))}
            />
          )}
          {s.drafts.B && c.show === 'draft' && (
            <ModeSwitch
              label={translate('tt.bd.whichDraft')}
              value={s.activeKey}
              options={[
                { id: 'A' as const, label: 'A' },
                { id: 'B' as const, label: 'B' },
              ]}
              onChange={c.setActive}
            />
          )}
        </div>
      )}
      <div className="tt-notes">
        <ClashSummary c={c} />
        {!c.narrow && c.view !== 'list' && <span className="tt-hint">{translate(s.readOnly ? 'tt.bd.hintRead' : 'tt.bd.hint')}</span>}
      </div>
      {s.model.offs.length === 0 ? (
        <p className="tt-unplaced" role="note">
          {translate('tt.bd.notLaidOut', { term: s.data.sheet.term.name })}
        </p>
      ) : (
        unplaced.length > 0 && (
          <p className="tt-unplaced" role="note">
            {translateCount('tt.bd.unplaced', unplaced.length, { n: unplaced.length })} {translate('tt.bd.unplacedHow')}{' '}
            {unplaced.map((o) => (
              <button key={o.id} type="button" className="linkish" onClick={() => c.select(o.id)}>
                {o.code || o.title}
              </button>
            ))}
          </p>
        )
      )}
      {!s.readOnly && sent && (
        <p className="tt-sentbar" role="status">
          {translate('tt.o.withSince', { head: s.w.head, at: sent })}{' '}
          {translateCount('tt.o.sinceSent', changedSince(s.activeKey === 'B' ? (s.drafts.B ?? []) : s.drafts.A, sent), {
            n: changedSince(s.activeKey === 'B' ? (s.drafts.B ?? []) : s.drafts.A, sent),
          })}{' '}
          {c.can('send') === true && (
            <button type="button" className="pane-btn" onClick={() => void c.takeBackSend()}>
              {translate('tt.o.takeItBack')}
            </button>
          )}
        </p>
      )}
      {s.moving && (
        <div className="tt-movebar" role="status">
          <b>{translate('tt.bd.moving', { code: s.model.byId.get(s.moving.off)?.code ?? '' })}</b> {translate('tt.bd.moveHint')}
          <button type="button" className="pane-btn" onClick={() => c.nudgeMove(-1)}>
            {translate('tt.bd.earlier')}
          </button>
          <button type="button" className="pane-btn" onClick={() => c.nudgeMove(1)}>
            {translate('tt.bd.later')}
          </button>
          <button type="button" className="pane-btn" onClick={() => c.endMove(true)}>
            {translate('tt.o.keep')}
          </button>
          <button type="button" className="pane-btn" onClick={() => c.endMove(false)}>
            {translate('common.cancel')}
          </button>
        </div>
      )}
      {c.narrow ? (
        <Narrow c={c} lanes={lanes} />
      ) : c.view === 'list' ? (
        <ListView c={c} lanes={lanes} />
      ) : c.view === 'grid' ? (
        <Grid c={c} lanes={lanes} />
      ) : c.view === 'table' ? (
        <TableView c={c} lanes={lanes} />
      ) : (
        <Lanes c={c} lanes={lanes} exams={layer === 'exams'} />
      )}
      {layer === 'exams' && s.who.role !== 'viewer' && (
        <ExamPanel me={s.me} draft={s.readOnly ? 'pub' : s.activeKey} lanes={lanes} readOnly={s.readOnly} narrow={c.narrow} wk={s.w.wk} reload={() => void c.load()} />
      )}
    </section>
  );
}
