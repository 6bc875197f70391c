// The whiteboard library does not run in jsdom; this canvas keeps its elements and files in a board the test reads.
import { useEffect, useLayoutEffect } from 'react';
import type { SheetElement, SheetFile } from '../../../src/frame/sheet';
import type { CanvasProps } from '../../../src/frame/sheet/Canvas';

export interface FakeBoard {
  elements: SheetElement[];
  files: SheetFile[];
  /** How many canvases have come up. */
  ready: number;
  /** The scene the last canvas opened with. */
  scene?: unknown;
  /** Reports a change of the drawing to the screen, as the library does after each edit. */
  change?: (version: number) => void;
  /** Empties the scene when the canvas unmounts, as the library does. */
  emptiesOnUnmount?: boolean;
}

export function fakeCanvasModule(board: FakeBoard) {
  return {
    default: function FakeCanvas({ onReady, onChange, scene }: CanvasProps) {
      useEffect(() => {
        board.ready++;
        board.scene = scene;
        board.change = (version) => onChange(version, board.elements);
        onReady({
          api: {
            getSceneElementsIncludingDeleted: () => board.elements,
            updateScene: ({ elements }: { elements: SheetElement[] }) => void (board.elements = elements),
            addFiles: (files: SheetFile[]) => void board.files.push(...files),
            getAppState: () => ({ scrollX: 0, scrollY: 0, width: 800, height: 600, zoom: { value: 1 }, selectedElementIds: {} }),
          },
          serialise: (els: readonly unknown[]) => JSON.stringify({ type: 'excalidraw', elements: els, files: {} }),
          outline: async () => null,
        } as never);
        // the scene is the one the canvas opened with
        // eslint-disable-next-line react-hooks/exhaustive-deps
      }, [onReady]);
      // The library empties its scene as it unmounts, in the commit, before any screen's effects are cleaned up.
      useLayoutEffect(
        () => () => {
          if (board.emptiesOnUnmount) board.elements = [];
        },
        [],
      );
      return <div data-testid="canvas" />;
    },
  };
}

/** Pictures decode at once, at 800 × 600 (set as the page's `Image`). */
export class FakeImage {
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  naturalWidth = 800;
  naturalHeight = 600;
  set src(_: string) {
    queueMicrotask(() => this.onload?.());
  }
}
