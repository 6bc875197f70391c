import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const mine = vi.fn();
const captions = vi.fn();
vi.mock('../../../../src/modules/Office/juries/api', async (orig) => {
  const real = await orig<typeof import('../../../../src/modules/Office/juries/api')>();
  return { ...real, juries: { ...real.juries, mine: (...a: unknown[]) => mine(...a), captions: (...a: unknown[]) => captions(...a) } };
});
const { StudentJuryCard } = await import('../../../../src/modules/Office/juries/StudentJuryCard');
const { studentJuries } = await import('../../../../src/modules/Office/juries/rules');

const jury = (over: Record<string, unknown> = {}) => ({
  jury: 9,
  stage: 'Final jury',
  grp: 'BDes 7th Sem',
  course: { title: 'Degree Project', slug: 'de-701' },
  panel: 2,
  room: 'Studio 1',
  day: '2026-11-16',
  from: '09:30',
  to: '10:00',
  handin: { state: 'late', at: '2026-11-10 17:59', lateMin: 90, receipt: 'R-12' },
  captions: null,
  released: false,
  ...over,
});

afterEach(() => {
  cleanup();
  mine.mockReset();
  captions.mockReset();
});

describe("the student's own jury", () => {
  it.each([
    ['its own course', [jury()], 1],
    ['a jury of another course is left out', [jury({ course: { slug: 'de-702' } })], 0],
    ['a jury naming no course stays', [jury({ course: undefined })], 1],
    ['no answer', undefined, 0],
  ])('%s', (_, asStudent, n) => {
    expect(studentJuries(asStudent ? { asStudent } : null, 'de-701')).toHaveLength(n);
  });

  it('shows where and when the student presents, the hand-in, and nothing without a jury', async () => {
    mine.mockResolvedValue({ asStudent: [jury()] });
    render(<StudentJuryCard course="de-701" />);
    expect(await screen.findByText('Your jury')).toBeTruthy();
    expect(mine).toHaveBeenCalledWith('de-701');
    expect(screen.getByText('Panel 2 · Studio 1')).toBeTruthy();
    expect(screen.getByText(/9:30–10:00/)).toBeTruthy();
    expect(screen.getByText('receipt R-12')).toBeTruthy();
    expect(screen.getByText(/Your panel's notes reach you/)).toBeTruthy();
    cleanup();
    mine.mockResolvedValue({ asStudent: [] });
    const { container } = render(<StudentJuryCard course="de-701" />);
    await waitFor(() => expect(mine).toHaveBeenCalledTimes(2));
    expect(container.textContent).toBe('');
  });

  it('sends the captions answer and reads the jury again; a refusal keeps the question', async () => {
    mine.mockResolvedValueOnce({ asStudent: [jury()] }).mockResolvedValue({ asStudent: [jury({ captions: true })] });
    captions.mockResolvedValue({});
    render(<StudentJuryCard course="de-701" />);
    fireEvent.click(await screen.findByText('Yes, show captions'));
    await waitFor(() => expect(screen.getAllByText('You said yes to captions.').length).toBeGreaterThan(0));
    expect(captions).toHaveBeenCalledWith(9, true);
    expect(screen.queryByText('Yes, show captions')).toBeNull();
    captions.mockRejectedValue(new Error('Error: closed'));
    fireEvent.click(screen.getByText('No captions'));
    expect(await screen.findByText('Not done')).toBeTruthy();
    expect(screen.getByText('closed')).toBeTruthy();
  });

  it("shows the panel's notes once released", async () => {
    mine.mockResolvedValue({ asStudent: [jury({ released: true, notes: [{ by: 'Asha Menon', words: 'Clear model.' }, { by: 'R. Iyer', external: true, words: 'Show the site.' }] })] });
    render(<StudentJuryCard course="de-701" />);
    expect(await screen.findByText("Your panel's notes")).toBeTruthy();
    expect(screen.getByText('Asha Menon: Clear model.')).toBeTruthy();
    expect(screen.getByText('R. Iyer (external): Show the site.')).toBeTruthy();
  });
});
