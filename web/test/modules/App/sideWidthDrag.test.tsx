import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import { useSideWidth } from '../../../src/modules/App/useLayout';

const pointer = (type: string, clientX: number) =>
  ({ type, clientX, button: 0, pointerId: 1, preventDefault() {}, currentTarget: {} }) as unknown as ReactPointerEvent<HTMLElement>;

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('dragging the sidebar edge', () => {
  it('keeps the width where the button came up, even when the last move has not drawn yet', () => {
    const { result } = renderHook(() => useSideWidth(1));
    act(() => result.current.edge.onPointerDown(pointer('pointerdown', 224)));
    // The moves and the release arrive together, before any of them is drawn.
    act(() => {
      const { edge } = result.current;
      edge.onPointerMove(pointer('pointermove', 264));
      edge.onPointerMove(pointer('pointermove', 294));
      edge.onPointerUp(pointer('pointerup', 304));
    });
    expect(result.current.width).toBe(304);
    expect(result.current.dragging).toBe(false);
    expect(localStorage.getItem('kelm-side-w')).toBe('304');
  });

  it('stops at the widest and keeps the last width when the drag is cancelled', () => {
    const { result } = renderHook(() => useSideWidth(1));
    act(() => result.current.edge.onPointerDown(pointer('pointerdown', 224)));
    act(() => {
      result.current.edge.onPointerMove(pointer('pointermove', 900));
      result.current.edge.onPointerCancel(pointer('pointercancel', 0));
    });
    expect(result.current.width).toBe(360);
    expect(localStorage.getItem('kelm-side-w')).toBe('360');
  });
});
