// The Easel: the person's own drawing sheet in a course room. It opens the stored sheet, keeps it saved as it
// changes, places clipped pictures and voice notes, and says where the sheet stands in the person's project. Its
// state and rules are easelModel.ts, what it listens to easelHooks.ts, its smaller parts EaselParts.tsx.
import './Easel.css';
import { lazy, Suspense, useCallback, useEffect, useMemo, useReducer, useRef, useState, type ReactNode } from 'react';
import { saveEasel } from '../../frame/saves';
import { currentLocale, translate } from '../../i18n/lang';
import { useLanguage } from '../../frame/useLanguage';
import { openLessonsAt } from '../../frame/nav';
import { besideCentre, emptyScene, layersOf, newId, parseScene, placePicture, stampKept, textElement, type Custom, type Picture, type SheetElement, type SheetFile } from '../../frame/sheet/scene';
import { liveSheet } from './liveSheet';
import { whenPending } from '../../frame/pending';
import { SheetSaver } from '../../frame/sheet/sheetSaver';
import { sketchbookLine } from './sketchbookLine';
import { measurePicture } from '../../frame/sheet/kept';
import { useBarApp } from '../../frame/bar';
import { useDark } from '../../frame/sheet/dark';
import { clock, type VoiceNote } from './voice';
import type { CanvasHandle } from '../../frame/sheet/Canvas';
import { renderSheetPicture } from '../../frame/sheet';
import type { IdeasModel, VectorHandle } from '../../frame/sheet/handles';
import { Dialog, DialogFoot, ErrorLine } from '../../frame/kit3';
import type { CharrettePin, Prepared } from '../../frame/pinUps';
import { lazyPart, loadPart, partView } from '../../frame/parts';
import { sketchbookFlush } from '../../frame/core/sketchbook';
import { drawingOf, easelReducer, easelStart, errorText, menuItems, selectedVoiceOf, type EaselMode, type EaselState, type MenuItem } from './easelModel';
import { useEaselOpening, useEscapeClose, useSaveOnClose, useSheetWritten, useSketchbookStatus, useWide } from './easelHooks';
import { EaselMenu, SidePanel, VoiceButton } from './EaselParts';

const LessonDraft = partView('LessonDraft');
const CharretteButton = partView('CharretteButton');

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

export type { IdeasModel };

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
  /** Drawn in a panel frame, whose title and close stand for the Easel's own; close then only answers Escape. */
  framed?: boolean;
  extra?: ReactNode;
  /** Open the Send to lab dialog as soon as the drawing is ready (the room was opened for it). */
  labFirst?: boolean;
}

/** The Easel of one sheet; a new user or room key opens a new sheet (the caller keys it). */
export function Easel(props: EaselProps) {
  return <Sheet key={`${props.user}\n${props.room}`} {...props} />;
}

function Sheet({ user, room, course, teaches, clip, toolName, ideas, incoming, openLink, pinOutlet, keepAsTake, close, framed, extra, labFirst }: EaselProps) {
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
  const [st, dispatch] = useReducer(easelReducer, window.innerWidth, easelStart);
  const { opening, message, layers, status, clipping, drafting, sendingToLab, phone, selectedVoice, wide, mode, pinning, nothingToPin, ready } = st;
  const alert = useCallback((text: string) => dispatch({ kind: 'alert', text }), []);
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
        failed: (key, e) => alert(translate(key, { e })),
      }),
    [user, room, alert],
  );

  useEaselOpening(user, room, saver, dispatch);
  useSheetWritten(user, room, canvas, dispatch);
  useSaveOnClose(saver);
  useSketchbookStatus(room, dispatch);
  useWide(dispatch);

  const onChange = useCallback(
    (version: number, elements: readonly unknown[]) => {
      const all = elements as SheetElement[];
      lastSeen.current = all;
      saver.report(version);
      const c = canvas.current;
      const selected = c ? Object.keys(c.api.getAppState().selectedElementIds ?? {}) : [];
      dispatch({ kind: 'changed', layers: layersOf(all), voice: selectedVoiceOf(all, selected) });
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
  const closePhone = useCallback(() => dispatch({ kind: 'phone', phone: null }), []);
  const setDrafting = (open: boolean) => dispatch({ kind: 'dialog', dialog: 'drafting', open });
  const setSendingToLab = (open: boolean) => dispatch({ kind: 'dialog', dialog: 'sendingToLab', open });
  const setNothingToPin = (open: boolean) => dispatch({ kind: 'dialog', dialog: 'nothingToPin', open });
  const setPhone = (p: 'scan' | 'field') => dispatch({ kind: 'phone', phone: p });
  const setPinning = (pin: EaselState['pinning']) => dispatch({ kind: 'pin', pinning: pin });

  const onReady = useCallback((handle: CanvasHandle) => {
    canvas.current = handle;
    dispatch({ kind: 'ready' });
  }, []);
  // The dialog reads the outline when it opens, so it waits for the drawing.
  const [labAsked] = useState(!!labFirst);
  useEffect(() => {
    if (ready && labAsked) dispatch({ kind: 'dialog', dialog: 'sendingToLab', open: true });
  }, [ready, labAsked]);
  useEffect(() => {
    if (!ready || !incoming) return;
    place(incoming.picture).then(
      () => incoming.done(),
      (e: unknown) => {
        alert(translate('easel.errAdd', { e: errorText(e) }));
        incoming.done();
      },
    );
  }, [ready, incoming, place, alert]);

  // A scan asked for elsewhere (the album's "from paper") opens here once this course's canvas is ready.
  useEffect(() => {
    if (!slug || !ready || mode !== 'sketch') return;
    return whenPending(scanRequest(slug), () => dispatch({ kind: 'phone', phone: 'scan' }));
  }, [slug, ready, mode]);

  const takeClip = async () => {
    if (!clip || clipping) return;
    dispatch({ kind: 'clipping', on: true });
    try {
      await place(await clip());
    } catch (e) {
      alert(translate('easel.errClip', { e: errorText(e) }));
    } finally {
      dispatch({ kind: 'clipping', on: false });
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

  useEscapeClose(close, canvas);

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
  const switchMode = (next: EaselMode) => {
    if (next === mode || opening.state !== 'open') return;
    if (next === 'sketch') return dispatch({ kind: 'toSketch' });
    const text = currentSceneText();
    void saver.saveNow();
    // The canvas goes: nothing is read from it or written from it until sketch mode brings a new one.
    saver.rest();
    canvas.current = null;
    dispatch({ kind: 'toVector', scene: parseScene(text) });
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
  const menuRun: Record<MenuItem, { label: string; run: () => void }> = {
    clip: { label: clipLabel, run: () => void takeClip() },
    tryAnother: { label: translate('easel.tryAnother'), run: () => ideas?.branch(currentSceneText()) },
    sideBySide: { label: translate('easel.sideBySide'), run: () => ideas?.sideBySide() },
    setAside: { label: translate('easel.setAside', { n: ideas?.aside ?? 0 }), run: () => ideas?.sideBySide() },
    scan: { label: translate('phc.scan'), run: () => setPhone('scan') },
    field: {
      label: translate('phc.field'),
      run: () => {
        usedFieldKit.current = true;
        setPhone('field');
      },
    },
    lab: { label: translate('lab.button'), run: () => setSendingToLab(true) },
    draft: { label: translate('ld.button'), run: () => setDrafting(true) },
  };
  const menu = menuItems({
    clip: !!clip,
    wide,
    mode,
    ideas: ideas ? { count: ideas.list.length, aside: ideas.aside } : null,
    course: !!course,
    open: opening.state === 'open',
    teaches: !!teaches,
  }).map((id) => menuRun[id]);

  return (
    <section className="easel" aria-label={translate('easel.title')}>
      <header className="easel-bar">
        {!framed && <h1 className="easel-title">{translate('easel.title')}</h1>}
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
        {opening.state === 'open' && mode === 'sketch' && <VoiceButton onNote={addVoice} onError={alert} />}
        {clip && wide && mode === 'sketch' && (
          <button type="button" className="pane-btn" title={clipTitle} onClick={() => void takeClip()} aria-busy={clipping}>
            {clipLabel}
          </button>
        )}
        {course && !teaches && opening.state === 'open' && <CharretteButton slug={course.slug} disabled={mode === 'sketch' && !ready} open={pinToCharrette} />}
        <EaselMenu items={menu} />
        {extra}
        {close && !framed && (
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

