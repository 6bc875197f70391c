// The Easel: the person's own drawing sheet in a course room. It opens the stored sheet, keeps it saved as it
// changes, places clipped pictures and voice notes, and says where the sheet stands in the person's project.
import './Easel.css';
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { listen } from '../../platform';
import { saveEasel } from '../../frame/saves';
import { currentLocale, translate } from '../../i18n/lang';
import { useLanguage } from '../../frame/useLanguage';
import { openLessonsAt } from '../../frame/nav';
import { besideCentre, emptyScene, layersOf, linkClips, newId, parseScene, placePicture, stampKept, textElement, type Custom, type Layers, type Picture, type Scene, type SheetElement, type SheetFile } from '../../frame/sheet/scene';
import { liveSheet } from './liveSheet';
import { whenPending } from '../../frame/pending';
import { SheetSaver } from '../../frame/sheet/sheetSaver';
import { sketchbookLine } from './sketchbookLine';
import { measurePicture, SHEET_CHANNEL, SHEET_WRITTEN, takeInSheet, type SheetWrite } from '../../frame/sheet/kept';
import { useBarApp } from '../../frame/bar';
import { useDark } from '../../frame/sheet/dark';
import { clock, startRecording, type Recording, type VoiceNote } from './voice';
import type { CanvasHandle } from '../../frame/sheet/Canvas';
import { renderSheetPicture } from '../../frame/sheet';
import { LessonDraft } from '../AskPanel';
import { CharretteButton } from '../Activities';
import { Dialog, DialogFoot, ErrorLine } from '../../frame/kit3';
import type { CharrettePin, Prepared } from '../Looks';
import type { VectorHandle } from '../Vector';
import { lazyPart, loadPart } from '../../frame/parts';
import { easelLoad } from '../../frame/core/easel';
import { sketchbookFlush, sketchbookStatus } from '../../frame/core/sketchbook';

const Canvas = lazy(() => import('../../frame/sheet/Canvas'));
const LabDialog = lazyPart('LabDialog');
// Vector mode: its editor and library load the first time the mode is chosen.
const VectorEasel = lazyPart('VectorEasel');
// The pin dialog's module uses the Easel's scene helpers, so it is reached only when a pin is asked for.
const PinDialog = lazyPart('PinDialog');
// The phone dialogs place into this Easel; their module uses the Easel's helpers, so it loads only when asked for.
const phoneCapture = () => loadPart('PhoneCaptureModule');
const ScanDialog = lazy(() => phoneCapture().then((m) => ({ default: m.ScanDialog })));
const FieldKitDialog = lazy(() => phoneCapture().then((m) => ({ default: m.FieldKitDialog })));

/** The pending request that opens the scan dialog in the Easel of that course. */
export const scanRequest = (slug: string) => `kelm-easel-scan:${slug}`;

export interface IdeasModel {
  list: { key: string; letter: string }[];
  active: string;
  aside: number;
  switchTo(key: string): void;
  branch(sceneText: string): void;
  sideBySide(): void;
}

export interface EaselProps {
  user: string;
  room: string;
  course?: { slug: string; title: string };
  /** Whether the person teaches the course (the lesson-draft item comes with that dialog). */
  teaches?: boolean;
  clip?: () => Promise<Picture>;
  toolName?: string;
  ideas?: IdeasModel;
  incoming?: { picture: Picture; done(): void } | null;
  openLink?(url: string): void;
  /** Lends the room the sheet's pin material (null when the sheet holds nothing); called with null when the Easel goes. */
  pinOutlet?(material: (() => Promise<Prepared | null>) | null): void;
  keepAsTake?(): void;
  close?(): void;
  extra?: ReactNode;
  /** Open the Send to lab dialog as soon as the drawing is ready (the room was opened for it). */
  labFirst?: boolean;
}

const sameLayers = (a: Layers, b: Layers) => a.clip === b.clip && a.observe === b.observe && a.voice === b.voice && a.drawing === b.drawing;
const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

/**
 * The drawing to save: the canvas's scene, or what it last reported when its scene is empty. The whiteboard empties
 * its scene when it unmounts, before this screen's own clean-up saves, and that save must write the drawing; a
 * drawing the person emptied still holds its deleted elements, so it is never taken for a gone canvas.
 */
function drawingOf(c: CanvasHandle, lastSeen: SheetElement[]): SheetElement[] {
  const live = c.api.getSceneElementsIncludingDeleted() as unknown as SheetElement[];
  return live.length === 0 && lastSeen.length > 0 ? lastSeen : live;
}

type Opening = { state: 'opening' } | { state: 'open'; scene: Scene; error?: string };

/** The Easel of one sheet; a new user or room key opens a new sheet (the caller keys it). */
export function Easel(props: EaselProps) {
  return <Sheet key={`${props.user}\n${props.room}`} {...props} />;
}

function Sheet({ user, room, course, teaches, clip, toolName, ideas, incoming, openLink, pinOutlet, keepAsTake, close, extra, labFirst }: EaselProps) {
  useLanguage();
  // The bar knows the Easel's course, and shows the work being made in its dock.
  const slug = course?.slug;
  const courseTitle = course?.title;
  useBarApp(
    useMemo(
      () => (slug ? { course: slug, dock: { make: { slug, kind: 'easel', title: translate('easel.title'), sub: courseTitle ?? slug } } } : null),
      [slug, courseTitle],
    ),
  );
  const dark = useDark();
  const [opening, setOpening] = useState<Opening>({ state: 'opening' });
  const [message, setMessage] = useState<{ text: string; alert: boolean } | null>(null);
  const [layers, setLayers] = useState<Layers>({ clip: null, observe: false, voice: false, drawing: false });
  const [status, setStatus] = useState<unknown>(null);
  const [clipping, setClipping] = useState(false);
  const [drafting, setDrafting] = useState(false);
  const [sendingToLab, setSendingToLab] = useState(false);
  const [phone, setPhone] = useState<'scan' | 'field' | null>(null);
  const [selectedVoice, setSelectedVoice] = useState<VoiceNote | null>(null);
  const [wide, setWide] = useState(() => window.innerWidth > 640);
  const [mode, setMode] = useState<'sketch' | 'vector'>('sketch');
  const [pinning, setPinning] = useState<{ charrette: CharrettePin; title: string } | null>(null);
  const [nothingToPin, setNothingToPin] = useState(false);
  const canvas = useRef<CanvasHandle | null>(null);
  const vectorSheet = useRef<VectorHandle | null>(null);
  const modeNow = useRef(mode);
  const outline = useCallback(() => canvas.current?.outline() ?? Promise.resolve(null), []);
  const stamps = useRef(new Map<string, Custom>());
  // The drawing as the canvas last reported it (see `drawingOf`).
  const lastSeen = useRef<SheetElement[]>([]);

  const saver = useMemo(
    () =>
      new SheetSaver({
        snapshot: () => {
          const c = canvas.current;
          if (!c) throw new Error('the canvas is not ready');
          return c.serialise(stampKept(drawingOf(c, lastSeen.current), user, stamps.current));
        },
        save: (json) => saveEasel(user, room, json),
        flush: () => void sketchbookFlush(room).catch(() => { /* held sheets are pushed again when the sketchbook next runs */ }),
        failed: (key, e) => setMessage({ text: translate(key, { e }), alert: true }),
      }),
    [user, room],
  );

  // Opening: the stored sheet, or an empty one; a sheet that cannot be read is never saved over.
  useEffect(() => {
    let live = true;
    easelLoad(user, room).then(
      (text) => {
        if (!live) return;
        if (text === null || text === undefined) return setOpening({ state: 'open', scene: emptyScene() });
        try {
          const scene = parseScene(text);
          scene.elements = linkClips(scene.elements);
          setOpening({ state: 'open', scene });
        } catch (e) {
          saver.openFailedOnce();
          setOpening({ state: 'open', scene: emptyScene(), error: translate('easel.errOpen', { e: errorText(e) }) });
        }
      },
      (e: unknown) => {
        if (!live) return;
        saver.openFailedOnce();
        setOpening({ state: 'open', scene: emptyScene(), error: translate('easel.errOpen', { e: errorText(e) }) });
      },
    );
    return () => {
      live = false;
    };
  }, [user, room, saver]);

  // A sheet written from outside this Easel (a reel or a picture added, a room file's sheet used here) is taken in
  // before this Easel saves again, so that its next save keeps what was added: into the canvas when it is shown,
  // else into the scene the canvas opens with when sketch mode comes back.
  useEffect(() => {
    let live = true;
    const heard = new Set<unknown>();
    const take = (d: { user?: unknown; room?: unknown; how?: unknown; id?: unknown } | null | undefined) => {
      if (!d || d.user !== user || d.room !== room || (d.how !== 'added' && d.how !== 'replaced')) return;
      if (d.id !== undefined) {
        if (heard.has(d.id)) return;
        heard.add(d.id);
      }
      const how: SheetWrite = d.how;
      easelLoad(user, room).then(
        (text) => {
          if (!live || typeof text !== 'string') return;
          let stored: Scene;
          try {
            stored = parseScene(text);
          } catch (err) {
            setMessage({ text: translate('easel.errOpen', { e: errorText(err) }), alert: true });
            return;
          }
          stored.elements = linkClips(stored.elements);
          const c = canvas.current;
          if (c) {
            const next = takeInSheet(c.api.getSceneElementsIncludingDeleted() as unknown as SheetElement[], {}, stored, how);
            const files = Object.values(next.files);
            if (files.length) c.api.addFiles(files as never);
            c.api.updateScene({ elements: next.elements as never[] });
          } else {
            setOpening((o) => (o.state === 'open' ? { ...o, scene: { ...o.scene, ...takeInSheet(o.scene.elements, o.scene.files, stored, how) } } : o));
          }
        },
        (err: unknown) => live && setMessage({ text: translate('easel.errOpen', { e: errorText(err) }), alert: true }),
      );
    };
    const onEvent = (e: Event) => take((e as CustomEvent).detail as Parameters<typeof take>[0]);
    window.addEventListener(SHEET_WRITTEN, onEvent);
    let other: BroadcastChannel | null = null;
    try {
      other = typeof BroadcastChannel !== 'undefined' ? new BroadcastChannel(SHEET_CHANNEL) : null;
      if (other) other.onmessage = (m: MessageEvent) => take(m.data as Parameters<typeof take>[0]);
    } catch {
      other = null;
    }
    return () => {
      live = false;
      window.removeEventListener(SHEET_WRITTEN, onEvent);
      other?.close();
    };
  }, [user, room]);

  // Saving on the page's close signal, and once more when the screen goes.
  useEffect(() => {
    const now = () => void saver.saveNow();
    window.addEventListener('kelm-before-close', now);
    return () => {
      window.removeEventListener('kelm-before-close', now);
      void saver.close();
    };
  }, [saver]);

  // The sketchbook line follows every push and every change of the setting.
  useEffect(() => {
    let live = true;
    const read = () =>
      sketchbookStatus().then(
        (s) => live && setStatus(s),
        () => { /* the sketchbook line stays as last read; the next sketchbook event reads it again */ },
      );
    void read();
    let stop: (() => void) | null = null;
    listen('sketchbook', () => void read()).then(
      (off) => (live ? (stop = off) : off()),
      () => { /* without the event the sketchbook line is read when the easel opens again */ },
    );
    return () => {
      live = false;
      stop?.();
    };
  }, [room]);

  useEffect(() => {
    const resized = () => setWide(window.innerWidth > 640);
    window.addEventListener('resize', resized);
    return () => window.removeEventListener('resize', resized);
  }, []);

  const onChange = useCallback(
    (version: number, elements: readonly unknown[]) => {
      const all = elements as SheetElement[];
      lastSeen.current = all;
      saver.report(version);
      const next = layersOf(all);
      setLayers((was) => (sameLayers(was, next) ? was : next));
      const c = canvas.current;
      const selected = c ? Object.keys(c.api.getAppState().selectedElementIds ?? {}) : [];
      const one = selected.length === 1 ? all.find((e) => e.id === selected[0]) : undefined;
      const voice = one?.customData?.voice as VoiceNote | undefined;
      const shown = voice && typeof voice.data === 'string' && voice.data ? voice : null;
      setSelectedVoice((was) => (was === shown ? was : shown));
    },
    [saver],
  );

  const addToView = useCallback((elements: SheetElement[], fileEntries: SheetFile[] = []) => {
    const c = canvas.current;
    if (!c) return;
    if (fileEntries.length) c.api.addFiles(fileEntries as never);
    c.api.updateScene({ elements: [...c.api.getSceneElementsIncludingDeleted(), ...(elements as never[])] });
  }, []);

  const place = useCallback(
    async (picture: Picture) => {
      const c = canvas.current;
      if (!c) throw new Error('the canvas is not ready');
      const size = await measurePicture(picture.dataURL);
      const s = c.api.getAppState();
      const spot = besideCentre({ scrollX: s.scrollX, scrollY: s.scrollY, width: s.width, height: s.height, zoom: s.zoom.value }, 180, 120);
      const placed = placePicture(picture, size, spot.x, spot.y);
      addToView(placed.elements, [placed.file]);
    },
    [addToView],
  );

  // What the phone dialogs land on: this canvas, with the field kit's place kept for as long as this Easel is open.
  const sheetTarget = useMemo(
    () =>
      liveSheet({
        elements: () => (canvas.current ? (canvas.current.api.getSceneElementsIncludingDeleted() as unknown as SheetElement[]) : null),
        place,
        addToView,
      }),
    [place, addToView],
  );
  const anchorKey = useMemo(() => `easel:${newId()}`, []);
  const usedFieldKit = useRef(false);
  useEffect(
    () => () => {
      if (usedFieldKit.current) void phoneCapture().then((m) => m.forgetAnchor(anchorKey), () => { /* the field kit's anchor is left for the next capture to replace */ });
    },
    [anchorKey],
  );
  const closePhone = useCallback(() => setPhone(null), []);

  const [ready, setReady] = useState(false);
  const onReady = useCallback((handle: CanvasHandle) => {
    canvas.current = handle;
    setReady(true);
  }, []);
  // The dialog reads the outline when it opens, so it waits for the drawing.
  const [labAsked] = useState(!!labFirst);
  useEffect(() => {
    if (ready && labAsked) setSendingToLab(true);
  }, [ready, labAsked]);
  useEffect(() => {
    if (!ready || !incoming) return;
    place(incoming.picture).then(
      () => incoming.done(),
      (e: unknown) => {
        setMessage({ text: translate('easel.errAdd', { e: errorText(e) }), alert: true });
        incoming.done();
      },
    );
  }, [ready, incoming, place]);

  // A scan asked for elsewhere (the album's "from paper") opens here once this course's canvas is ready.
  useEffect(() => {
    if (!slug || !ready || mode !== 'sketch') return;
    return whenPending(scanRequest(slug), () => setPhone('scan'));
  }, [slug, ready, mode]);

  const takeClip = async () => {
    if (!clip || clipping) return;
    setClipping(true);
    try {
      await place(await clip());
    } catch (e) {
      setMessage({ text: translate('easel.errClip', { e: errorText(e) }), alert: true });
    } finally {
      setClipping(false);
    }
  };

  const addVoice = useCallback(
    (note: VoiceNote) => {
      const c = canvas.current;
      if (!c) return;
      const s = c.api.getAppState();
      const spot = besideCentre({ scrollX: s.scrollX, scrollY: s.scrollY, width: s.width, height: s.height, zoom: s.zoom.value }, 110, 20);
      const when = new Date(note.at).toLocaleTimeString(currentLocale(), { hour: '2-digit', minute: '2-digit' });
      const label = translate('voice.label', { t: clock(note.secs), when });
      addToView([textElement(label, spot.x, spot.y, 18, { voice: note }, { stroke: '#8a5a00', background: '#fff4d6' })]);
    },
    [addToView],
  );

  // Escape closes the Easel only when nothing else would take it.
  useEffect(() => {
    if (!close) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      const t = e.target instanceof HTMLElement ? e.target : null;
      if (t && (t.isContentEditable || t.closest('input, textarea, select, [role="listbox"], [role="menu"], [role="dialog"], dialog'))) return;
      const s = canvas.current?.api.getAppState();
      if (s) {
        const busy =
          Object.keys(s.selectedElementIds ?? {}).length > 0 || s.editingTextElement || s.newElement || s.openMenu || s.openDialog || s.openPopup || s.activeTool?.type !== 'selection';
        if (busy) return;
      }
      close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [close]);

  const currentSceneText = (): string => {
    const c = canvas.current;
    if (!c) return JSON.stringify(opening.state === 'open' ? opening.scene : emptyScene());
    return c.serialise(stampKept(c.api.getSceneElementsIncludingDeleted() as unknown as SheetElement[], user, stamps.current));
  };

  useEffect(() => {
    modeNow.current = mode;
  }, [mode]);
  const onVectorHandle = useCallback((handle: VectorHandle | null) => {
    vectorSheet.current = handle;
  }, []);

  // What a pin sends: the sheet text of the mode in front (the stamped scene, or the vector sheet), none when empty.
  const pinSheet = useCallback((): string | null => {
    if (modeNow.current === 'vector') return vectorSheet.current?.sheet() ?? null;
    const c = canvas.current;
    if (!c) return null;
    const elements = c.api.getSceneElementsIncludingDeleted() as unknown as SheetElement[];
    if (!elements.some((e) => !e.isDeleted)) return null;
    return c.serialise(stampKept(elements, user, stamps.current));
  }, [user]);
  const pinMaterial = useCallback(async (): Promise<Prepared | null> => {
    const sheet = pinSheet();
    if (sheet === null) return null;
    const picture = await renderSheetPicture(sheet);
    return picture ? { picture, sheet } : null;
  }, [pinSheet]);
  useEffect(() => {
    if (!pinOutlet) return;
    pinOutlet(pinMaterial);
    return () => pinOutlet(null);
  }, [pinOutlet, pinMaterial]);
  const pinToCharrette = (charrette: CharrettePin, title: string) => {
    if (pinSheet() === null) setNothingToPin(true);
    else setPinning({ charrette, title });
  };

  // Leaving sketch mode keeps the scene as it stands, so coming back opens it in a fresh canvas.
  const switchMode = (next: 'sketch' | 'vector') => {
    if (next === mode || opening.state !== 'open') return;
    if (next === 'vector') {
      const text = currentSceneText();
      void saver.saveNow();
      // The canvas goes: nothing is read from it or written from it until sketch mode brings a new one.
      saver.rest();
      canvas.current = null;
      setOpening({ ...opening, scene: parseScene(text) });
      setReady(false);
    }
    setMode(next);
  };

  const line = sketchbookLine(status, room);
  const lineView = line ? (
    line.url && openLink ? (
      <button type="button" className="easel-line pane-btn" title={translate(line.title ?? '')} onClick={() => openLink(line.url!)}>
        {translate(line.key, line.values)}
      </button>
    ) : (
      <span className="easel-line" title={line.title ? (line.key === 'easel.notKept' ? line.title : translate(line.title)) : undefined}>
        {translate(line.key, line.values)}
      </span>
    )
  ) : null;

  const clipLabel = clipping ? translate('easel.clipping') : translate('easel.clip');
  const clipTitle = translate('easel.clipTitle', { tool: toolName ?? '' });

  return (
    <section className="easel" aria-label={translate('easel.title')}>
      <header className="easel-bar">
        <h1 className="easel-title">{translate('easel.title')}</h1>
        {opening.state === 'open' && (
          <div className="easel-ideas" role="group" aria-label={translate('vec.mode')}>
            {(['sketch', 'vector'] as const).map((m) => (
              <button key={m} type="button" className="pane-btn" data-mode={m} aria-pressed={mode === m} onClick={() => switchMode(m)}>
                {translate(`vec.mode.${m}`)}
              </button>
            ))}
          </div>
        )}
        {ideas && ideas.list.length > 0 && (
          <div className="easel-ideas" role="group" aria-label={translate('easel.ideas')}>
            {ideas.list.map((i) => (
              <button key={i.key} type="button" className="pane-btn" aria-pressed={i.key === ideas.active} onClick={() => ideas.switchTo(i.key)}>
                {i.letter}
              </button>
            ))}
            <button type="button" className="pane-btn" title={translate('easel.anotherIdea')} aria-label={translate('easel.anotherIdea')} onClick={() => ideas.branch(currentSceneText())}>
              +
            </button>
          </div>
        )}
        {lineView}
        <span className="easel-grow" />
        {/* Voice notes and pictures of the page go into the sketch canvas, which vector mode does not show. */}
        {opening.state === 'open' && mode === 'sketch' && <VoiceButton onNote={addVoice} onError={(text) => setMessage({ text, alert: true })} />}
        {clip && wide && mode === 'sketch' && (
          <button type="button" className="pane-btn" title={clipTitle} onClick={() => void takeClip()} aria-busy={clipping}>
            {clipLabel}
          </button>
        )}
        {course && !teaches && opening.state === 'open' && <CharretteButton slug={course.slug} disabled={mode === 'sketch' && !ready} open={pinToCharrette} />}
        <EaselMenu
          items={[
            ...(clip && !wide && mode === 'sketch' ? [{ label: clipLabel, run: () => void takeClip() }] : []),
            ...(ideas && ideas.list.length === 0 ? [{ label: translate('easel.tryAnother'), run: () => ideas.branch(currentSceneText()) }] : []),
            ...(ideas && ideas.list.length > 0 ? [{ label: translate('easel.sideBySide'), run: () => ideas.sideBySide() }] : []),
            ...(ideas && ideas.list.length === 0 && ideas.aside > 0 ? [{ label: translate('easel.setAside', { n: ideas.aside }), run: () => ideas.sideBySide() }] : []),
            ...(course && opening.state === 'open' && mode === 'sketch'
              ? [
                  { label: translate('phc.scan'), run: () => setPhone('scan') },
                  {
                    label: translate('phc.field'),
                    run: () => {
                      usedFieldKit.current = true;
                      setPhone('field');
                    },
                  },
                ]
              : []),
            ...(course && opening.state === 'open' ? [{ label: translate('lab.button'), run: () => setSendingToLab(true) }] : []),
            ...(teaches && course && opening.state === 'open' ? [{ label: translate('ld.button'), run: () => setDrafting(true) }] : []),
          ]}
        />
        {extra}
        {close && (
          <button type="button" className="pane-btn" onClick={close} aria-label={translate('easel.close')} title={translate('easel.close')}>
            ×
          </button>
        )}
      </header>
      {message && (
        <p className="easel-message" role={message.alert ? 'alert' : 'status'}>
          {message.text}
        </p>
      )}
      {opening.state === 'open' && opening.error && (
        <ErrorLine className="easel-message">
          {opening.error}
        </ErrorLine>
      )}
      <div className="easel-body">
        {opening.state === 'open' && mode === 'vector' ? (
          <Suspense fallback={<p className="easel-opening">{translate('room.easelOpening')}</p>}>
            <VectorEasel user={user} room={room} course={course} onHandle={onVectorHandle} />
          </Suspense>
        ) : opening.state === 'opening' ? (
          <p className="easel-opening">{translate('room.easelOpening')}</p>
        ) : (
          <Suspense fallback={<p className="easel-opening">{translate('room.easelOpening')}</p>}>
            <Canvas
              scene={opening.scene}
              theme={dark ? 'dark' : 'light'}
              langCode={currentLocale()}
              label={translate('easel.canvasName')}
              onReady={onReady}
              onChange={onChange}
              onLink={openLink}
            />
          </Suspense>
        )}
        {mode === 'sketch' && <SidePanel layers={layers} ideas={ideas} selectedVoice={selectedVoice} />}
      </div>
      {keepAsTake && (
        <div className="easel-foot">
          <button type="button" className="pane-btn" title={translate('easel.keepTakeTitle')} onClick={keepAsTake}>
            {translate('easel.keepTake')}
          </button>
        </div>
      )}
      {drafting && course && (
        <LessonDraft
          slug={course.slug}
          from={translate('ld.fromEasel')}
          picture={() => renderSheetPicture(currentSceneText())}
          onOpen={openLessonsAt}
          onClose={() => setDrafting(false)}
        />
      )}
      {pinning && course && (
        <Suspense fallback={null}>
          <PinDialog
            course={course.slug}
            tool="easel"
            source={null}
            charrette={pinning.charrette}
            title={pinning.title}
            prepare={async () => {
              const material = await pinMaterial();
              if (!material) throw new Error(translate('fp15.char.nothing'));
              return material;
            }}
            close={() => setPinning(null)}
          />
        </Suspense>
      )}
      {nothingToPin && (
        <Dialog title={translate('looks.pinCharrette')} className="easel-nothing">
          <ErrorLine>{translate('fp15.char.nothing')}</ErrorLine>
          <DialogFoot>
            <button type="button" className="pane-btn primary" data-dismiss onClick={() => setNothingToPin(false)}>
              {translate('common.ok')}
            </button>
          </DialogFoot>
        </Dialog>
      )}
      {sendingToLab && course && (
        <Suspense fallback={null}>
          <LabDialog slug={course.slug} courseTitle={course.title} outline={outline} close={() => setSendingToLab(false)} />
        </Suspense>
      )}
      {phone && course && (
        <Suspense fallback={null}>
          {phone === 'scan' ? (
            <ScanDialog course={course.slug} sheet={sheetTarget} close={closePhone} />
          ) : (
            <FieldKitDialog course={course.slug} sheet={sheetTarget} anchorKey={anchorKey} close={closePhone} />
          )}
        </Suspense>
      )}
      {course && <span hidden data-course={course.slug} />}
    </section>
  );
}

function EaselMenu({ items }: { items: { label: string; run: () => void }[] }) {
  const [open, setOpen] = useState(false);
  if (items.length === 0) return null;
  return (
    <div className="easel-menu">
      <button type="button" className="pane-btn" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        {translate('easel.menu')}
      </button>
      {open && (
        <div role="menu" className="easel-menu-list">
          {items.map((i) => (
            <button
              key={i.label}
              type="button"
              role="menuitem"
              onClick={() => {
                setOpen(false);
                i.run();
              }}
            >
              {i.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

function SidePanel({ layers, ideas, selectedVoice }: { layers: Layers; ideas?: IdeasModel; selectedVoice: VoiceNote | null }) {
  const marks = layers.drawing && layers.voice ? 'easel.marksBoth' : layers.drawing ? 'easel.marksDrawing' : layers.voice ? 'easel.marksVoice' : 'easel.marksNone';
  return (
    <aside className="easel-side" aria-label={translate('easel.onPage')}>
      <h2>{translate('easel.onPage')}</h2>
      {layers.clip !== null && (
        <p>
          <strong>{translate('easel.clip')}</strong> {layers.clip} <span className="easel-tag">{translate('easel.linksBack')}</span>
        </p>
      )}
      {layers.observe && (
        <p>
          <strong>{translate('easel.observe')}</strong> {translate('easel.observeNote')}
        </p>
      )}
      <p>
        <strong>{translate('easel.markup')}</strong> {translate(marks)}
      </p>
      <p className="easel-note">{translate('easel.knowsHow')}</p>
      {selectedVoice && <PlayNote note={selectedVoice} />}
      {ideas && (
        <>
          <h2>{translate('easel.ideas')}</h2>
          {ideas.list.length > 0 ? (
            <>
              <p>{translate('easel.trying', { list: ideas.list.map((i) => i.letter).join(', ') })}</p>
              <button type="button" className="pane-btn" onClick={() => ideas.sideBySide()}>
                {translate('easel.sideBySide')}
              </button>
            </>
          ) : (
            <>
              <p>{translate('easel.oneWay')}</p>
              <button type="button" className="pane-btn" onClick={() => ideas.branch(JSON.stringify(emptyScene()))}>
                {translate('easel.tryAnother')}
              </button>
            </>
          )}
        </>
      )}
    </aside>
  );
}

let playing: HTMLAudioElement | null = null;

function PlayNote({ note }: { note: VoiceNote }) {
  const [on, setOn] = useState(false);
  const audio = useRef<HTMLAudioElement | null>(null);
  useEffect(() => () => audio.current?.pause(), []);
  const toggle = () => {
    if (on) {
      audio.current?.pause();
      setOn(false);
      return;
    }
    playing?.pause();
    const a = new Audio(`data:${note.mime};base64,${note.data}`);
    audio.current = a;
    playing = a;
    a.onended = a.onpause = () => setOn(false);
    void a.play().then(() => setOn(true), () => setOn(false));
  };
  return (
    <button type="button" className="pane-btn" onClick={toggle}>
      {on ? translate('voice.stop') : translate('voice.play', { t: clock(note.secs) })}
    </button>
  );
}

function VoiceButton({ onNote, onError }: { onNote(note: VoiceNote): void; onError(text: string): void }) {
  const [secs, setSecs] = useState<number | null>(null);
  const rec = useRef<Recording | null>(null);
  const starting = useRef(false);
  // Whether the button is still held: a press let go while the microphone is being asked for ends the recording
  // as soon as it starts (too short to keep), instead of leaving it running.
  const held = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      held.current = false;
      rec.current?.stop();
    };
  }, []);
  const begin = async () => {
    held.current = true;
    if (rec.current || starting.current) return;
    starting.current = true;
    try {
      const started = await startRecording(
        (t) => mounted.current && setSecs(t),
        (note) => {
          rec.current = null;
          if (!mounted.current) return;
          setSecs(null);
          if (note) onNote(note);
        },
      );
      rec.current = started;
      if (held.current) setSecs(0);
      else started.stop();
    } catch {
      if (mounted.current) onError(translate('voice.noMic'));
    } finally {
      starting.current = false;
    }
  };
  const end = () => {
    held.current = false;
    rec.current?.stop();
  };
  return (
    <button
      type="button"
      className="pane-btn easel-voice"
      aria-pressed={secs !== null}
      onPointerDown={() => void begin()}
      onPointerUp={end}
      onPointerLeave={end}
      onKeyDown={(e) => {
        if ((e.key === ' ' || e.key === 'Enter') && !e.repeat) {
          e.preventDefault();
          void begin();
        }
      }}
      onKeyUp={(e) => {
        if (e.key === ' ' || e.key === 'Enter') end();
      }}
    >
      {secs === null ? translate('voice.hold') : translate('voice.recording', { t: clock(secs) })}
    </button>
  );
}
