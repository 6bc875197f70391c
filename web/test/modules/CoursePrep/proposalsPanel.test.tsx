import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { ProposalsPanel } from '../../../src/modules/CoursePrep/Proposals';
import { panels } from '../../../src/frame/panels';
import { loadWords } from '../../../src/i18n/lang';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

describe('the proposals beside the table', () => {
  it('sit in the panel frame, with its controls and width, and closing it goes back to the table', async () => {
    await loadWords('coursePrep');
    setBridge(makeFakeCore((cmd) => (cmd === 'gateway' ? { proposals: [], critic: false } : null)).bridge);
    panels.setEnv({ viewport: 1600, sidebar: 0, canWindow: true });
    const onClose = vi.fn();
    render(<ProposalsPanel slug="form-101" runKey="" onChanged={() => {}} onClose={onClose} />);
    await act(async () => {});
    const panel = screen.getByRole('complementary', { name: 'Proposals' });
    expect(panel.dataset).toMatchObject({ kind: 'drafts', state: 'side' });
    expect(panel.querySelector('[role=separator]')).toBeTruthy();
    // A drafts panel has no window of its own.
    expect(screen.queryByRole('button', { name: 'Open in its own window' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Make wider' }));
    expect(panels.read('drafts:form-101')!.state).toBe('wide');
    fireEvent.click(screen.getByRole('button', { name: 'Close the panel' }));
    expect(onClose).toHaveBeenCalledOnce();
    cleanup();
    expect(panels.read('drafts:form-101')).toBeNull();
  });
});
