import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { makeFakeCore } from '../../frame/fakeCore';
import { loadAlbum } from '../../../src/modules/Portfolio';

afterEach(cleanup);

// The brief album's notes on a take each offer "Note a decision": the trail opens on its add form with the note as
// the prompt, and the takes, notes and the course's readings are offered as links.
describe('a note on the work as a decision’s prompt', () => {
  it('opens the add form from a note, with the takes, notes and readings to link', { timeout: 20_000 }, async () => {
    const core = makeFakeCore((cmd, args) => {
      if (cmd === 'gateway') {
        const path = String(args.path);
        if (path === '/v1/me') return { username: 'sam' };
        if (path === '/v1/wire/form/thing/3') return { thing: { id: 3, kind: 'brief', title: 'Stool', text: 'A stool' } };
        if (path === '/v1/pins') return { mine: [{ owner: 'sam', course: 'form', id: 7, title: 'Side view', at: '2027-02-02', brief: { id: '3', title: 'Stool' }, marks: 2 }] };
        if (path === '/v1/looks') return { mine: [], forMe: [] };
        if (path === '/v1/courses/form/outline') return { outline: [{ order: 1, lessons: [{ order: 1, readings: [{ title: 'Stools of the world', url: 'https://read.example/stools' }] }] }] };
        if (path.endsWith('/dtrail')) return { role: 'student', teachers: [], shared: null };
        return {};
      }
      if (cmd === 'project_pictures') return { pictures: [] };
      if (cmd === 'caught_list' || cmd === 'qovi_items') return [];
      return null;
    });
    setBridge(core.bridge);
    studioStore.set({ courses: [{ slug: 'form', title: 'Form' }], courseNames: { form: 'Form' } });
    const { BriefAlbum } = await loadAlbum();
    render(<BriefAlbum slug="form" thing="3" />);
    const button = await screen.findByRole('button', { name: 'Note a decision' }, { timeout: 5000 });
    expect(button.closest('li')!.textContent).toContain('2 markup sheets from teachers');
    fireEvent.click(button);
    expect(await screen.findByText(/2 markup sheets from teachers/, { selector: '.set-note' }, { timeout: 5000 })).toBeTruthy();
    expect(screen.getByLabelText('Side view')).toBeTruthy();
    expect(screen.getByLabelText('Stools of the world')).toBeTruthy();
    expect((screen.getByLabelText('2 markup sheets from teachers') as HTMLInputElement).type).toBe('checkbox');
  });
});
