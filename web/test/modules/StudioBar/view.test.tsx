import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { StudioBar } from '../../../src/modules/StudioBar';
import { studioBar } from '../../../src/frame/bar';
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
    expect((screen.getByRole('textbox', { name: /Studio bar|Find|Write to/ }) as HTMLTextAreaElement).value).toBe('');
  });

  it('shows a receipt with its Undo, and the undo\'s answer after it', async () => {
    signedIn();
    render(<StudioBar />);
    act(() => studioBar.ops.receipt({ t: 'Kept', s: 'only you', undo: async () => 'Undone' }));
    expect(screen.getByText('Kept', { selector: 'strong' })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Undo' })));
    expect(screen.getByText('Undone', { selector: 'strong' })).toBeTruthy();
  });

  it('holds the studio inert behind the outbox panel, cycles Tab through it and the bar, and gives the focus back', () => {
    signedIn();
    render(
      <>
        <main>
          <button type="button">elsewhere</button>
        </main>
        <StudioBar />
      </>,
    );
    const elsewhere = screen.getByRole('button', { name: 'elsewhere' });
    elsewhere.focus();
    act(() => studioBar.ops.outbox());
    const panel = screen.getByRole('dialog', { name: 'Your outbox' });
    expect(document.querySelector('main')!.inert).toBe(true);
    expect(panel.contains(document.activeElement)).toBe(true);
    const foot = document.querySelector('.sbar-foot') as HTMLElement;
    const ring = [...panel.querySelectorAll('button'), ...foot.querySelectorAll('button:not([disabled]), textarea')] as HTMLElement[];
    ring[ring.length - 1]!.focus();
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(document.activeElement).toBe(ring[0]);
    fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(ring[ring.length - 1]);
    fireEvent.keyDown(panel, { key: 'Escape' });
    expect(document.querySelector('main')!.inert).toBe(false);
    expect(document.activeElement).toBe(elsewhere);
  });

  it('moves the focus to a receipt that answers a send', async () => {
    signedIn();
    render(<StudioBar />);
    act(() => studioBar.ops.receipt({ t: 'Kept', focus: true }));
    expect(document.activeElement?.className).toContain('sbar-receipt');
  });

  it('lists the person\'s own moments of the watched lecture in its peek, and plays from one', async () => {
    const at: number[] = [];
    const fake = makeFakeCore((cmd, args) =>
      cmd === 'caught_list' && args?.room === 'form-1'
        ? [{ id: 'm-1', at: 1, origin: 'lesson', place: { tool: 'lessons', title: 'L4', url: 'https://x.example/l/4?t=1', t: 75 }, words: 'Why here?' }]
        : cmd === 'outbox_list' ? [] : null,
    );
    setBridge(fake.bridge);
    studioStore.set({ signedIn: true, myUser: 'asha' });
    render(<StudioBar />);
    act(() =>
      studioBar.setApp({
        ...studioBar.get().app!,
        dock: { watch: { slug: 'form-1', title: 'Lecture 4', sub: 'Joints', t: 10, d: 600, address: 'https://x.example/l/4' }, at: (s) => void at.push(s) },
      }),
    );
    act(() => studioBar.ops.open('watch'));
    const peek = screen.getByRole('region', { name: 'Lecture 4' });
    expect(await within(peek).findByText('Why here?')).toBeTruthy();
    expect(within(peek).getByText('1:15')).toBeTruthy();
    fireEvent.click(within(peek).getByRole('button', { name: 'Go' }));
    expect(at).toEqual([75]);
    expect(screen.queryByRole('region', { name: 'Lecture 4' })).toBeNull();
  });
});

describe('the bar inline in a lesson room', () => {
  it('steps the page bar aside, shows what the words are about, and removes it with "Not about this"', async () => {
    signedIn();
    const { InlineBar, RoomBarAnswer, useBarContext } = await import('../../../src/frame/bar');
    const selected: string[] = [];
    function Room() {
      useBarContext({
        room: true,
        course: 'form-1',
        about: { label: 'North light at 1:05', kind: 'watch', slug: 'form-1', t: 65 },
        aboutNow: { label: 'North light at 1:10', run: () => void selected.push('now') },
        catch: () => void selected.push('catch'),
      });
      return (
        <div data-testid="room">
          <aside data-testid="side">
            <RoomBarAnswer />
          </aside>
          <InlineBar where="room" />
        </div>
      );
    }
    const { container } = render(
      <>
        <StudioBar />
        <Room />
      </>,
    );
    expect(container.querySelectorAll('.sbar')).toHaveLength(1);
    const bar = container.querySelector('.sbar')!;
    expect(bar.getAttribute('data-where')).toBe('room');
    expect(screen.getByTestId('room').contains(bar)).toBe(true);
    fireEvent.click(within(bar as HTMLElement).getByRole('button', { name: 'Catch this moment' }));
    expect(selected).toEqual(['catch']);
    const field = within(bar as HTMLElement).getByRole('textbox');
    fireEvent.focus(field);
    expect(field.getAttribute('aria-label')).toContain('about North light at 1:05');
    expect(bar.querySelector('.sbar-about')?.textContent).toContain('North light at 1:05');
    fireEvent.click(within(bar as HTMLElement).getByRole('button', { name: 'Not about this' }));
    expect(bar.querySelector('.sbar-about b')).toBeNull();
    expect(studioBar.about()).toBeNull();
    fireEvent.click(within(bar as HTMLElement).getByRole('button', { name: 'North light at 1:10' }));
    expect(selected).toEqual(['catch', 'now']);
  });

  it('shows the answer quietly, as one line, while the lecture plays, until the person shows it', async () => {
    signedIn();
    const { RoomBarAnswer, useBarContext } = await import('../../../src/frame/bar');
    function Room({ playing }: { playing: boolean }) {
      useBarContext({ room: true, course: 'form-1' });
      return (
        <aside data-testid="side">
          <RoomBarAnswer playing={playing} />
        </aside>
      );
    }
    const { rerender } = render(<Room playing />);
    const about = { label: 'North light at 1:05', kind: 'watch', slug: 'form-1', t: 65 };
    const start = { n: 7, q: 'Why north light?', about, slug: 'form-1', sources: [] };
    act(() => studioBar.patch({ answer: { ...start, text: '', streaming: true } }));
    const side = screen.getByTestId('side');
    const quiet = side.querySelector('.sbar-answer.is-quiet')!;
    expect(quiet.textContent).toContain('Reading the lectures…');
    expect(quiet.textContent).toContain('1:05');
    expect(quiet.textContent).toContain('“Why north light?”');
    act(() => studioBar.patch({ answer: { ...start, text: 'It does not change through the day.', streaming: false } }));
    expect(side.querySelector('.is-quiet')?.textContent).toContain('Answer ready');
    expect(side.textContent).not.toContain('It does not change');
    fireEvent.click(within(side).getByRole('button', { name: 'Show the answer' }));
    expect(side.querySelector('.is-quiet')).toBeNull();
    expect(side.textContent).toContain('It does not change through the day.');
    // A new answer while the lecture still plays is quiet again; a paused lecture shows it whole.
    act(() => studioBar.patch({ answer: { ...start, n: 8, text: 'Another.', streaming: false } }));
    expect(side.querySelector('.is-quiet')).not.toBeNull();
    rerender(<Room playing={false} />);
    expect(side.querySelector('.is-quiet')).toBeNull();
    expect(side.textContent).toContain('Another.');
    // Close drops it from the quiet line too.
    rerender(<Room playing />);
    fireEvent.click(within(side).getByRole('button', { name: 'Close' }));
    expect(side.querySelector('.sbar-answer')).toBeNull();
  });
});
