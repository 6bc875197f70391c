import { useRef, type KeyboardEvent as ReactKeyboardEvent } from 'react';

// The arrow-key steps shared by the kit's tab lists and radio groups.

/** Keys that move along a row only (tab lists), or along a row and a column alike (radio groups). */
export type Axes = 'row' | 'both';

/** The index the key moves to from `i` among `n` items (wrapping; Home and End to the ends), or -1 for other keys. */
export function arrowStep(key: string, i: number, n: number, axes: Axes): number {
  if (n <= 0) return -1;
  const next = key === 'ArrowRight' || (axes === 'both' && key === 'ArrowDown');
  const prev = key === 'ArrowLeft' || (axes === 'both' && key === 'ArrowUp');
  if (next) return (i + 1) % n;
  if (prev) return (i - 1 + n) % n;
  if (key === 'Home') return 0;
  if (key === 'End') return n - 1;
  return -1;
}

/**
 * Arrow keys of a radio group: move forward or back (wrapping), Home and End to the ends; the value changes when the
 * target differs, and the target takes the focus on the next frame, once it is the one in the tab order.
 */
export function useRadioKeys<T extends string>(options: readonly { id: T }[], value: T | null | undefined, onChange: (v: T) => void) {
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  const onKey = (e: ReactKeyboardEvent, i: number) => {
    const j = arrowStep(e.key, i, options.length, 'both');
    if (j < 0) return;
    e.preventDefault();
    const target = options[j]!;
    if (target.id !== value) onChange(target.id);
    requestAnimationFrame(() => refs.current[j]?.focus());
  };
  return { refs, onKey };
}
