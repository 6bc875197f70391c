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
 * A radio group's buttons: arrow keys move forward or back (wrapping), Home and End to the ends; the value changes when
 * the target differs, and the target takes the focus on the next frame. Only the checked radio (or the first, while
 * none is) is in the tab order; pressing the checked one does nothing.
 */
export function useRadioGroup<T extends string>(options: readonly { id: T }[], value: T | null | undefined, onChange: (v: T) => void) {
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  const inOrder = options.some((o) => o.id === value) ? value : options[0]?.id;
  const onKey = (e: ReactKeyboardEvent, i: number) => {
    const j = arrowStep(e.key, i, options.length, 'both');
    if (j < 0) return;
    e.preventDefault();
    const target = options[j]!;
    if (target.id !== value) onChange(target.id);
    requestAnimationFrame(() => refs.current[j]?.focus());
  };
  return (i: number) => {
    const id = options[i]!.id;
    return {
      ref: (el: HTMLButtonElement | null) => {
        refs.current[i] = el;
      },
      type: 'button' as const,
      role: 'radio',
      'aria-checked': id === value,
      tabIndex: id === inOrder ? 0 : -1,
      onKeyDown: (e: ReactKeyboardEvent) => onKey(e, i),
      onClick: () => id !== value && onChange(id),
    };
  };
}
