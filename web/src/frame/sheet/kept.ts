// Adding pictures to a sheet that is not open: read it, lay the pictures under what is there, save it through the
// save tracker like any other save of that sheet.
import { saveEasel } from '../saves';
import { bottomEdge, emptyScene, parseScene, placedHeight, placePicture, reelLayout, sceneText, stampAuthorship, textElement, type Picture, type Scene } from './scene';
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
}
