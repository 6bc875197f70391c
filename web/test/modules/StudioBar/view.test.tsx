import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { StudioBar, studioBar } from '../../../src/modules/StudioBar';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(() => {
  cleanup();
  studioBar.ops.reset();
});

function signedIn() {
  const fake = makeFakeCore((cmd) => (cmd === 'outbox_list' ? [] : cmd === 'qovi_moments' ? { moments: [] } : null));
  setBridge(fake.bridge);
  studioStore.set({ signedIn: true, myUser: 'asha' });
  return fake;
}

describe('the studio bar', () => {
  it('shows nothing while nobody is signed in', () => {
    setBridge(makeFakeCore().bridge);
    studioStore.set({ signedIn: false });
    const { container } = render(<StudioBar />);
    expect(container.textContent).toBe('');
  });

  it('opens the action menu on "/", narrows it as typed, and Enter opens the outbox panel', () => {
    signedIn();
    render(<StudioBar />);
    fireEvent.keyDown(document.body, { key: '/' });
    const field = screen.getByRole('textbox') as HTMLTextAreaElement;
    expect(field.value).toBe('/');
    expect(within(screen.getByRole('listbox', { name: 'Actions' })).getAllByRole('option')).toHaveLength(3);
    fireEvent.change(field, { target: { value: '/ou' } });
    const rows = within(screen.getByRole('listbox', { name: 'Actions' })).getAllByRole('option');
    expect(rows.map((r) => r.textContent)).toEqual(['Your outboxWhat waits to be sent/outbox']);
    fireEvent.keyDown(field, { key: 'Enter' });
    const panel = screen.getByRole('dialog', { name: 'Your outbox' });
    expect(within(panel).getByText('Nothing waits to be sent.')).toBeTruthy();
    fireEvent.keyDown(panel, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('leaves a "/" typed into another field alone', () => {
    signedIn();
    render(
      <>
        <input aria-label="elsewhere" />
        <StudioBar />
      </>,
    );
    fireEvent.keyDown(screen.getByLabelText('elsewhere'), { key: '/' });
    expect((screen.getByRole('textbox', { name: /Studio bar|Find/ }) as HTMLTextAreaElement).value).toBe('');
  });

  it('shows a receipt with its Undo, and the undo\'s answer after it', async () => {
    signedIn();
    render(<StudioBar />);
    act(() => studioBar.ops.receipt({ t: 'Kept', s: 'only you', undo: async () => 'Undone' }));
    expect(screen.getByText('Kept', { selector: 'strong' })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Undo' })));
    expect(screen.getByText('Undone', { selector: 'strong' })).toBeTruthy();
  });
});
