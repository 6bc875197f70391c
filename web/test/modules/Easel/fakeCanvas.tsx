// The whiteboard library does not run in jsdom; this canvas keeps its elements and files in a board the test reads.
import { useEffect } from 'react';
import type { SheetElement, SheetFile } from '../../../src/frame/sheet';
import type { CanvasProps } from '../../../src/frame/sheet/Canvas';

export interface FakeBoard {
  elements: SheetElement[];
  files: SheetFile[];
  /** How many canvases have come up. */
  ready: number;
}

export function fakeCanvasModule(board: FakeBoard) {
  return {
    default: function FakeCanvas({ onReady }: CanvasProps) {
      useEffect(() => {
        board.ready++;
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
      }, [onReady]);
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
