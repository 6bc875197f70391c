// The open canvas as a place that captures land on: pictures placed as a clip is placed, elements added to the view.
// The canvas saves what it is given like any other change. Placing on a canvas that is gone fails, so the caller
// can keep what came some other way.
import type { Picture, SheetElement, SheetFile } from '../../frame/sheet/scene';

export interface LiveSheet {
  placePicture(picture: Picture): Promise<void>;
  elements(): Promise<SheetElement[]>;
  add(elements: SheetElement[], files: SheetFile[]): Promise<void>;
}

export interface LiveCanvas {
  /** What the canvas holds now (deleted elements too); null while no canvas is ready. */
  elements(): readonly SheetElement[] | null;
  place(picture: Picture): Promise<void>;
  addToView(elements: SheetElement[], files: SheetFile[]): void;
}

const notReady = () => new Error('the canvas is not ready');

export function liveSheet(canvas: LiveCanvas): LiveSheet {
  return {
    placePicture: (picture) => canvas.place(picture),
    elements: async () => {
      const all = canvas.elements();
      if (!all) throw notReady();
      return [...all];
    },
    add: async (elements, files) => {
      if (!canvas.elements()) throw notReady();
      canvas.addToView(elements, files);
    },
  };
}
