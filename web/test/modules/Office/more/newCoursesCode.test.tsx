import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { NewCoursesPlace } from '../../../../src/modules/Office/more/NewCourses';
import { courseCalls } from '../../../../src/modules/Office/more/calls';
import type { OfficeMe } from '../../../../src/modules/Office/model';

vi.setConfig({ testTimeout: 30_000 });

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("a new course's Dorvik code", () => {
  it('cannot be saved twice while the first save runs', async () => {
    vi.spyOn(courseCalls, 'newCourses').mockResolvedValue({
      may: { record: true },
      courses: [{ id: 7, title: 'Soft goods', state: 'approved', code: '' }],
    } as never);
    let answer: (v: unknown) => void = () => {};
    const code = vi.spyOn(courseCalls, 'code').mockImplementation(() => new Promise((r) => (answer = r)) as never);
    render(<NewCoursesPlace me={{ words: { head: 'Head' }, today: '2026-09-10', roles: ['office'], role: 'office' } as unknown as OfficeMe} reload={() => {}} />);
    const field = await screen.findByPlaceholderText('DE 650', {}, { timeout: 10_000 });
    fireEvent.change(field, { target: { value: 'DE 651' } });
    const save = screen.getByRole('button', { name: /code/i });
    fireEvent.click(save);
    await waitFor(() => expect(save).toHaveProperty('disabled', true));
    fireEvent.click(save);
    expect(code).toHaveBeenCalledTimes(1);
    expect(code).toHaveBeenCalledWith(7, 'DE 651');
    await act(async () => answer({}));
    await screen.findByText(/DE 651/, {}, { timeout: 10_000 });
  });
});
