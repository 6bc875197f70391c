import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { useRoomMoments } from '../../../src/modules/MomentsAndTrash';
import { Dock } from '../../../src/modules/LessonRoom/Dock';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

const stored = { v: 1, id: 'm1-aaaa', at: 1, course: 'form', courseTitle: 'Form', origin: 'easel', place: { tool: 'easel', title: 'Easel', url: '', t: null }, captions: [], captionsLang: '', pins: [], words: '', kind: null, guess: '', kept: null };

function Room() {
  const keeper = useRoomMoments('sam', 'form', 'Form');
  return <Dock dock={keeper} />;
}

describe('the room dock on the shared keeper', () => {
  it('opens a moment, saves its words after the pause, and moves it to the Trash only after asking', async () => {
    const core = makeFakeCore((cmd) => (cmd === 'caught_list' ? [stored] : null));
    setBridge(core.bridge);
    render(<Room />);
    fireEvent.click(await screen.findByRole('button', { name: 'Easel' }));
    await waitFor(() => expect(core.named('caught_picture')).toEqual([{ user: 'sam', room: 'form', id: 'm1-aaaa' }]));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'Why does it slip?' } });
    await waitFor(() => expect(core.named('caught_save').length).toBe(1), { timeout: 2000 });
    expect(JSON.parse(core.named('caught_save')[0]!.json as string).words).toBe('Why does it slip?');

    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash' }));
    const dialog = await screen.findByRole('alertdialog');
    expect(core.named('caught_trash')).toEqual([]);
    fireEvent.click([...dialog.querySelectorAll('button')].find((b) => b.textContent === 'Move to the Trash')!);
    await waitFor(() => expect(core.named('caught_trash')).toEqual([{ user: 'sam', room: 'form', id: 'm1-aaaa' }]));
    expect(await screen.findByText('Moved to the Trash.')).toBeTruthy();
  });
});
