// The Markup screen: a frozen picture of a tool with sheets of trace over it. The person draws on their own top
// sheet; an AI's marks sit on a sheet of its own. The marked sheet is kept per room and tool.
import './Markup.css';
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from 'react';
import { saveEasel } from '../../frame/saves';
import { blobBase64 } from '../../frame/base64';
import { openLessonsAt } from '../../frame/nav';
import { currentLocale, translate } from '../../i18n/lang';
import { useLanguage } from '../../frame/useLanguage';
import { loadCanvas, measurePicture, newId, parseScene, useDark, type CanvasHandle, type Picture, type Scene, type SheetElement, type SheetFile } from '../../frame/sheet';
import { LessonDraft } from '../AskPanel';
import { AskLook, PinDialog, type CharrettePin, type Prepared } from '../Looks';
import { CharretteButton } from '../Activities';
import { aiMarks, baseImage, findBase, firstLayers, isAiAuthor, keptElements, layerOf, lockAll, lockOthers, markKey, newSheetId, paperSheet, readLayers, topSheet, type AiMarkup, type TraceLayer } from './sheet';
import { easelLoad } from '../../frame/core/easel';
import { ErrorLine } from '../../frame/kit3';

const Canvas = lazy(() => loadCanvas());

/** An AI author's name as people read it. */
const sheetAuthorName = (author: string) => author.replace(/^ai:/, '');

export interface MarkupProps {
  user: string;
  /** The course room (its slug). */
  room: string;
  tool: string;
  toolName: string;
  /** A fresh picture of the tool (a data URL) and the address of its page. */
  picture?: string | null;
  source?: string | null;
  ai?: AiMarkup | null;
  teaches?: boolean;
  /** Opens the ask-for-a-look ("look") or the pin dialog (any other) once the sheet is loaded. */
  intent?: string | null;
  close(): void;
  sendToEasel?(picture: Picture): void;
  openPage?(url: string): void;
  /** Reports what went wrong when the screen closes on it. */
  error?(text: string): void;
}

export const NO_SHEET = 'there is no marked sheet for this tool yet';
const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e)).replace(/^Error: /, '');

type Opened = { scene: Scene; layers: TraceLayer[]; aside: SheetElement[]; source: string; note: string };

/** Opens the sheet: a fresh picture with the AI's marks, or the kept one; hidden sheets' elements are set aside. */
async function openSheet(p: MarkupProps): Promise<Opened> {
  let scene: Scene;
  let source = p.source ?? '';
  let note: string;
  if (p.picture) {
    const size = await measurePicture(p.picture);
    const fileId = newId();
    const layers = firstLayers(p.user, p.ai ?? null);
    const base = baseImage(fileId, size, source, layers);
    const file: SheetFile = { id: fileId, mimeType: 'image/jpeg', dataURL: p.picture, created: Date.now() };
    scene = { type: 'excalidraw', version: 2, source: 'kelm-studio', elements: [base, ...(p.ai ? aiMarks(p.ai, size.width, size.height) : [])], appState: {}, files: { [fileId]: file } };
    note = p.ai ? translate('mk.noteAi', { name: sheetAuthorName(p.ai.author) }) : translate('mk.noteFresh');
  } else {
    const text = await easelLoad(p.user, markKey(p.room, p.tool));
    if (text === null || text === undefined) throw new Error(NO_SHEET);
    scene = parseScene(text);
    const base = findBase(scene.elements);
    const link = typeof base?.link === 'string' && base.link ? base.link : base?.customData?.source;
    source = typeof link === 'string' ? link : '';
    note = translate('mk.noteKept');
  }
  const live = scene.elements.filter((e) => !e.isDeleted);
  const base = findBase(live);
  const layers = readLayers(base, p.user);
  const top = topSheet(layers, p.user)?.id ?? '';
  const hidden = new Set(layers.filter((l) => l.hidden && l.id !== top).map((l) => l.id));
  const locked = lockOthers(live, base, top);
  const isHidden = (e: SheetElement) => e !== base && hidden.has(layerOf(e, top));
  return { scene: { ...scene, elements: locked.filter((e) => !isHidden(e)) }, layers, aside: locked.filter(isHidden), source, note };
}

export function Markup(props: MarkupProps) {
  useLanguage();
  const { user, room, tool, toolName, teaches, close, sendToEasel, openPage } = props;
  const dark = useDark();
  const [opened, setOpened] = useState<Opened | null>(null);
  const [layers, setLayers] = useState<TraceLayer[]>([]);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');
  const [asking, setAsking] = useState(false);
  const [drafting, setDrafting] = useState(false);
  const [dialog, setDialog] = useState<{ kind: 'look' | 'pin'; warning?: string; charrette?: CharrettePin; title?: string } | null>(null);
  const canvas = useRef<CanvasHandle | null>(null);
  const aside = useRef<SheetElement[]>([]);
  const layersNow = useRef<TraceLayer[]>([]);
  const seen = useRef<number | null>(null);
  const changed = useRef(false);

  useEffect(() => {
    let live = true;
    openSheet(props).then(
      (o) => {
        if (!live) return;
        aside.current = o.aside;
        layersNow.current = o.layers;
        setLayers(o.layers);
        setOpened(o);
      },
      (e: unknown) => {
        if (!live) return;
        props.error?.(translate('mk.errOpen', { e: errorText(e) }));
        close();
      },
    );
    return () => {
      live = false;
    };
    // The screen opens once, on what it was given.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const setSheets = (next: TraceLayer[]) => {
    layersNow.current = next;
    setLayers(next);
  };

  const save = useCallback(async (): Promise<string | undefined> => {
    const c = canvas.current;
    if (!c || !layersNow.current.length) return;
    const all = [...(c.api.getSceneElements() as unknown as SheetElement[]), ...aside.current];
    const kept = keptElements(all, layersNow.current, user);
    if (!kept) return;
    const text = c.serialise(kept);
    await saveEasel(user, markKey(room, tool), text);
    changed.current = false;
    return text;
  }, [user, room, tool]);

  useEffect(() => {
    const now = () => {
      if (changed.current) save().catch(() => { /* the window is closing and cannot wait; the mark-up saved last stands */ });
    };
    window.addEventListener('kelm-before-close', now);
    return () => window.removeEventListener('kelm-before-close', now);
  }, [save]);

  const onChange = useCallback((version: number) => {
    if (seen.current === null) {
      seen.current = version;
      // The canvas picks its own tool while it restores the scene; drawing starts with the free-drawing tool.
      canvas.current?.api.setActiveTool({ type: 'freedraw' });
      return;
    }
    if (version === seen.current) return;
    seen.current = version;
    changed.current = true;
  }, []);

  const onReady = useCallback((handle: CanvasHandle) => {
    canvas.current = handle;
    handle.api.setActiveTool({ type: 'freedraw' });
  }, []);

  /** Saves, then runs what the action does; a failed save keeps the screen open. */
  const keepThen = async (then: () => void | Promise<void>) => {
    setBusy(true);
    setMessage('');
    try {
      await save();
    } catch (e) {
      setMessage(translate('mk.errKeep', { e: errorText(e) }));
      setBusy(false);
      return;
    }
    try {
      await then();
    } finally {
      setBusy(false);
    }
  };

  const picture = async (): Promise<string> => {
    const c = canvas.current;
    if (!c) throw new Error('the canvas is not ready');
    const { exportToBlob } = await import('@excalidraw/excalidraw');
    const blob = await exportToBlob({
      elements: c.api.getSceneElements(),
      appState: { ...c.api.getAppState(), exportBackground: true, viewBackgroundColor: '#ffffff' },
      files: c.api.getFiles(),
      mimeType: 'image/jpeg',
      quality: 0.85,
      exportPadding: 0,
    });
    return `data:image/jpeg;base64,${await blobBase64(blob)}`;
  };

  const source = opened?.source ?? '';

  // The pin and the look send the sheet as kept, with its picture.
  const prepare = async (): Promise<Prepared> => {
    const sheet = (await save()) ?? '';
    return { picture: await picture(), sheet };
  };
  const nothingDrawn = () => !(canvas.current?.api.getSceneElements() ?? []).some((e) => !e.locked);
  const openPin = () => setDialog({ kind: 'pin', warning: nothingDrawn() ? translate('looks.mkNothing') : undefined });

  // With an intent the dialog opens as soon as the sheet is on the canvas.
  const intended = useRef(false);
  const ready = !!opened;
  useEffect(() => {
    if (!ready || intended.current || !props.intent) return;
    intended.current = true;
    const t = setTimeout(() => (props.intent === 'look' ? setDialog({ kind: 'look' }) : openPin()), 0);
    return () => clearTimeout(t);
    // Runs once the sheet is ready.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready]);
  const goBack = (url: string) => void keepThen(() => {
    close();
    openPage?.(url);
  });

  const addSheet = () => {
    const c = canvas.current;
    if (!c) return;
    const now = Date.now();
    const top = topSheet(layersNow.current, user)?.id ?? 'l1';
    const id = newSheetId(layersNow.current.length, now);
    const current = c.api.getSceneElementsIncludingDeleted() as unknown as SheetElement[];
    const owned = current.map((e) => (typeof e.customData?.layer === 'string' || e === findBase(current) ? e : { ...e, customData: { ...(e.customData ?? {}), layer: top } }));
    const elements = [...lockAll(owned, now), paperSheet(id, findBase(current))];
    c.api.updateScene({ elements: elements as never, captureUpdate: 'NEVER' as never });
    setSheets([...layersNow.current, { id, author: user, made: Math.floor(now / 1000) }]);
    c.api.setActiveTool({ type: 'freedraw' });
  };

  const setHidden = (id: string, hidden: boolean) => {
    const c = canvas.current;
    if (!c) return;
    const top = topSheet(layersNow.current, user)?.id ?? '';
    const current = c.api.getSceneElementsIncludingDeleted() as unknown as SheetElement[];
    const mine = (e: SheetElement) => e !== findBase(current) && layerOf(e, top) === id;
    if (hidden) {
      aside.current = [...aside.current, ...current.filter((e) => mine(e) && !e.isDeleted)];
      c.api.updateScene({ elements: current.filter((e) => !mine(e)) as never, captureUpdate: 'NEVER' as never });
    } else {
      const back = aside.current.filter((e) => layerOf(e, top) === id);
      aside.current = aside.current.filter((e) => layerOf(e, top) !== id);
      c.api.updateScene({ elements: [...current, ...back] as never, captureUpdate: 'NEVER' as never });
    }
    setSheets(layersNow.current.map((l) => (l.id === id ? { ...l, hidden } : l)));
  };

  const discard = () => {
    if (changed.current) setAsking(true);
    else close();
  };

  const top = topSheet(layers, user)?.id;
  const when = (made: number) => new Date(made * 1000).toLocaleString(currentLocale(), { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
  const authorName = (a: string) => (a === user ? translate('mk.you') : isAiAuthor(a) ? translate('mk.aiBy', { name: sheetAuthorName(a) }) : a);

  return (
    <div className="markup" role="dialog" aria-modal="true" aria-label={translate('mk.title', { tool: toolName })} data-testid="markup">
      <header className="markup-bar">
        <h1>{translate('mk.title', { tool: toolName })}</h1>
        {opened && <p className="markup-note">{opened.note}</p>}
        <span className="easel-grow" />
        <button type="button" className="pane-btn primary" data-act="done" disabled={busy || !opened} onClick={() => void keepThen(close)}>
          {busy ? translate('mk.keeping') : translate('mk.done')}
        </button>
        {sendToEasel && (
          <button type="button" className="pane-btn" disabled={busy || !opened} onClick={() => void keepThen(async () => {
            const dataURL = await picture();
            sendToEasel({ dataURL, source: source || null });
            close();
          })}>
            {translate('mk.toEasel')}
          </button>
        )}
        {source && openPage && (
          <button type="button" className="pane-btn" disabled={busy || !opened} onClick={() => goBack(source)}>
            {translate('mk.back')}
          </button>
        )}
        <button type="button" className="pane-btn" data-act="pin" disabled={busy || !opened} onClick={openPin}>
          {translate('looks.mkPin')}
        </button>
        <button type="button" className="pane-btn" data-act="look" disabled={busy || !opened} onClick={() => setDialog({ kind: 'look' })}>
          {translate('looks.mkAsk')}
        </button>
        {!teaches && <CharretteButton slug={room} disabled={busy || !opened} open={(charrette, title) => setDialog({ kind: 'pin', charrette, title })} />}
        {teaches && (
          <button type="button" className="pane-btn" disabled={busy || !opened} onClick={() => setDrafting(true)}>
            {translate('ld.button')}
          </button>
        )}
        <button type="button" className="pane-btn" disabled={busy} onClick={discard}>
          {translate('mk.discard')}
        </button>
      </header>
      {message && (
        <ErrorLine className="easel-message">
          {message}
        </ErrorLine>
      )}
      {asking && (
        <div className="markup-ask" role="alertdialog" aria-label={translate('mk.discardAsk')}>
          <p>{translate('mk.discardAsk')}</p>
          <button type="button" className="pane-btn" onClick={close}>
            {translate('mk.discard')}
          </button>
          <button type="button" className="pane-btn" onClick={() => setAsking(false)}>
            {translate('mk.keepDrawing')}
          </button>
        </div>
      )}
      <div className="markup-body">
        {!opened ? (
          <p className="easel-opening">{translate('mk.freezing', { tool: toolName })}</p>
        ) : (
          <Suspense fallback={<p className="easel-opening">{translate('mk.freezing', { tool: toolName })}</p>}>
            <Canvas scene={opened.scene} theme={dark ? 'dark' : 'light'} langCode={currentLocale()} label={translate('mk.title', { tool: toolName })} onReady={onReady} onChange={onChange} onLink={openPage ? goBack : undefined} />
          </Suspense>
        )}
        {layers.length > 0 && (
          <aside className="markup-side" aria-label={translate('mk.paper')}>
            <h2>{translate('mk.paper')}</h2>
            <ol className="markup-sheets">
              {[...layers].reverse().map((l) => {
                const n = layers.indexOf(l) + 1;
                const ai = isAiAuthor(l.author);
                return (
                  <li key={l.id} data-sheet={l.id}>
                    <strong>{translate('mk.sheetN', { n })}</strong> {authorName(l.author)} · {when(l.made)}{' '}
                    {l.id === top && <span className="easel-tag">{translate('mk.drawingHere')}</span>}
                    {ai && <span className="easel-tag">{translate('mk.aiTag')}</span>}
                    {l.id !== top && (
                      <button type="button" className="pane-btn" onClick={() => setHidden(l.id, !l.hidden)}>
                        {translate(l.hidden ? 'mk.show' : 'mk.hide')}
                      </button>
                    )}
                  </li>
                );
              })}
              <li>
                <strong>{translate('mk.picture')}</strong> {toolName}
              </li>
            </ol>
            <button type="button" className="pane-btn" data-act="new-sheet" onClick={addSheet}>
              {translate('mk.newSheet')}
            </button>
          </aside>
        )}
      </div>
      {dialog?.kind === 'look' && <AskLook course={room} tool={toolName} source={source || null} prepare={prepare} close={() => setDialog(null)} />}
      {dialog?.kind === 'pin' && (
        <PinDialog course={room} tool={toolName} source={source || null} title={dialog.title} charrette={dialog.charrette} warning={dialog.warning} prepare={prepare} close={() => setDialog(null)} />
      )}
      {drafting && (
        <LessonDraft
          slug={room}
          from={translate('ld.fromSheet', { tool: toolName })}
          picture={async () => {
            await save();
            return picture();
          }}
          onOpen={openLessonsAt}
          onClose={() => setDrafting(false)}
        />
      )}
    </div>
  );
}
