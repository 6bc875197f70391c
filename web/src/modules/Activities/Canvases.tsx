// The drawing surfaces of class activities: the plain pad (sketch rounds, corpse parts, jugaad) and the kolam board.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { translate } from '../../i18n/lang';
import { addPoint, KOLAM_SIZE, type Guides, type Point } from './rules';
import { canvasJpeg } from './api';
import { drawKolam, fitPicture, INKS, padSegment, whiteGround, type Ctx, type Ground, type Ink, type KolamStroke } from './draw';

const ctxOf = (c: HTMLCanvasElement | null): Ctx | null => (c?.getContext('2d') as Ctx | null | undefined) ?? null;

function canvasPoint(c: HTMLCanvasElement, e: ReactPointerEvent): Point {
  const r = c.getBoundingClientRect();
  const sx = r.width ? c.width / r.width : 1;
  const sy = r.height ? c.height / r.height : 1;
  return [(e.clientX - r.left) * sx, (e.clientY - r.top) * sy];
}

export interface PadHandle {
  drawn(): boolean;
  /** The drawing as JPEG base64. */
  picture(): string;
  /** The bottom eighth, full width, as JPEG base64 at 0.8. */
  edge(): string;
  clear(): void;
}

/** A white canvas of a fixed size drawn with the pointer in straight segments; a photo can replace the drawing. */
export const Pad = forwardRef<PadHandle, { width: number; height: number; label: string; onDrawn?: () => void }>(function Pad({ width, height, label, onDrawn }, ref) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const last = useRef<Point | null>(null);
  const drawn = useRef(false);
  const clear = useCallback(() => {
    const ctx = ctxOf(canvas.current);
    if (ctx) whiteGround(ctx, width, height);
    drawn.current = false;
  }, [width, height]);
  useEffect(clear, [clear]);
  useImperativeHandle(
    ref,
    () => ({
      drawn: () => drawn.current,
      picture: () => (canvas.current ? canvasJpeg(canvas.current) : ''),
      edge: () => {
        const c = canvas.current;
        if (!c) return '';
        const part = document.createElement('canvas');
        const h = Math.round(height / 8);
        part.width = width;
        part.height = h;
        (part.getContext('2d') as Ctx | null)?.drawImage(c, 0, height - h, width, h, 0, 0, width, h);
        return canvasJpeg(part, 0.8);
      },
      clear,
    }),
    [clear, width, height],
  );
  const addPhoto = (file: File) => {
    const img = new Image();
    img.onload = () => {
      const ctx = ctxOf(canvas.current);
      if (!ctx) return;
      fitPicture(ctx, img, width, height);
      drawn.current = true;
      onDrawn?.();
      URL.revokeObjectURL(img.src);
    };
    img.src = URL.createObjectURL(file);
  };
  return (
    <div className="act-pad">
      <canvas
        ref={canvas}
        width={width}
        height={height}
        aria-label={label}
        data-act="pad"
        style={{ touchAction: 'none', maxWidth: '100%', background: '#fff' }}
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture?.(e.pointerId);
          last.current = canvasPoint(e.currentTarget, e);
        }}
        onPointerMove={(e) => {
          if (!last.current) return;
          const p = canvasPoint(e.currentTarget, e);
          const ctx = ctxOf(e.currentTarget);
          if (ctx) padSegment(ctx, last.current, p);
          last.current = p;
          if (!drawn.current) {
            drawn.current = true;
            onDrawn?.();
          }
        }}
        onPointerUp={() => (last.current = null)}
        onPointerCancel={() => (last.current = null)}
      />
      <label className="pane-btn act-photo">
        {translate('act.addPhoto')}
        <input type="file" accept="image/*" hidden onChange={(e) => e.target.files?.[0] && addPhoto(e.target.files[0])} />
      </label>
    </div>
  );
});

export interface KolamHandle {
  drawn(): boolean;
  picture(): string;
}

const GRIDS = [5, 7, 9, 11];
const GUIDES: Guides[] = ['mirror4', 'mirror2', 'turn4', 'none'];
const GUIDE_KEYS: Record<Guides, string> = { mirror4: 'kol.g.mirror4', mirror2: 'kol.g.mirror2', turn4: 'kol.g.turn4', none: 'kol.g.none' };

/** The kolam board: a dot grid, mirror or turn guides, ground and inks, Undo and Clear. */
export const KolamBoard = forwardRef<KolamHandle, { onChange?: (strokes: number) => void }>(function KolamBoard({ onChange }, ref) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [n, setN] = useState(7);
  const [guides, setGuides] = useState<Guides>('mirror4');
  const [ground, setGround] = useState<Ground>('floor');
  const [ink, setInk] = useState<Ink>('rice');
  const [strokes, setStrokes] = useState<KolamStroke[]>([]);
  const current = useRef<KolamStroke | null>(null);
  const state = { n, guides, ground, strokes };
  const redraw = (extra?: KolamStroke) => {
    const ctx = ctxOf(canvas.current);
    if (ctx) drawKolam(ctx, { ...state, strokes: extra ? [...strokes, extra] : strokes }, true);
  };
  useEffect(() => {
    redraw();
    onChange?.(strokes.length);
  });
  useImperativeHandle(ref, () => ({
    drawn: () => strokes.length > 0,
    picture: () => {
      const off = document.createElement('canvas');
      off.width = off.height = KOLAM_SIZE;
      const ctx = ctxOf(off);
      if (!ctx) return '';
      drawKolam(ctx, state, false);
      const url = off.toDataURL('image/jpeg', 0.85);
      return url.slice(url.indexOf(',') + 1);
    },
  }));
  return (
    <div className="act-kolam">
      <div className="v3-btns act-kolam-tools">
        <label>
          {translate('kol.grid')}{' '}
          <select value={n} onChange={(e) => setN(Number(e.target.value))}>
            {GRIDS.map((g) => (
              <option key={g} value={g}>{`${g} × ${g}`}</option>
            ))}
          </select>
        </label>
        <label>
          {translate('kol.guides')}{' '}
          <select value={guides} data-act="guides" onChange={(e) => setGuides(e.target.value as Guides)}>
            {GUIDES.map((g) => (
              <option key={g} value={g}>
                {translate(GUIDE_KEYS[g])}
              </option>
            ))}
          </select>
        </label>
        <label>
          {translate('kol.ground')}{' '}
          <select value={ground} onChange={(e) => setGround(e.target.value as Ground)}>
            <option value="floor">{translate('kol.floor')}</option>
            <option value="paper">{translate('kol.paper')}</option>
          </select>
        </label>
        <span role="group" aria-label={translate('kol.ink')}>
          {(Object.keys(INKS) as Ink[]).map((i) => (
            <button key={i} type="button" className="pane-btn" aria-pressed={ink === i} onClick={() => setInk(i)}>
              <span className="act-ink" style={{ background: INKS[i][ground] }} /> {translate(`kol.i.${i}`)}
            </button>
          ))}
        </span>
        <button type="button" className="pane-btn" disabled={!strokes.length} onClick={() => setStrokes(strokes.slice(0, -1))}>
          {translate('kol.undo')}
        </button>
        <button type="button" className="pane-btn" disabled={!strokes.length} onClick={() => setStrokes([])}>
          {translate('kol.clear')}
        </button>
      </div>
      <canvas
        ref={canvas}
        width={KOLAM_SIZE}
        height={KOLAM_SIZE}
        data-act="kolam"
        aria-label={translate('kol.title')}
        style={{ touchAction: 'none', maxWidth: '100%' }}
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture?.(e.pointerId);
          current.current = { points: [canvasPoint(e.currentTarget, e)], ink, guides };
        }}
        onPointerMove={(e) => {
          const s = current.current;
          if (!s) return;
          s.points = addPoint(s.points, canvasPoint(e.currentTarget, e));
          redraw(s);
        }}
        onPointerUp={() => {
          const s = current.current;
          current.current = null;
          // a stroke of one point is dropped
          if (s && s.points.length > 1) setStrokes((all) => [...all, s]);
        }}
        onPointerCancel={() => (current.current = null)}
      />
    </div>
  );
});
