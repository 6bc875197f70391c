import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { TeachingNotesPage } from '../../../src/modules/TeachingNotes';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

const ANSWER = {
  count: 3,
  groups: [
    { course: 'form-1', title: 'Old title', notes: [{ id: 'n1', at: Date.UTC(2026, 2, 3, 9, 5), about: { kind: 'live', label: 'Crit day' }, lesson: 'Week 3', words: 'Ask about the stairs' }] },
    { course: 'gone-2', title: 'A course I left', notes: [{ id: 'n2', at: 0, about: { kind: 'lesson', label: 'Week 4' }, lesson: 'Week 4', words: 'Slower' }] },
    { course: null, title: null, notes: [{ id: 'n3', at: 0, about: null, words: 'General' }] },
  ],
};

function core(deleteFails = false) {
  const fake = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    if (String(args.path).endsWith('/delete')) {
      if (deleteFails) throw new Error('not yours (403)');
      return null;
    }
    return ANSWER;
  });
  setBridge(fake.bridge);
  return fake;
}

describe('the teaching notes page', () => {
  it('titles groups by the course, else its title, else "Not about one course", and shows what each note was about', async () => {
    core();
    render(<TeachingNotesPage titleOf={(slug) => (slug === 'form-1' ? 'Form One' : null)} />);
    await screen.findByText('Ask about the stairs');
    expect(screen.getAllByRole('heading', { level: 2 }).map((h) => h.textContent)).toEqual(['Form One', 'A course I left', 'Not about one course']);
    const live = screen.getByText('Ask about the stairs').closest('li')!;
    expect(within(live).getByText(/Live class: Crit day/)).toBeTruthy();
    expect(within(live).getByText(/Lesson: Week 3/)).toBeTruthy();
    const same = screen.getByText('Slower').closest('li')!;
    expect(within(same).getAllByText(/Week 4/)).toHaveLength(1);
  });

  it('says so when a delete fails, and reads the list again', async () => {
    const fake = core(true);
    render(<TeachingNotesPage titleOf={() => null} />);
    await screen.findByText('General');
    fireEvent.click(within(screen.getByText('General').closest('li')!).getByRole('button', { name: 'Delete' }));
    const dialog = await screen.findByRole('alertdialog');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The note was not deleted: not yours');
    await waitFor(() => expect(fake.named('gateway').filter((a) => a.path === '/v1/teaching-notes')).toHaveLength(2));
    expect(fake.named('gateway').some((a) => a.path === '/v1/teaching-notes/n3/delete')).toBe(true);
  });
});
