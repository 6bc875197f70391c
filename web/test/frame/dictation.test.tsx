import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterChange } from '../../src/frame/dictation';
import { DictationField } from '../../src/frame/DictationField';

afterEach(cleanup);

describe('the dictation state after a change', () => {
  it.each([
    // listening, voiced, text, input type, last key -> listening, voiced
    [true, false, 'hello', 'insertText', null, true, true],
    [true, false, 'hello', 'insertText', 'h', false, false],
    [true, true, 'hello', 'insertFromPaste', 'v', false, false],
    [false, true, 'hello there', 'insertText', null, false, true],
    [false, false, 'hello', 'insertText', null, false, false],
    [true, false, '   ', 'insertText', null, true, false],
  ] as const)('listening %s voiced %s, %j by %s after %s', (listening, voiced, text, type, key, l2, v2) => {
    expect(afterChange({ listening, voiced }, text, type, key)).toEqual({ listening: l2, voiced: v2 });
  });
});

function Host() {
  const [text, setText] = useState('');
  return <DictationField aria-label="words" value={text} onChange={setText} />;
}

describe('a text field with dictation', () => {
  it('listens with the hint, marks dictated words, and forgets the mark when typed over or emptied', () => {
    render(<Host />);
    const field = screen.getByLabelText('words') as HTMLTextAreaElement;
    expect(screen.queryByText(/never listens/)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Speak' }));
    expect(screen.getByRole('button', { name: 'Done speaking' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByText(/The studio itself never listens or records\./)).toBeTruthy();
    expect(field.getAttribute('aria-describedby')).toBeTruthy();
    fireEvent.change(field, { target: { value: 'a hinge of card' } });
    expect(screen.getByText('From your voice: edit it as you like')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Done speaking' }));
    expect(screen.queryByText(/never listens/)).toBeNull();
    expect(screen.getByText('From your voice: edit it as you like')).toBeTruthy();
    fireEvent.keyDown(field, { key: 's' });
    fireEvent.change(field, { target: { value: 'a hinge of cards' } });
    expect(screen.queryByText('From your voice: edit it as you like')).toBeNull();
  });

  it('typed words while listening end listening and are not marked', () => {
    render(<Host />);
    const field = screen.getByLabelText('words');
    fireEvent.click(screen.getByRole('button', { name: 'Speak' }));
    fireEvent.keyDown(field, { key: 'a' });
    fireEvent.change(field, { target: { value: 'a' } });
    expect(screen.getByRole('button', { name: 'Speak' }).getAttribute('aria-pressed')).toBe('false');
    expect(screen.queryByText('From your voice: edit it as you like')).toBeNull();
  });
});
