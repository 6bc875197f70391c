import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { useNarrow } from '../../../../src/modules/Office/board/useOffice';

// A window whose width changes without a change event reaching any list that listens now: the page drew again in
// between, and the list the change was told to is gone.
let narrow = false;
function stubWindow() {
  vi.stubGlobal('matchMedia', (q: string) => ({ matches: narrow && q.includes('max-width'), media: q, addEventListener() {}, removeEventListener() {} }));
}

function Shown({ n }: { n: number }) {
  const on = useNarrow();
  return <p>{`${n}:${on ? 'narrow' : 'wide'}`}</p>;
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  narrow = false;
});

describe('the Office page on a window that changes width', () => {
  it('reads narrow at its next draw when the change came between two draws', () => {
    stubWindow();
    const { rerender } = render(<Shown n={1} />);
    expect(screen.getByText('1:wide')).toBeTruthy();
    narrow = true;
    rerender(<Shown n={2} />);
    expect(screen.getByText('2:narrow')).toBeTruthy();
  });
});
