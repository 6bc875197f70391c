import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { LibraryAskDialog } from '../../../src/modules/Library';
import { makeFakeCore } from '../../frame/fakeCore';

let core: ReturnType<typeof makeFakeCore>;
let failGrant: string | null = null;

const words = (perm: string) => ({ fp: `fp-${perm}`, facts: [['label', `Allow ${perm}`]], body: `About ${perm}` });

beforeEach(() => {
  failGrant = null;
  core = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    const path = String(args.path);
    if (path.startsWith('/v1/library/words')) {
      const q = new URLSearchParams(path.split('?')[1]);
      if (q.get('perm') === 'handins' && !q.get('brief')) return { fp: 'b', facts: [], briefs: [{ id: 7, title: 'Chairs' }] };
      return words(q.get('perm')!);
    }
    if (path === '/v1/library/grant') {
      const perm = (args.body as { perm: string }).perm;
      if (perm === failGrant) throw '[lib-term-ended] the term has ended (403)';
      return null;
    }
    return null;
  });
  setBridge(core.bridge);
  studioStore.set({ lib: { items: [{ id: 'kit', name: 'Kit', perms: [{ id: 'teams', text: 'Your teams' }] }] }, courses: [] });
});
afterEach(cleanup);

const grants = () => core.named('gateway').filter((a) => a.path === '/v1/library/grant').map((a) => a.body);
const box = (perm: string) => document.querySelector<HTMLInputElement>(`[data-perm=${perm}]`)!;
const allow = () => screen.getByRole('button', { name: 'Allow what I ticked' }) as HTMLButtonElement;

function ask(perms: string[], onClose = vi.fn()) {
  render(<LibraryAskDialog payload={{ tool: 'kit', perms, req: 41 }} onClose={onClose} />);
  return onClose;
}

describe('a permission question', () => {
  it('for the AI alone asks no course and grants once its words are read', async () => {
    const closed = ask(['ai']);
    expect(screen.getByRole('dialog', { name: 'Kit asks' })).toBeTruthy();
    expect(document.querySelector('[data-ask=course]')).toBeNull();
    await waitFor(() => expect(box('ai').disabled).toBe(false));
    expect(screen.getByText('Allow ai')).toBeTruthy();
    fireEvent.click(box('ai'));
    fireEvent.click(allow());
    await waitFor(() => expect(core.named('library_answer')).toEqual([{ req: 41 }]));
    expect(grants()).toEqual([{ tool: 'kit', perm: 'ai', course: '', fp: 'fp-ai' }]);
    expect(closed).toHaveBeenCalled();
  });

  it('for hand-ins by someone who teaches nothing says so, cannot allow, and Not now ends it', async () => {
    const closed = ask(['handins']);
    expect(screen.getByText(/No course you teach was found/)).toBeTruthy();
    expect(allow().disabled).toBe(true);
    expect(box('handins').disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Not now' }));
    expect(core.named('library_answer')).toEqual([{ req: 41 }]);
    expect(grants()).toEqual([]);
    expect(closed).toHaveBeenCalled();
  });

  it('for teams and hand-ins reads the briefs; teams is ready with the course, hand-ins only with a brief', async () => {
    studioStore.set({ courses: [{ slug: 'design-101', title: 'Design 101', teaching: true }, { slug: 'seen', title: 'Seen', teaching: false }] });
    ask(['teams', 'handins']);
    const course = document.querySelector<HTMLSelectElement>('[data-ask=course]')!;
    expect([...course.options].map((o) => o.value)).toEqual(['', 'design-101']);
    fireEvent.change(course, { target: { value: 'design-101' } });
    await waitFor(() => expect(box('teams').disabled).toBe(false));
    expect(box('handins').disabled).toBe(true);
    const brief = await waitFor(() => document.querySelector<HTMLSelectElement>('[data-ask=brief]')!);
    fireEvent.change(brief, { target: { value: '7' } });
    await waitFor(() => expect(box('handins').disabled).toBe(false));
    fireEvent.click(box('handins'));
    fireEvent.click(box('teams'));
    fireEvent.click(allow());
    await waitFor(() => expect(core.named('library_answer')).toHaveLength(1));
    // In the order they were ticked, each with its own scope.
    expect(grants()).toEqual([
      { tool: 'kit', perm: 'handins', course: 'design-101', brief: 7, fp: 'fp-handins' },
      { tool: 'kit', perm: 'teams', course: 'design-101', fp: 'fp-teams' },
    ]);
  });

  it('keeps the first grant when the second fails, says why, and does not end the question', async () => {
    studioStore.set({ courses: [{ slug: 'design-101', title: 'Design 101', teaching: true }] });
    failGrant = 'teams';
    const closed = ask(['ai', 'teams']);
    fireEvent.change(document.querySelector('[data-ask=course]')!, { target: { value: 'design-101' } });
    await waitFor(() => expect(box('teams').disabled).toBe(false));
    await waitFor(() => expect(box('ai').disabled).toBe(false));
    fireEvent.click(box('ai'));
    fireEvent.click(box('teams'));
    fireEvent.click(allow());
    await screen.findByText("It could not be allowed: This course's term has ended, so tools cannot be given anything for it.");
    expect(grants().map((g) => (g as { perm: string }).perm)).toEqual(['ai', 'teams']);
    expect(core.named('library_answer')).toEqual([]);
    expect(closed).not.toHaveBeenCalled();
    expect(allow().disabled).toBe(false);
  });
});
