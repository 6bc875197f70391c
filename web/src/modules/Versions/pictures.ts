// The pictures a comparison shows: two whiteboard scenes drawn in one frame, and the change picture of two pictures.
// The whiteboard library and the canvases are used only here, when a comparison is first asked for.
import { blobBase64 } from '../../frame/base64';
import { frameBox } from '../../frame/sheet';
import { renderSheetPicture, pictureSize } from '../../frame/sheet';
import { changeCanvas, changePicture, commonFrame, sceneChanges, type SceneElement } from './compare';
import { dataAddress, fileText, isScenePath, type FileAnswer } from '../../frame/versionSource';

interface SceneFile {
  elements: SceneElement[];
  appState: Record<string, unknown>;
  files: Record<string, unknown>;
}

function readScene(text: string): SceneFile {
  const v: unknown = JSON.parse(text);
  const s = v && typeof v === 'object' ? (v as Record<string, unknown>) : {};
  const elements = Array.isArray(s.elements) ? (s.elements as SceneElement[]) : [];
  return {
    elements: elements.filter((e) => e && typeof e === 'object' && !e.isDeleted),
    appState: s.appState && typeof s.appState === 'object' ? (s.appState as Record<string, unknown>) : {},
    files: s.files && typeof s.files === 'object' ? (s.files as Record<string, unknown>) : {},
  };
}

export interface Comparison {
  before: string;
  after: string;
  counts: { added: number; removed: number; changed: number } | null;
}

/** Two scenes drawn as PNGs in one frame (both with the same invisible box), with the shapes added, removed, changed. */
export async function compareScenes(beforeText: string, afterText: string): Promise<Comparison> {
  const a = readScene(beforeText);
  const b = readScene(afterText);
  const box = commonFrame(a.elements, b.elements);
  const { exportToBlob } = await import('@excalidraw/excalidraw');
  const draw = async (s: SceneFile) =>
    `data:image/png;base64,${await blobBase64(
      await exportToBlob({
        elements: [...s.elements, frameBox(box.x, box.y, box.width, box.height)] as never,
        appState: { ...s.appState, exportBackground: true, viewBackgroundColor: '#ffffff' } as never,
        files: s.files as never,
        mimeType: 'image/png',
        exportPadding: 16,
        getDimensions: pictureSize,
      }),
    )}`;
  const [before, after] = await Promise.all([draw(a), draw(b)]);
  return { before, after, counts: sceneChanges(a.elements, b.elements) };
}

/** The comparison of two versions of a picture: scenes through the scene comparison, others as they are. */
export async function compareFiles(path: string, before: FileAnswer, after: FileAnswer): Promise<Comparison> {
  if (isScenePath(path)) return compareScenes(fileText(before), fileText(after));
  return { before: dataAddress(before), after: dataAddress(after), counts: null };
}

/** A lone version's picture: a scene as the sheet picture, any other file as it is. */
export async function lonePicture(path: string, f: FileAnswer): Promise<string | null> {
  return isScenePath(path) ? renderSheetPicture(fileText(f)) : dataAddress(f);
}

export function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('the picture could not be loaded'));
    img.src = src;
  });
}

/** The change picture of Before and After as a PNG address, with the share of the picture that changed. */
export async function changeImage(beforeSrc: string, afterSrc: string): Promise<{ picture: string; share: number }> {
  const [before, after] = await Promise.all([loadImage(beforeSrc), loadImage(afterSrc)]);
  const size = changeCanvas(after.naturalWidth, after.naturalHeight);
  const layer = (draw: (c: CanvasRenderingContext2D) => void) => {
    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const c = canvas.getContext('2d', { willReadFrequently: true });
    if (!c) throw new Error('no canvas');
    c.fillStyle = '#ffffff';
    c.fillRect(0, 0, size.width, size.height);
    draw(c);
    return { canvas, c, pixels: c.getImageData(0, 0, size.width, size.height) };
  };
  const a = layer((c) => c.drawImage(after, 0, 0, size.width, size.height));
  const k = size.beforeScale(before.naturalWidth || 1, before.naturalHeight || 1);
  const b = layer((c) => c.drawImage(before, 0, 0, before.naturalWidth * k, before.naturalHeight * k));
  const { pixels, share } = changePicture(b.pixels.data, a.pixels.data);
  a.pixels.data.set(pixels);
  a.c.putImageData(a.pixels, 0, 0);
  return { picture: a.canvas.toDataURL('image/png'), share };
}
