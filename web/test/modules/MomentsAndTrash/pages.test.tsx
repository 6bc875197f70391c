import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { StudioMomentPages, type StudioPage } from '../../../src/modules/MomentsAndTrash';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

const DAY = 86_400_000;
const now = Date.now();
const rec = (id: string, at: number, extra: Record<string, unknown> = {}) => ({
  id,
  at,
  room: 'form',
  course: 'form',
  courseTitle: 'Form',
  origin: 'easel',
  place: { title: `Easel ${id}` },
  pins: [],
  words: '',
  kind: null,
  kept: null,
  ...extra,
});

function pages(page: StudioPage, trash: unknown[] = []) {
  const core = makeFakeCore((cmd) =>
    cmd === 'qovi_moments'
      ? { user: 'sam', moments: [rec('a', now - 60_000), rec('b', now - 10 * DAY, { kept: { at: 1, back: null, pack: false } }), rec('n', now - 2 * DAY, { origin: 'note', room: '_notes', courseTitle: '', words: 'call Priya' })] }
      : cmd === 'caught_trash_list'
        ? trash
        : cmd === 'caught_sets'
          ? 'not json'
          : null,
  );
  setBridge(core.bridge);
  render(<StudioMomentPages page={page} setPage={() => {}} back={() => {}} open={() => {}} take={async () => false} />);
  return core;
}

describe('the Moments page', () => {
  it('groups by day, offers Noted and the course choice, and filters', async () => {
    pages('moments');
    await screen.findByText('Easel a');
    expect(screen.getByRole('heading', { name: 'Today' })).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Earlier' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Noted' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Notes' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Kept' }));
    expect(screen.queryByText('Easel a')).toBeNull();
    expect(screen.getByText('Easel b')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Notes' }));
    expect(screen.getByText('None of your moments match.')).toBeTruthy();
  });
});

describe('the Trash page', () => {
  it('puts a moment back when its row is pressed', async () => {
    const core = pages('trash', [rec('t', now - DAY, { trashed: now - 1000 })]);
    fireEvent.click(await screen.findByRole('button', { name: 'Easel t: Put back' }));
    await waitFor(() => expect(core.named('caught_restore')).toEqual([{ user: 'sam', room: 'form', id: 't' }]));
    expect(await screen.findByText('Put back where it was.')).toBeTruthy();
  });

  it('says when the Trash is empty', async () => {
    pages('trash');
    expect(await screen.findByText('The Trash is empty.')).toBeTruthy();
  });
});
