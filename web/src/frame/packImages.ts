// Pictures put in the pack: scaled to fit, drawn on white and kept as JPEG "data:" addresses.
import { fitSize } from './evidence';

export const PACK_QUALITY = 0.82;

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('unreadable picture'));
    img.src = src;
  });
}

/**
 * A picture (a "data:" or blob address) drawn on white as a JPEG, by default of at most 1600 pixels on its longer
 * side; null when unreadable.
 */
export async function packPicture(src: string, quality = PACK_QUALITY, fit = true): Promise<string | null> {
  let img: HTMLImageElement;
  try {
    img = await loadImage(src);
  } catch {
    return null;
  }
  if (!img.naturalWidth || !img.naturalHeight) return null;
  const { width, height } = fit ? fitSize(img.naturalWidth, img.naturalHeight) : { width: img.naturalWidth, height: img.naturalHeight };
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const g = canvas.getContext('2d');
  if (!g) return null;
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, width, height);
  g.drawImage(img, 0, 0, width, height);
  return canvas.toDataURL('image/jpeg', quality);
}

/** A chosen file (JPEG, PNG or WebP) as a pack picture; null when it is none of those or cannot be read. */
export async function filePicture(file: Blob): Promise<string | null> {
  if (!/^image\/(jpeg|png|webp)$/.test(file.type)) return null;
  const url = URL.createObjectURL(file);
  try {
    return await packPicture(url);
  } finally {
    URL.revokeObjectURL(url);
  }
}
