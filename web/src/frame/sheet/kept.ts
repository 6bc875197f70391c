// Adding pictures to a sheet that is not open: read it, lay the pictures under what is there, save it through the
// save tracker like any other save of that sheet, and say so, so that an Easel holding the sheet takes them in
// before it saves again.
import { saveEasel } from '../saves';
import { bottomEdge, emptyScene, parseScene, placedHeight, placePicture, reelLayout, sceneText, stampAuthorship, textElement, type Picture, type Scene, type SheetElement, type SheetFile } from './scene';
import { easelLoad } from '../core/easel';

export interface KeptDeps {
  load(user: string, room: string): Promise<string | null>;
  save(user: string, room: string, json: string): Promise<unknown>;
  measure(dataURL: string): Promise<{ width: number; height: number }>;
}

/** The natural size of a picture, decoded by the page. */
export function measurePicture(dataURL: string): Promise<{ width: number; height: number }> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
    img.onerror = () => reject(new Error('not a picture'));
    img.src = dataURL;
  });
}

export const keptDeps: KeptDeps = {
  load: (user, room) => easelLoad(user, room),
  save: (user, room, json) => saveEasel(user, room, json),
  measure: measurePicture,
};

/**
 * The in-page event raised once a sheet was written from outside its Easel; detail {user, room, how, id}. The same
 * detail goes to the studio's other windows (an Easel may be open in a window of its own) on the channel below; a
 * page may hear one write both ways, so the id tells them apart.
 */
export const SHEET_WRITTEN = 'kelm-sheet-written';
export const SHEET_CHANNEL = 'kelm-sheets';

/** How a sheet was written from outside: things added to it, or the whole sheet replaced. */
export type SheetWrite = 'added' | 'replaced';

let channel: BroadcastChannel | null = null;
let writes = 0;

export function sheetWritten(user: string, room: string, how: SheetWrite): void {
  if (typeof window === 'undefined') return;
  const detail = { user, room, how, id: `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}-${++writes}` };
  window.dispatchEvent(new CustomEvent(SHEET_WRITTEN, { detail }));
  try {
    if (!channel && typeof BroadcastChannel !== 'undefined') {
      channel = new BroadcastChannel(SHEET_CHANNEL);
      // A channel that only sends must not keep a test run's process alive.
      (channel as unknown as { unref?: () => void }).unref?.();
    }
    channel?.postMessage(detail);
  } catch {
    // without the channel, an Easel in another window reads the sheet again when it next opens
  }
}

/**
 * The elements and files an open sheet holds once it takes in the stored sheet: for additions, the stored elements
 * and files it does not hold yet after its own (which keeps its unsaved work); for a replacement, the stored ones.
 */
export function takeInSheet(
  held: readonly SheetElement[],
  heldFiles: Readonly<Record<string, SheetFile>>,
  stored: Scene,
  how: SheetWrite,
): { elements: SheetElement[]; files: Record<string, SheetFile> } {
  if (how === 'replaced') return { elements: [...stored.elements], files: { ...stored.files } };
  const ids = new Set(held.map((e) => e.id));
  return {
    elements: [...held, ...stored.elements.filter((e) => !ids.has(e.id))],
    files: { ...stored.files, ...heldFiles },
  };
}

async function loadScene(deps: KeptDeps, user: string, room: string): Promise<Scene> {
  const text = await deps.load(user, room);
  return text === null || text === undefined ? emptyScene() : parseScene(text);
}

function store(deps: KeptDeps, user: string, room: string, scene: Scene): Promise<unknown> {
  return deps.save(user, room, sceneText(stampAuthorship(scene.elements, user), scene.appState, scene.files));
}

export async function appendToKeptEasel(user: string, room: string, picture: Picture, deps: KeptDeps = keptDeps): Promise<void> {
  const scene = await loadScene(deps, user, room);
  const size = await deps.measure(picture.dataURL);
  const placed = placePicture(picture, size, 0, bottomEdge(scene.elements) + 40);
  scene.elements.push(...placed.elements);
  scene.files[placed.file.id] = placed.file;
  await store(deps, user, room, scene);
  sheetWritten(user, room, 'added');
}

export async function appendReelToKeptEasel(user: string, room: string, heading: string, pictures: Picture[], deps: KeptDeps = keptDeps): Promise<void> {
  const scene = await loadScene(deps, user, room);
  let y = bottomEdge(scene.elements) + 80;
  scene.elements.push(textElement(heading, 0, y, 28, {}));
  y += 56;
  const sizes = await Promise.all(pictures.map((p) => deps.measure(p.dataURL)));
  const spots = reelLayout(sizes.map(placedHeight), y);
  pictures.forEach((p, i) => {
    const placed = placePicture(p, sizes[i]!, spots[i]!.x, spots[i]!.y);
    scene.elements.push(...placed.elements);
    scene.files[placed.file.id] = placed.file;
  });
  await store(deps, user, room, scene);
  sheetWritten(user, room, 'added');
}
