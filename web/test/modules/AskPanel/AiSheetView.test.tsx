import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { AiSheetView, readMarks } from '../../../src/modules/AskPanel';

afterEach(cleanup);

describe('the marks an AI sheet draws', () => {
  it.each([
    ['a plain mark', { n: 2, note: ' Lintel too thin ', box: [100, 200, 300, 400] }, { n: 2, note: 'Lintel too thin', box: [100, 200, 300, 400] }],
    ['corners swapped and outside the picture', { note: 'x', box: [1200, 50, -5, 10] }, { n: 1, note: 'x', box: [0, 10, 1000, 50] }],
    ['no note', { n: 4, box: [0, 0, 1, 1] }, { n: 4, note: '', box: [0, 0, 1, 1] }],
    ['three corners', { n: 1, note: 'x', box: [0, 0, 1] }, null],
    ['a box of text', { n: 1, note: 'x', box: ['0', 0, 1, 1] }, null],
    ['an endless number', { n: 1, note: 'x', box: [0, 0, Infinity, 1] }, null],
    ['not a record', 'mark', null],
  ])('%s', (_, mark, read) => {
    expect(readMarks([mark])).toEqual(read ? [read] : []);
  });
});

describe('the AI sheet view', () => {
  const sheet = { picture: 'data:image/jpeg;base64,AAAA', marks: [{ n: 1, note: '<b>Door</b> swings into the path', box: [10, 10, 90, 90] }], author: 'ai:Tutor' };

  it('shows the notes as text, steps the panes aside while open, and closes on Escape', () => {
    const heard: unknown[] = [];
    const on = (e: Event) => heard.push((e as CustomEvent).detail);
    window.addEventListener('kelm-overlay', on);
    const onClose = vi.fn();
    const { unmount } = render(<AiSheetView sheet={sheet} onClose={onClose} />);
    expect(screen.getByRole('dialog', { name: 'AI sheet · Tutor' })).toBeTruthy();
    expect(screen.getByRole('listitem').textContent).toBe('<b>Door</b> swings into the path');
    expect(document.querySelectorAll('.ai-sheet ellipse')).toHaveLength(1);
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
    unmount();
    window.removeEventListener('kelm-overlay', on);
    expect(heard).toEqual([
      { src: 'ai-sheet', open: true },
      { src: 'ai-sheet', open: false },
    ]);
  });
});
