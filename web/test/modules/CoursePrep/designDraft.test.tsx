import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { BackwardDesign } from '../../../src/modules/CoursePrep/Design';
import { makeFakeCore } from '../../frame/fakeCore';
import { DESIGN_QUESTION, DESIGN_SUGGEST } from '../../../src/frame/pageHelpers';

afterEach(cleanup);

describe('an AI outcome taken as a start', () => {
  it('keeps its draft under the course, and measures it against the words saved', async () => {
    const core = makeFakeCore((cmd, args) => {
      if (cmd === 'aihelp_draft_sketch') return { sketch: [1, 2, 3] };
      if (cmd !== 'gateway') return null;
      const path = String(args.path);
      if (path.endsWith('/suggest-outcomes')) return { model: 'm', options: [{ text: 'Draw a stool in three views', process: 'apply' }] };
      if (args.method === 'POST') return { design: args.body && (args.body as { design: unknown }).design, sha: 's2' };
      return { project: true, sha: 's1', ai: { on: true }, design: { learners: 'First years', outcomes: [] } };
    });
    setBridge(core.bridge);
    render(<BackwardDesign slug="form-101" />);
    fireEvent.click(await screen.findByRole('button', { name: 'Suggest outcomes' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Use as a start' }));
    await waitFor(() => expect(core.named('aihelp_draft_keep')).toHaveLength(1));
    const kept = core.named('aihelp_draft_keep')[0]!;
    expect(kept).toMatchObject({ stage: 'O', course: 'form-101', words: 6 });
    fireEvent.click(screen.getByRole('button', { name: 'Save the design' }));
    await waitFor(() => expect(core.named('aihelp_draft_saved')).toHaveLength(1));
    expect(core.named('aihelp_draft_sketch')).toEqual([{ id: kept.id }]);
  });
});

describe("the studio bar's actions on the design step", () => {
  it('suggest outcomes and question the design as the buttons do', async () => {
    const core = makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      const path = String(args.path);
      if (path.endsWith('/suggest-outcomes')) return { model: 'm', options: [{ text: 'Draw a stool in three views' }] };
      if (path.endsWith('/questions')) return { model: 'm', questions: [] };
      return { project: true, sha: 's1', ai: { on: true }, design: { learners: 'First years', outcomes: [] } };
    });
    setBridge(core.bridge);
    render(<BackwardDesign slug="form-101" />);
    await screen.findByRole('button', { name: 'Suggest outcomes' });
    const posted = (end: string) => core.named('gateway').filter((a) => String(a.path).endsWith(end));
    window.dispatchEvent(new Event(DESIGN_SUGGEST));
    await waitFor(() => expect(posted('/suggest-outcomes')).toHaveLength(1));
    expect(posted('/suggest-outcomes')[0]).toMatchObject({ method: 'POST', body: { design: { learners: 'First years' } } });
    window.dispatchEvent(new Event(DESIGN_QUESTION));
    await waitFor(() => expect(posted('/questions')).toHaveLength(1));
  });
});
