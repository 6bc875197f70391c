import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { QoviPage } from '../../../src/modules/Companion';
import { setMode } from '../../../src/frame/nav';
import { newWeekPage } from '../../../src/modules/Companion/weekPage';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

function core(pages: unknown[] = [], coming: unknown[] = [], critPages: unknown[] = []) {
  const fake = makeFakeCore((cmd, args) => {
    if (cmd === 'gateway' && String(args.path).startsWith('/v1/home')) return { today: '2026-03-07', coming };
    if (cmd === 'caught_due') return [];
    if (cmd === 'qovi_moments') return { env: 'dev', user: 'ana', moments: [] };
    if (cmd === 'qovi_pages') return pages;
    if (cmd === 'qovi_items') return args.kind === 'crit' ? critPages : [];
    return null;
  });
  setBridge(fake.bridge);
  return fake;
}

describe('the companion screen', () => {
  it('offers only this week and the term with nothing kept, and saves nothing until something is written', async () => {
    const fake = core();
    render(<QoviPage today="2026-03-07" />);
    await screen.findByText("This week's moments");
    const picker = screen.getByRole('group', { name: 'Weeks' });
    expect([...picker.querySelectorAll('button')].map((b) => b.textContent)).toEqual(['This week', 'End of term', 'Feedback pages', 'Your design story', 'Decision trail', 'AI map']);
    expect(fake.calls.map(([c]) => c).filter((c) => c.startsWith('qovi_'))).toEqual(['qovi_moments', 'qovi_pages', 'qovi_items', 'qovi_items']);
  });

  it('shows a stored page under its week and saves an answer after the quiet time', async () => {
    const stored = { ...newWeekPage('2026-W09'), answers: { tried: 'cardboard joints', surprised: '', next: '' } };
    const fake = core([stored]);
    render(<QoviPage today="2026-03-07" />);
    fireEvent.click(await screen.findByRole('button', { name: /Week of 23/ }));
    const tried = screen.getByDisplayValue('cardboard joints');
    fireEvent.change(tried, { target: { value: 'cardboard and glue joints' } });
    await waitFor(() => expect(fake.calls.some(([c]) => c === 'qovi_save')).toBe(true), { timeout: 2000 });
    const [, args] = fake.calls.find(([c]) => c === 'qovi_save')!;
    expect(args.week).toBe('2026-W09');
    expect(JSON.parse(String(args.json)).answers.tried).toBe('cardboard and glue joints');
  });

  it('lists the person\'s own lines in the term view', async () => {
    core([{ ...newWeekPage('2026-W09'), answers: { tried: 'cardboard joints', surprised: '', next: '' } }]);
    render(<QoviPage today="2026-03-07" />);
    fireEvent.click(await screen.findByRole('button', { name: 'End of term' }));
    expect(await screen.findByText('All your pages (no term dates found)')).toBeTruthy();
    expect(screen.getByText('cardboard joints')).toBeTruthy();
  });

  it('offers a coming crit on this week and opens its page', async () => {
    localStorage.clear();
    core([], [{ kind: 'crit', course: 'design-101', courseTitle: 'Design', id: 'mid1', date: '2026-03-10', time: '14:00', title: 'Mid crit' }]);
    render(<QoviPage today="2026-03-07" />);
    expect(await screen.findByText('Getting ready for Mid crit')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    expect(await screen.findByRole('heading', { name: 'Getting ready for Mid crit' })).toBeTruthy();
    expect(screen.getByText('No kept moments from this course yet. Keep moments in its room, and they come here.')).toBeTruthy();
    expect(JSON.parse(localStorage.getItem('kelm-qovi-crits:dev:ana')!)[0].key).toBe('design-101--mid1');
  });

  it('still offers a crit taken off the key dates while its page holds words', async () => {
    localStorage.clear();
    const crit = { key: 'design-101--old1', id: 'old1', course: 'design-101', courseTitle: 'Design', date: '2026-01-20', time: '', title: 'Early crit' };
    core([], [], [{ key: crit.key, crit, ask: 'Which joint reads best?' }, { key: 'x--abcd', crit }]);
    render(<QoviPage today="2026-03-07" />);
    fireEvent.click(await screen.findByRole('button', { name: 'Feedback pages' }));
    expect(await screen.findByText('After Early crit')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Open' })).toHaveLength(1);
  });

  it('swaps to the teaching pages at once when the mode changes while it is open, and back', async () => {
    core();
    const { container } = render(<QoviPage today="2026-03-07" taught={['form-101']} />);
    await screen.findByText("This week's moments");
    expect(container.querySelector('.qovi-teach')).toBeNull();
    act(() => setMode('teach'));
    await waitFor(() => expect(container.querySelector('.qovi-teach')).not.toBeNull(), { timeout: 3000 });
    act(() => setMode('learn'));
    await screen.findByText("This week's moments");
    expect(container.querySelector('.qovi-teach')).toBeNull();
  });
});
