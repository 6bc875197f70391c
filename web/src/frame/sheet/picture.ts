// The sheet picture: a stored scene drawn as a JPEG by the whiteboard library, without deleted elements and without
// the trace sheets that are hidden. The library is loaded only when a picture is first asked for.
export interface PictureScene {
  elements: Record<string, unknown>[];
  appState: Record<string, unknown>;
  files: Record<string, unknown>;
}

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const custom = (e: Record<string, unknown>): Record<string, unknown> => (isRecord(e.customData) ? e.customData : {});

/** What of a scene text is drawn, or null when nothing is left; throws on text that is not JSON. */
export function sceneForPicture(text: string): PictureScene | null {
  const v: unknown = JSON.parse(text);
  const scene = isRecord(v) ? v : {};
  const all = (Array.isArray(scene.elements) ? scene.elements : []).filter(isRecord).filter((e) => e.isDeleted !== true);
  const basePicture = all.find((e) => e.type === 'image' && e.locked === true && custom(e).layer === undefined);
  const hidden = new Set<unknown>();
  const layers = basePicture ? custom(basePicture).layers : undefined;
  if (Array.isArray(layers)) for (const l of layers) if (isRecord(l) && l.hidden === true) hidden.add(l.id);
  const kept = all.filter((e) => {
    const layer = custom(e).layer;
    return layer === undefined || layer === null || !hidden.has(layer);
  });
  if (kept.length === 0) return null;
  return {
    elements: kept,
    appState: { ...(isRecord(scene.appState) ? scene.appState : {}), exportBackground: true, viewBackgroundColor: '#ffffff' },
    files: isRecord(scene.files) ? scene.files : {},
  };
}

export const LONGEST_SIDE = 2400;

/** The export's size: a drawing larger than 2400 on its longest side is scaled down, a smaller one keeps its scale. */
export function pictureSize(width: number, height: number): { width: number; height: number; scale: number } {
  const longest = Math.max(width, height);
  const scale = longest > LONGEST_SIDE ? LONGEST_SIDE / longest : 1;
  return { width: Math.round(width * scale), height: Math.round(height * scale), scale };
}

function asDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('the picture could not be read'));
    reader.readAsDataURL(blob);
  });
}

/** A scene text drawn as a "data:image/jpeg;base64," address, or null when nothing is drawn. */
export async function renderSheetPicture(text: string): Promise<string | null> {
  const scene = sceneForPicture(text);
  if (!scene) return null;
  const { exportToBlob } = await import('@excalidraw/excalidraw');
  const blob = await exportToBlob({
    elements: scene.elements as never,
    appState: scene.appState as never,
    files: scene.files as never,
    mimeType: 'image/jpeg',
    quality: 0.8,
    getDimensions: pictureSize,
  });
  return asDataUrl(blob);
}
