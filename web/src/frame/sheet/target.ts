// The sheet a phone capture lands on: the person's stored Easel sheet of a room, changed on disk through the save
// tracker; the screens that open the capture dialogs hand it to them.
import { appendToKeptEasel, sheetWritten, type Picture, type SheetElement, type SheetFile } from './index';
import { saveEasel } from '../saves';
import { easelLoad } from '../core/easel';

/** The sheet a capture lands on. */
export interface SheetTarget {
  /** A picture placed as the Easel places a picture handed to it. */
  placePicture(picture: Picture): Promise<void>;
  /** What is on the sheet now. */
  elements(): Promise<SheetElement[]>;
  add(elements: SheetElement[], files: SheetFile[]): Promise<void>;
}

/** The person's stored sheet of a room, changed on disk through the save tracker. */
export function keptSheet(user: string, room: string): SheetTarget {
  const load = async () => {
    const text = await easelLoad(user, room);
    const scene = text ? (JSON.parse(text) as { elements?: SheetElement[]; files?: Record<string, SheetFile>; appState?: Record<string, unknown> }) : {};
    return { type: 'excalidraw', version: 2, source: 'kelm-studio', elements: scene.elements ?? [], appState: scene.appState ?? {}, files: scene.files ?? {} };
  };
  return {
    placePicture: (picture) => appendToKeptEasel(user, room, picture),
    elements: async () => (await load()).elements,
    add: async (elements, files) => {
      const scene = await load();
      scene.elements.push(...elements);
      for (const f of files) scene.files[f.id] = f;
      await saveEasel(user, room, JSON.stringify(scene));
      sheetWritten(user, room, 'added');
    },
  };
}

