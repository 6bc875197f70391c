// What the Easel listens to while it is open: its sheet opening, sheets written from outside it, the page's close,
// the sketchbook's status, the window's width and the Escape key.
import { useEffect, type Dispatch, type RefObject } from 'react';
import { listen } from '../../platform';
import { translate } from '../../i18n/lang';
import { easelLoad } from '../../frame/core/easel';
import { sketchbookStatus } from '../../frame/core/sketchbook';
import type { CanvasHandle } from '../../frame/sheet/Canvas';
import { SHEET_CHANNEL, SHEET_WRITTEN, takeInSheet } from '../../frame/sheet/kept';
import { linkClips, parseScene, type Scene, type SheetElement } from '../../frame/sheet/scene';
import type { SheetSaver } from '../../frame/sheet/sheetSaver';
import { errorText, escapeCloses, isWide, openFailed, openingFrom, writeFor, type EaselAction } from './easelModel';

const openError = (e: string) => translate('easel.errOpen', { e });

/** Opening: the stored sheet, or an empty one; a sheet that cannot be read is never saved over. */
export function useEaselOpening(user: string, room: string, saver: SheetSaver, dispatch: Dispatch<EaselAction>): void {
  useEffect(() => {
    let live = true;
    easelLoad(user, room).then(
      (text) => {
        if (!live) return;
        const opening = openingFrom(text, openError);
        if (opening.state === 'open' && opening.error !== undefined) saver.openFailedOnce();
        dispatch({ kind: 'opened', opening });
      },
      (e: unknown) => {
        if (!live) return;
        saver.openFailedOnce();
        dispatch({ kind: 'opened', opening: openFailed(e, openError) });
      },
    );
    return () => {
      live = false;
    };
  }, [user, room, saver, dispatch]);
}

/**
 * A sheet written from outside this Easel (a reel or a picture added, a room file's sheet used here) is taken in
 * before this Easel saves again, so that its next save keeps what was added: into the canvas when it is shown,
 * else into the scene the canvas opens with when sketch mode comes back.
 */
export function useSheetWritten(user: string, room: string, canvas: RefObject<CanvasHandle | null>, dispatch: Dispatch<EaselAction>): void {
  useEffect(() => {
    let live = true;
    const heard = new Set<unknown>();
    const take = (d: Parameters<typeof writeFor>[0]) => {
      const how = writeFor(d, user, room, heard);
      if (!how) return;
      easelLoad(user, room).then(
        (text) => {
          if (!live || typeof text !== 'string') return;
          let stored: Scene;
          try {
            stored = parseScene(text);
          } catch (err) {
            dispatch({ kind: 'alert', text: openError(errorText(err)) });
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
            dispatch({ kind: 'takenIn', stored, how });
          }
        },
        (err: unknown) => live && dispatch({ kind: 'alert', text: openError(errorText(err)) }),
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
  }, [user, room, canvas, dispatch]);
}

/** Saving on the page's close signal, and once more when the screen goes. */
export function useSaveOnClose(saver: SheetSaver): void {
  useEffect(() => {
    const now = () => void saver.saveNow();
    window.addEventListener('kelm-before-close', now);
    return () => {
      window.removeEventListener('kelm-before-close', now);
      void saver.close();
    };
  }, [saver]);
}

/** The sketchbook line follows every push and every change of the setting. */
export function useSketchbookStatus(room: string, dispatch: Dispatch<EaselAction>): void {
  useEffect(() => {
    let live = true;
    const read = () =>
      sketchbookStatus().then(
        (status) => live && dispatch({ kind: 'status', status }),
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
  }, [room, dispatch]);
}

export function useWide(dispatch: Dispatch<EaselAction>): void {
  useEffect(() => {
    const resized = () => dispatch({ kind: 'wide', wide: isWide(window.innerWidth) });
    window.addEventListener('resize', resized);
    return () => window.removeEventListener('resize', resized);
  }, [dispatch]);
}

const CONTROLS = 'input, textarea, select, [role="listbox"], [role="menu"], [role="dialog"], dialog';

/** Escape closes the Easel only when nothing else would take it. */
export function useEscapeClose(close: (() => void) | undefined, canvas: RefObject<CanvasHandle | null>): void {
  useEffect(() => {
    if (!close) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      const t = e.target instanceof HTMLElement ? e.target : null;
      const target = t ? { editable: t.isContentEditable, inControl: t.closest(CONTROLS) !== null } : null;
      if (escapeCloses(target, canvas.current?.api.getAppState())) close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [close, canvas]);
}
