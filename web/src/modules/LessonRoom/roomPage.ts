// What the lesson room reads of the page around it: the page player's part of a picture of the whole page, whether
// the page can be seen, and a lesson address's origin.
import { useEffect, useState } from 'react';
import { clipShell } from '../../frame/core/clips';

/** The origin of an address, or nothing when it is not one. */
export function originOf(url: string): string {
  try {
    return new URL(url).origin;
  } catch {
    return '';
  }
}

/** The lecture player's part of a picture of the whole page, scaled by the picture's width over the page's. */
export async function shellPicture(): Promise<string | null> {
  const el = document.querySelector('.lecture-player iframe');
  if (!el) return null;
  const r = el.getBoundingClientRect();
  const shot = await clipShell();
  if (typeof shot !== 'string') return null;
  const img = new Image();
  img.src = shot;
  await img.decode();
  const scale = img.naturalWidth / window.innerWidth;
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(r.width * scale);
  canvas.height = Math.round(r.height * scale);
  canvas.getContext('2d')?.drawImage(img, r.left * scale, r.top * scale, canvas.width, canvas.height, 0, 0, canvas.width, canvas.height);
  return canvas.toDataURL('image/jpeg', 0.8);
}

function pageVisible(): boolean {
  return typeof document === 'undefined' || document.visibilityState !== 'hidden';
}

export function usePageVisible(): boolean {
  const [visible, setVisible] = useState(pageVisible);
  useEffect(() => {
    const on = () => setVisible(pageVisible());
    document.addEventListener('visibilitychange', on);
    return () => document.removeEventListener('visibilitychange', on);
  }, []);
  return visible;
}

