// Vector mode of the Easel: the editor's bar, tools, stage and side panel. The drawing is kept as the room's marked
// sheet "vector", saved like the sketch Easel, and leaves as clean SVG at real size.
import './Vector.css';
import { Suspense, useCallback, useEffect, useMemo, useReducer, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { saveEasel } from '../../frame/saves';
import { saveDrawing, withoutErrorWord } from '../../frame/exports';
import { translate } from '../../i18n/lang';
import { useLanguage } from '../../frame/useLanguage';
import { SheetSaver } from '../../frame/sheet';
import { VectorEditor, COMBINE_NAMES, TOOLS, toolOfKey, type Combine, type Tool } from './editor';
import { ARTBOARDS, readVectorScene, vectorScene, type Board } from './scene';
import { lazyPart } from '../../frame/parts';
import type { VectorHandle } from '../../frame/sheet/handles';
import { easelLoad } from '../../frame/core/easel';
import { sketchbookFlush } from '../../frame/core/sketchbook';

const LabDialog = lazyPart('LabDialog');

export type { VectorHandle };

export interface VectorEaselProps {
  user: string;
  room: string;
  course?: { slug: string; title: string };
  onError?(text: string): void;
  onHandle?(handle: VectorHandle | null): void;
}

type Tab = 'style' | 'combine' | 'layers' | 'export';
const LINE_COLOURS = ['#1e1e1e', '#c0392b', '#1f6feb', '#1a7f37', '#8a5a00'];
const FILL_COLOURS = [null, '#ffffff', '#f2d7a6', '#cfe3ff', '#d8f0d2'];
const WEIGHTS = [0.1, 0.25, 0.5, 1, 2];
const COMBINES: Combine[] = ['unite', 'intersect', 'subtract', 'exclude'];
const COMBINE_KEYS: Record<string, string> = Object.fromEntries(COMBINES.map((op) => [COMBINE_NAMES[op], `vec.c.${op}`]));
const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));
const inTextField = (t: EventTarget | null) => t instanceof HTMLElement && (t.isContentEditable || !!t.closest('input, textarea, select'));

interface TextDraft {
  at: { x: number; y: number };
  screen: { left: number; top: number };
  value: string;
  existing?: paper.PointText;
}

export function VectorEasel({ user, room, course, onError, onHandle }: VectorEaselProps) {
  useLanguage();
  // The drawing is the room's marked sheet of the tool word "vector".
  const sheetKey = `${room}--mark-vector`;
  const canvas = useRef<HTMLCanvasElement>(null);
  const stage = useRef<HTMLDivElement>(null);
  const [editor, setEditor] = useState<VectorEditor | null>(null);
  const [opened, setOpened] = useState(false);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [tab, setTab] = useState<Tab>('style');
  const [note, setNote] = useState<{ text: string; alert: boolean } | null>(null);
  const [text, setText] = useState<TextDraft | null>(null);
  const [sendingToLab, setSendingToLab] = useState(false);
  const tell = useCallback(
    (t: string, alert = true) => {
      setNote({ text: t, alert });
      if (alert) onError?.(t);
    },
    [onError],
  );

  const saver = useMemo(() => {
    let ed: VectorEditor | null = null;
    const s = new SheetSaver({
      snapshot: () => {
        if (!ed) throw new Error('the drawing is not ready');
        return vectorScene(ed.board.id, ed.fullSvg());
      },
      save: (json) => saveEasel(user, sheetKey, json),
      flush: () => void sketchbookFlush(sheetKey).catch(() => { /* held sheets are pushed again when the sketchbook next runs */ }),
      failed: (key, e) => tell(translate(key, { e })),
      clearOnSave: true,
    });
    return { s, bind: (e: VectorEditor) => (ed = e) };
  }, [user, sheetKey, tell]);

  // The editor lives as long as the canvas; opening reads the kept drawing into it.
  useEffect(() => {
    const c = canvas.current;
    if (!c) return;
    const ed = new VectorEditor(c);
    saver.bind(ed);
    let version = 0;
    ed.onState = redraw;
    setEditor(ed);
    let live = true;
    easelLoad(user, sheetKey).then(
      (stored) => {
        if (!live) return;
        const read = readVectorScene(stored);
        if (read?.svg) ed.load(read.svg, read.board);
        fitNow(ed);
        saver.s.report(version);
        ed.onChange = () => saver.s.report(++version);
        setOpened(true);
      },
      (e: unknown) => {
        if (!live) return;
        saver.s.openFailedOnce();
        saver.s.report(version);
        ed.onChange = () => saver.s.report(++version);
        fitNow(ed);
        tell(translate('easel.errOpen', { e: errorText(e) }));
        setOpened(true);
      },
    );
    const now = () => void saver.s.saveNow();
    window.addEventListener('kelm-before-close', now);
    return () => {
      live = false;
      window.removeEventListener('kelm-before-close', now);
      void saver.s.close();
      ed.scope.project.remove();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [saver]);

  const fitNow = (ed: VectorEditor) => {
    const box = stage.current?.getBoundingClientRect();
    ed.fit(box?.width ?? 800, box?.height ?? 600);
  };

  useEffect(() => {
    const el = stage.current;
    if (!el || !editor || typeof ResizeObserver === 'undefined') return;
    const watch = new ResizeObserver(() => fitNow(editor));
    watch.observe(el);
    return () => watch.disconnect();
  }, [editor]);

  useEffect(() => {
    onHandle?.({ sheet: () => (editor?.hasDrawing() ? vectorScene(editor.board.id, editor.fullSvg()) : null) });
    return () => onHandle?.(null);
  }, [editor, onHandle]);

  // Keys: tool letters anywhere in vector mode but a text field; editing keys only while the canvas has the focus.
  useEffect(() => {
    if (!editor) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.altKey || e.defaultPrevented || inTextField(e.target)) return;
      const mod = e.ctrlKey || e.metaKey;
      const k = e.key.toLowerCase();
      if (mod && (k === 'z' || k === 'y')) {
        e.preventDefault();
        if (k === 'y' || e.shiftKey) editor.redo();
        else editor.undo();
        return;
      }
      if (mod) return;
      const tool = e.key.length === 1 ? toolOfKey(e.key) : null;
      if (tool) {
        choose(tool);
        return;
      }
      if (document.activeElement !== canvas.current) return;
      const arrows: Record<string, [number, number]> = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
      if (e.key === 'Delete' || e.key === 'Backspace') editor.deleteSelection();
      else if ((e.key === 'Enter' || e.key === 'Escape') && editor.drawingPen) editor.finishPen();
      else if (e.key === 'Escape') editor.setSelection([]);
      else if (arrows[e.key]) editor.nudge(arrows[e.key]![0], arrows[e.key]![1], e.shiftKey);
      else return;
      e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  const choose = (tool: Tool) => {
    if (!editor) return;
    editor.finishPen();
    editor.tool = tool;
    redraw();
  };

  const pointer = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    const p = editor!.toBoard(e.clientX - r.left, e.clientY - r.top);
    const pen = e.pointerType === 'pen';
    return { ...p, shift: e.shiftKey, pen, pressure: e.pressure > 0 ? e.pressure : 0.5, screen: { left: e.clientX - r.left, top: e.clientY - r.top } };
  };

  const onDown = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (!editor || !opened || e.button !== 0) return;
    e.currentTarget.focus();
    const p = pointer(e);
    if (editor.tool === 'text') {
      e.preventDefault();
      setText({ at: editor.textPoint(p), screen: p.screen, value: '' });
      return;
    }
    e.currentTarget.setPointerCapture?.(e.pointerId);
    editor.down(p);
  };
  const onMove = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (editor && e.buttons & 1) editor.move(pointer(e));
  };
  const onUp = (e: React.PointerEvent<HTMLCanvasElement>) => editor?.up(pointer(e));
  const onWheel = (e: React.WheelEvent<HTMLCanvasElement>) => {
    if (!editor) return;
    if (e.ctrlKey || e.metaKey) editor.zoomBy(e.deltaY < 0 ? 1.1 : 1 / 1.1);
    else editor.panBy(-e.deltaX, -e.deltaY);
  };
  const onDoubleClick = () => {
    const t = editor?.selectedText();
    if (!t || !editor) return;
    const s = editor.scope.view.projectToView(t.point);
    setText({ at: { x: t.point.x, y: t.point.y }, screen: { left: s.x, top: s.y - 24 }, value: t.content, existing: t });
  };

  const keepText = (draft: TextDraft | null) => {
    setText(null);
    if (draft && editor) editor.putText(draft.at, draft.value, draft.existing);
  };
  const textKey = (e: ReactKeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') keepText(text);
    else if (e.key === 'Escape') {
      e.preventDefault();
      setText(null);
    }
  };

  const saveSvg = async () => {
    if (!editor) return;
    try {
      const said = await saveDrawing(room, editor.board.id, editor.labSvg());
      tell(translate(said.key, said.values), false);
    } catch (e) {
      tell(withoutErrorWord(e));
    }
  };
  const copySvg = async () => {
    if (!editor) return;
    try {
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(editor.labSvg());
      tell(translate('vec.copied'), false);
    } catch {
      tell(translate('vec.copyFail'));
    }
  };

  const ed = editor;
  const b = ed?.board ?? ARTBOARDS[2]!;
  const drawn = !!ed?.hasDrawing();
  const unit = b.unit === 'mm' ? 'mm' : 'px';

  return (
    <div className="vec" data-testid="vector-easel" data-ready={opened ? 'yes' : 'no'}>
      <div className="vec-bar" role="toolbar" aria-label={translate('vec.barName')}>
        <label>
          {translate('vec.artboard')}{' '}
          <select value={b.id} onChange={(e) => ed?.setBoard(e.target.value as Board)} disabled={!opened}>
            {ARTBOARDS.map((a) => (
              <option key={a.id} value={a.id}>
                {a.label}
              </option>
            ))}
          </select>
        </label>
        <label title={translate('vec.gridTitle', { n: b.grid / 2, u: unit })}>
          <input type="checkbox" checked={ed?.grid ?? true} onChange={(e) => ed?.setGrid(e.target.checked)} /> {translate('vec.grid')}
        </label>
        <button type="button" className="pane-btn" disabled={!ed?.history.canUndo} onClick={() => ed?.undo()}>
          {translate('vec.undo')}
        </button>
        <button type="button" className="pane-btn" disabled={!ed?.history.canRedo} onClick={() => ed?.redo()}>
          {translate('vec.redo')}
        </button>
        <button type="button" className="pane-btn" disabled={!ed?.selection.length} onClick={() => ed?.deleteSelection()}>
          {translate('vec.delete')}
        </button>
        {course && drawn && (
          <button type="button" className="pane-btn" onClick={() => setSendingToLab(true)}>
            {translate('lab.button')}
          </button>
        )}
      </div>
      {note && (
        <p className="easel-message" role={note.alert ? 'alert' : 'status'}>
          {note.text}
        </p>
      )}
      <div className="vec-body">
        <div className="vec-tools" role="radiogroup" aria-label={translate('vec.tools')}>
          {TOOLS.map(({ tool, key }) => (
            <button key={tool} type="button" role="radio" data-tool={tool} aria-checked={ed?.tool === tool} className="pane-btn" title={`${translate(`vec.t.${tool}`)} (${key})`} onClick={() => choose(tool)}>
              {translate(`vec.t.${tool}`)} <kbd>{key}</kbd>
            </button>
          ))}
        </div>
        <div className="vec-stage" ref={stage}>
          <canvas
            ref={canvas}
            tabIndex={0}
            className="vec-canvas"
            aria-label={translate('vec.canvasName')}
            data-tool={ed?.tool}
            onPointerDown={onDown}
            onPointerMove={onMove}
            onPointerUp={onUp}
            onWheel={onWheel}
            onDoubleClick={onDoubleClick}
          />
          <p className="vec-hint">{opened ? translate(`vec.h.${ed?.tool ?? 'select'}`) : translate('room.easelOpening')}</p>
          {text && (
            <input
              className="vec-text"
              autoFocus
              aria-label={translate('vec.t.text')}
              style={{ left: text.screen.left, top: text.screen.top, fontFamily: '"Noto Sans", "Nirmala UI", sans-serif' }}
              value={text.value}
              onChange={(e) => setText({ ...text, value: e.target.value })}
              onKeyDown={textKey}
              onBlur={() => keepText(text)}
            />
          )}
        </div>
        <aside className="vec-side">
          <div role="tablist" className="vec-tabs">
            {(['style', 'combine', 'layers', 'export'] as Tab[]).map((t) => (
              <button key={t} type="button" role="tab" data-tab={t} aria-selected={tab === t} className="pane-btn" onClick={() => setTab(t)}>
                {translate(`vec.tab.${t}`)}
              </button>
            ))}
          </div>
          {ed && tab === 'style' && <StylePanel ed={ed} />}
          {ed && tab === 'combine' && (
            <div role="tabpanel">
              {COMBINES.map((op) => (
                <button key={op} type="button" className="pane-btn" disabled={ed.chosenPaths().length < 2} onClick={() => ed.combine(op)}>
                  {translate(`vec.c.${op}`)}
                </button>
              ))}
              <p className="easel-note">{translate('vec.combineNote')}</p>
              <p className="easel-note">{translate('vec.subtractNote')}</p>
            </div>
          )}
          {ed && tab === 'layers' && <LayersPanel ed={ed} />}
          {ed && tab === 'export' && (
            <div role="tabpanel">
              <button type="button" className="pane-btn" data-act="save-svg" disabled={!drawn} onClick={() => void saveSvg()}>
                {translate('vec.saveSvg')}
              </button>
              <button type="button" className="pane-btn" disabled={!drawn} onClick={() => void copySvg()}>
                {translate('vec.copySvg')}
              </button>
              {course && (
                <button type="button" className="pane-btn" disabled={!drawn} onClick={() => setSendingToLab(true)}>
                  {translate('lab.button')}
                </button>
              )}
              <p className="easel-note">{translate('vec.realSize', { w: b.width, h: b.height, u: unit })}</p>
              {ed.hasVisibleText() && <p className="easel-note">{translate('vec.hasText')}</p>}
            </div>
          )}
        </aside>
      </div>
      {sendingToLab && course && ed && (
        <Suspense fallback={null}>
          <LabDialog slug={course.slug} courseTitle={course.title} outline={() => Promise.resolve(ed.hasDrawing() ? ed.labSvg() : null)} close={() => setSendingToLab(false)} />
        </Suspense>
      )}
    </div>
  );
}

function StylePanel({ ed }: { ed: VectorEditor }) {
  return (
    <div role="tabpanel">
      <h3>{translate('vec.line')}</h3>
      <div className="vec-swatches">
        {LINE_COLOURS.map((c) => (
          <button key={c} type="button" className="vec-swatch" style={{ background: c }} aria-pressed={ed.style.line === c} aria-label={c} onClick={() => ed.recolour('line', c)} />
        ))}
      </div>
      <h3>{translate('vec.fill')}</h3>
      <div className="vec-swatches">
        {FILL_COLOURS.map((c) => (
          <button key={c ?? 'none'} type="button" className="vec-swatch" style={{ background: c ?? 'transparent' }} aria-pressed={ed.style.fill === c} aria-label={c ?? translate('vec.noFill')} title={c ?? translate('vec.noFill')} onClick={() => ed.recolour('fill', c)}>
            {c ? '' : '∅'}
          </button>
        ))}
      </div>
      <h3>{translate('vec.weight')}</h3>
      <div className="vec-swatches">
        {WEIGHTS.map((w) => (
          <button key={w} type="button" className="pane-btn" aria-pressed={ed.style.weight === w} onClick={() => ed.setWeight(w)}>
            {w}
          </button>
        ))}
      </div>
    </div>
  );
}

function LayersPanel({ ed }: { ed: VectorEditor }) {
  const toggle = (hidden: boolean) => translate(hidden ? 'vec.show' : 'vec.hide');
  return (
    <div role="tabpanel">
      <p>
        <strong>{translate('vec.aiLayer', { n: ed.aiCount })}</strong> <span className="easel-note">{translate('vec.aiNote')}</span>{' '}
        <button type="button" className="pane-btn" onClick={() => ed.setLayerHidden('ai', ed.ai.visible)}>
          {toggle(!ed.ai.visible)}
        </button>
      </p>
      <p>
        <strong>{translate('vec.yourDrawing')}</strong>{' '}
        <button type="button" className="pane-btn" onClick={() => ed.setLayerHidden('drawing', ed.drawing.visible)}>
          {toggle(!ed.drawing.visible)}
        </button>
      </p>
      <ul className="vec-items">
        {ed.listed().map((i) => (
          <li key={i.id}>
            {i.name in COMBINE_KEYS ? translate(COMBINE_KEYS[i.name]!) : translate(`vec.k.${i.kind}`)} {i.selected && <span className="easel-tag">{translate('vec.selected')}</span>}{' '}
            <button type="button" className="pane-btn" onClick={() => ed.setItemHidden(i.id, !i.hidden)}>
              {toggle(i.hidden)}
            </button>
          </li>
        ))}
      </ul>
      <button type="button" className="pane-btn" disabled>
        {translate('vec.drawAi')}
      </button>
    </div>
  );
}
