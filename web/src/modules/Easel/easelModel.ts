// The Easel's state as plain data: the sheet as it opens, what the screen says and shows, the dialogs open over it,
// and the rules the screen follows (which outside writes it takes in, what its menu offers, when Escape closes it).
// The screen (Easel.tsx) keeps the canvas, the saver and the events; each change of this state goes through
// `easelReducer`.
import type { CharrettePin } from '../../frame/pinUps';
import type { CanvasHandle } from '../../frame/sheet/Canvas';
import type { SheetWrite } from '../../frame/sheet/kept';
import { emptyScene, linkClips, parseScene, type Layers, type Scene, type SheetElement } from '../../frame/sheet/scene';
import { takeInSheet } from '../../frame/sheet/kept';
import type { VoiceNote } from './voice';

export type Opening = { state: 'opening' } | { state: 'open'; scene: Scene; error?: string };
export type EaselMode = 'sketch' | 'vector';
export type PhoneDialog = 'scan' | 'field';

export interface EaselState {
  opening: Opening;
  message: { text: string; alert: boolean } | null;
  layers: Layers;
  /** The sketchbook's status as the core last gave it (read by `sketchbookLine`). */
  status: unknown;
  clipping: boolean;
  drafting: boolean;
  sendingToLab: boolean;
  phone: PhoneDialog | null;
  selectedVoice: VoiceNote | null;
  wide: boolean;
  mode: EaselMode;
  pinning: { charrette: CharrettePin; title: string } | null;
  nothingToPin: boolean;
  /** The sketch canvas is ready for reading and writing. */
  ready: boolean;
}

/** The Easel's dialogs that open and close on their own. */
export type EaselDialog = 'drafting' | 'sendingToLab' | 'nothingToPin';

export type EaselAction =
  | { kind: 'opened'; opening: Opening }
  | { kind: 'takenIn'; stored: Scene; how: SheetWrite }
  | { kind: 'alert'; text: string }
  | { kind: 'status'; status: unknown }
  | { kind: 'wide'; wide: boolean }
  | { kind: 'changed'; layers: Layers; voice: VoiceNote | null }
  | { kind: 'clipping'; on: boolean }
  | { kind: 'ready' }
  | { kind: 'dialog'; dialog: EaselDialog; open: boolean }
  | { kind: 'phone'; phone: PhoneDialog | null }
  | { kind: 'pin'; pinning: EaselState['pinning'] }
  | { kind: 'toVector'; scene: Scene }
  | { kind: 'toSketch' };

/** A new Easel: still opening, in sketch mode, its width read from the window. */
export function easelStart(width: number): EaselState {
  return {
    opening: { state: 'opening' },
    message: null,
    layers: { clip: null, observe: false, voice: false, drawing: false },
    status: null,
    clipping: false,
    drafting: false,
    sendingToLab: false,
    phone: null,
    selectedVoice: null,
    wide: isWide(width),
    mode: 'sketch',
    pinning: null,
    nothingToPin: false,
    ready: false,
  };
}

/** Whether the window is wide enough for the clip button in the bar (else it is in the menu). */
export const isWide = (width: number) => width > 640;

export const sameLayers = (a: Layers, b: Layers) => a.clip === b.clip && a.observe === b.observe && a.voice === b.voice && a.drawing === b.drawing;

const set = <K extends keyof EaselState>(s: EaselState, key: K, to: EaselState[K]): EaselState => (Object.is(s[key], to) ? s : { ...s, [key]: to });

/** The Easel's state after a change; the same object when nothing changed, so nothing draws again. */
export function easelReducer(s: EaselState, a: EaselAction): EaselState {
  switch (a.kind) {
    case 'opened':
      return { ...s, opening: a.opening };
    case 'takenIn':
      // Taken into the scene the canvas opens with; nothing to take into while the sheet is still opening.
      if (s.opening.state !== 'open') return s;
      return { ...s, opening: { ...s.opening, scene: { ...s.opening.scene, ...takeInSheet(s.opening.scene.elements, s.opening.scene.files, a.stored, a.how) } } };
    case 'alert':
      return { ...s, message: { text: a.text, alert: true } };
    case 'status':
      return set(s, 'status', a.status);
    case 'wide':
      return set(s, 'wide', a.wide);
    case 'changed': {
      const layers = sameLayers(s.layers, a.layers) ? s.layers : a.layers;
      return layers === s.layers && a.voice === s.selectedVoice ? s : { ...s, layers, selectedVoice: a.voice };
    }
    case 'clipping':
      return set(s, 'clipping', a.on);
    case 'ready':
      return set(s, 'ready', true);
    case 'dialog':
      return set(s, a.dialog, a.open);
    case 'phone':
      return set(s, 'phone', a.phone);
    case 'pin':
      return set(s, 'pinning', a.pinning);
    case 'toVector':
      // The canvas goes: its scene is kept so that sketch mode opens it again in a fresh canvas.
      if (s.mode === 'vector' || s.opening.state !== 'open') return s;
      return { ...s, opening: { ...s.opening, scene: a.scene }, ready: false, mode: 'vector' };
    case 'toSketch':
      if (s.mode === 'sketch' || s.opening.state !== 'open') return s;
      return { ...s, mode: 'sketch' };
  }
}

/** The sheet as it opens from its stored text: empty when none is stored, and said when it cannot be read. */
export function openingFrom(text: string | null | undefined, failed: (e: string) => string): Opening {
  if (text === null || text === undefined) return { state: 'open', scene: emptyScene() };
  try {
    const scene = parseScene(text);
    scene.elements = linkClips(scene.elements);
    return { state: 'open', scene };
  } catch (e) {
    return openFailed(e, failed);
  }
}

/** An empty sheet with the reason the stored one did not open. */
export function openFailed(e: unknown, failed: (e: string) => string): Opening {
  return { state: 'open', scene: emptyScene(), error: failed(errorText(e)) };
}

export const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

/**
 * The drawing to save: the canvas's scene, or what it last reported when its scene is empty. The whiteboard empties
 * its scene when it unmounts, before this screen's own clean-up saves, and that save must write the drawing; a
 * drawing the person emptied still holds its deleted elements, so it is never taken for a gone canvas.
 */
export function drawingOf(c: CanvasHandle, lastSeen: SheetElement[]): SheetElement[] {
  const live = c.api.getSceneElementsIncludingDeleted() as unknown as SheetElement[];
  return live.length === 0 && lastSeen.length > 0 ? lastSeen : live;
}

/** The voice note to play: the one voice label selected alone, when it holds a recording. */
export function selectedVoiceOf(all: readonly SheetElement[], selected: readonly string[]): VoiceNote | null {
  const one = selected.length === 1 ? all.find((e) => e.id === selected[0]) : undefined;
  const voice = one?.customData?.voice as VoiceNote | undefined;
  return voice && typeof voice.data === 'string' && voice.data ? voice : null;
}

/**
 * How a "sheet written" notice changes this Easel's sheet, or null when it is not for this sheet, says neither
 * "added" nor "replaced", or was already heard (a notice comes both as an event and on the channel).
 */
export function writeFor(d: { user?: unknown; room?: unknown; how?: unknown; id?: unknown } | null | undefined, user: string, room: string, heard: Set<unknown>): SheetWrite | null {
  if (!d || d.user !== user || d.room !== room || (d.how !== 'added' && d.how !== 'replaced')) return null;
  if (d.id !== undefined) {
    if (heard.has(d.id)) return null;
    heard.add(d.id);
  }
  return d.how;
}

/** The canvas's own state that Escape must leave to it. */
export interface CanvasBusy {
  selectedElementIds?: Record<string, unknown> | null;
  editingTextElement?: unknown;
  newElement?: unknown;
  openMenu?: unknown;
  openDialog?: unknown;
  openPopup?: unknown;
  activeTool?: { type?: string } | null;
}

/** Whether Escape closes the Easel: not while typing or in a menu or dialog, nor while the canvas is busy. */
export function escapeCloses(target: { editable: boolean; inControl: boolean } | null, canvas: CanvasBusy | undefined): boolean {
  if (target && (target.editable || target.inControl)) return false;
  if (!canvas) return true;
  const busy =
    Object.keys(canvas.selectedElementIds ?? {}).length > 0 ||
    canvas.editingTextElement ||
    canvas.newElement ||
    canvas.openMenu ||
    canvas.openDialog ||
    canvas.openPopup ||
    canvas.activeTool?.type !== 'selection';
  return !busy;
}

export type MenuItem = 'clip' | 'tryAnother' | 'sideBySide' | 'setAside' | 'scan' | 'field' | 'lab' | 'draft';

export interface MenuFacts {
  clip: boolean;
  wide: boolean;
  mode: EaselMode;
  /** The ideas being tried, or null when the Easel has no ideas. */
  ideas: { count: number; aside: number } | null;
  course: boolean;
  open: boolean;
  teaches: boolean;
}

/** The Easel menu's items, in order. */
export function menuItems(f: MenuFacts): MenuItem[] {
  const out: MenuItem[] = [];
  if (f.clip && !f.wide && f.mode === 'sketch') out.push('clip');
  if (f.ideas && f.ideas.count === 0) out.push('tryAnother');
  if (f.ideas && f.ideas.count > 0) out.push('sideBySide');
  if (f.ideas && f.ideas.count === 0 && f.ideas.aside > 0) out.push('setAside');
  if (f.course && f.open && f.mode === 'sketch') out.push('scan', 'field');
  if (f.course && f.open) out.push('lab');
  if (f.teaches && f.course && f.open) out.push('draft');
  return out;
}

/** The side panel's word for the marks on the sheet. */
export function marksKey(layers: Layers): string {
  return layers.drawing && layers.voice ? 'easel.marksBoth' : layers.drawing ? 'easel.marksDrawing' : layers.voice ? 'easel.marksVoice' : 'easel.marksNone';
}
