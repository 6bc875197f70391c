import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { makeFakeCore } from '../../frame/fakeCore';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { NowCard } from '../../../src/modules/LessonRoom';
import { readNow } from '../../../src/modules/LessonRoom/NowCard';

beforeEach(() => {
  localStorage.clear();
  studioStore.set({ myName: 'sam', sharedPC: false });
  vi.useFakeTimers({ shouldAdvanceTime: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the now card', () => {
  it('asks the lesson pane every 5 s and shows the lesson', async () => {
    const core = makeFakeCore((cmd) => (cmd === 'pane_info' ? { title: 'Weight | Kelm', url: 'https://x/lesson/a/' } : cmd === 'lesson_moment' ? { t: 3, playing: true } : null));
    setBridge(core.bridge);
    localStorage.setItem('kelm-now:sam', JSON.stringify({ watch: { slug: 'intro-design', tool: 'lessons' } }));
    render(<NowCard />);
    await act(async () => {});
    expect(core.named('pane_info')).toEqual([{ key: 'intro-design-lessons' }]);
    await act(async () => void (await vi.advanceTimersByTimeAsync(10_000)));
    expect(core.named('lesson_moment').length).toBe(3);
    expect(screen.getByText('Weight')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Pause' })).toBeTruthy();
  });

  it('shows nothing on a shared computer, and keeps only web lesson addresses', async () => {
    studioStore.set({ sharedPC: true });
    localStorage.setItem('kelm-now:sam', JSON.stringify({ watch: { slug: 'intro-design', tool: 'lessons' } }));
    const { container } = render(<NowCard />);
    expect(container.innerHTML).toBe('');
    expect(readNow(JSON.stringify({ lesson: { slug: 'a', title: 't', url: 'javascript:x', t: 0, d: null } }))).toBeNull();
    expect(readNow('{')).toBeNull();
  });
});
