// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { TrailScreen, type TrailHost } from '../../../src/modules/Companion/TrailPages';
import { askProposal, criterionPrompt, optionPrompt, type AskDeps } from '../../../src/modules/Companion/trailAsk';
import { setHelpDeps } from '../../../src/frame/aihelp';
import { clientOver } from './clientOver';

// The AI help's record as the client sends it, kept in `sent` as [command, arguments].
const helpInto = (sent: unknown[]) => ({
  aihelpRecord: async (fact: unknown) => void sent.push(['aihelp_record', { json: JSON.stringify(fact) }]),
  aihelpDraftKeep: async (draft: object) => void sent.push(['aihelp_draft_keep', { ...draft }]),
  aihelpDraftSketch: async (id: string) => void sent.push(['aihelp_draft_sketch', { id }]),
  aihelpDraftSaved: async (id: string, changed: string) => void sent.push(['aihelp_draft_saved', { id, changed }]),
});

afterEach(cleanup);

function host(view: unknown, stored: unknown[] = [], extra: Partial<TrailHost> = {}) {
  const saves: Record<string, unknown>[] = [];
  const posts: { path: string; body: unknown }[] = [];
  const props: TrailHost = {
    course: 'form-101', brief: 3, title: 'Stool', teacher: false, user: 'sam', usesPack: true, companionOn: true,
    deps: {
      store: clientOver(async (name: string, args?: Record<string, unknown>) => {
        if (name === 'qovi_items') return stored;
        if (name === 'qovi_item_save') saves.push(args!);
        return null;
      }),
      api: async (path, options) => {
        if (options?.method) posts.push({ path, body: options.body });
        return view;
      },
    },
    ...extra,
  };
  return { props, saves, posts };
}

const student = { role: 'student', teachers: ['Asha Rao'], shared: null };

describe('adding a decision', () => {
  it('asks for what is missing in order, with the focus there, and keeps the decision', { timeout: 20_000 }, async () => {
    const { props, saves } = host(student);
    render(<TrailScreen {...props} start={{ page: 'add', q: 'Steel or teak?' }} />);
    const keep = await screen.findByRole('button', { name: 'Keep in my trail' }, { timeout: 5000 });
    const opt = screen.getByPlaceholderText('Another option');
    expect(document.activeElement).toBe(opt);
    fireEvent.change(opt, { target: { value: 'Steel' } });
    fireEvent.keyDown(opt, { key: 'Enter' });
    fireEvent.click(keep);
    expect(screen.getByRole('alert').textContent).toBe('Add at least two options.');
    expect(document.activeElement).toBe(opt);
    fireEvent.change(opt, { target: { value: 'STEEL' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    expect(screen.getAllByRole('button', { name: /^Remove/ })).toHaveLength(1);
    fireEvent.change(opt, { target: { value: 'Teak' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    fireEvent.click(keep);
    expect(screen.getByRole('alert').textContent).toBe('Press the option you chose.');
    fireEvent.click(screen.getByRole('button', { name: 'Teak' }));
    fireEvent.click(keep);
    expect(screen.getByRole('alert').textContent).toBe('Say how sure you are.');
    fireEvent.click(screen.getByLabelText('Fairly sure'));
    fireEvent.click(keep);
    await screen.findByRole('button', { name: 'Add a decision' }, { timeout: 5000 });
    const page = JSON.parse(String(saves[0]!.json));
    expect(page.decisions[0]).toMatchObject({ q: 'Steel or teak?', opts: [{ t: 'Steel' }, { t: 'Teak' }], choice: 1, sure: 2, pct: null, topic: 'other', out: null });
  });
});

describe('what happened', () => {
  it('needs an outcome first, then keeps it and counts it in the term picture', async () => {
    const d = { id: 'd1', at: 1, topic: 'use', q: 'Which rail?', opts: [{ t: 'a' }, { t: 'b' }], choice: 0, why: '', sure: 3, pct: null, crit: [], mx: null, out: null, links: [], prompt: null, aiq: null, qovi: null };
    const page = { v: 1, key: 'form-101--3', course: 'form-101', brief: 3, title: 'Stool', decisions: [d], share: { trail: false, sure: false } };
    const { props, saves } = host(student, [page]);
    render(<TrailScreen {...props} start={{ page: 'happened' }} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Keep' }));
    expect(screen.getByText('Choose what happened first.')).toBeTruthy();
    fireEvent.click(screen.getByLabelText(/The other way/));
    fireEvent.click(screen.getByRole('button', { name: 'Keep' }));
    await waitFor(() => expect(saves).toHaveLength(1));
    expect(JSON.parse(String(saves[0]!.json)).decisions[0].out.o).toBe('other');
    await screen.findByText('When you were very sure, it went as you thought 0 of 1 times.');
    // Very sure and told "the other way": the companion asks about it.
    expect(screen.getByText('You were very sure: “Which rail?”. It went the other way. What changed your mind?')).toBeTruthy();
  });
});

describe('lifting into the evidence pack', () => {
  it('copies the chosen decisions once, newest copy last, and takes them back', async () => {
    const m = new Map<string, string>();
    const storage = { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v) } as unknown as Storage;
    const d = { id: 'd1', at: 1, topic: 'use', q: 'Which rail?', opts: [{ t: 'a' }, { t: 'b' }], choice: 0, why: '', sure: 3, pct: null, crit: [], mx: null, out: null, links: [], prompt: null, aiq: null, qovi: null };
    const page = { v: 1, key: 'form-101--3', course: 'form-101', brief: 3, title: 'Stool', decisions: [d], share: { trail: false, sure: false } };
    m.set('kelm-proof-sam-form-101', JSON.stringify({ pack: { a: 1 }, decisions: [{ id: 'd1', q: 'old' }, { id: 'x9' }] }));
    const { props } = host(student, [page], {});
    props.deps!.storage = storage;
    const confirm = vi.spyOn(await import('../../../src/frame/kit3'), 'confirmDialog').mockResolvedValue(true);
    render(<TrailScreen {...props} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Lift into your evidence pack' }));
    expect(screen.getByText('1 decision from this brief is in your evidence pack\'s draft')).toBeTruthy();
    fireEvent.click(screen.getByRole('checkbox', { name: /Which rail\?/ }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Lift 1 decision' })));
    const draft = JSON.parse(m.get('kelm-proof-sam-form-101')!);
    expect(draft.pack).toEqual({ a: 1 });
    expect(draft.decisions.map((c: { id: string; q: string }) => [c.id, c.q])).toEqual([['x9', undefined], ['d1', 'Which rail?']]);
    expect(draft.decisions[1].sure).toBe(3);
    fireEvent.click(screen.getByRole('button', { name: 'Take them back' }));
    expect(JSON.parse(m.get('kelm-proof-sam-form-101')!).decisions).toEqual([{ id: 'x9' }]);
    confirm.mockRestore();
  });
});

describe('the teachers\' view', () => {
  const view = (students: number, n: number) => ({
    role: 'teacher', teachers: [], size: 20,
    students: [{ id: 's1', name: 'Ravi', shared: false }, { id: 's2', name: 'Meena', shared: true, sure: false, decisions: [{ id: 'd1', date: '2026-03-02', topic: 'use', q: 'Which rail?', opts: [{ t: 'a' }, { t: 'b' }], choice: 0, why: 'grip', sure: 3, out: null }], term: null }],
    pool: { students, topics: [{ topic: 'use', n, other: 3 }, { topic: 'form', n: 8, other: 5 }] },
  });
  it.each([
    [7, false],
    [8, true],
  ])('with %i students who said yes, class patterns shown: %s', async (students, shown) => {
    const { props } = host(view(students, 7));
    render(<TrailScreen {...props} teacher />);
    await screen.findByText('Shared with you: 1 of 20 students');
    expect(!!document.querySelector('[data-trail=patterns]')).toBe(shown);
    expect(!!document.querySelector('[data-trail=small]')).toBe(!shown);
    if (shown) {
      // A topic of 7 decisions shows its count but no "other way" bar.
      expect(document.querySelector('[data-trail-other=use]')).toBeNull();
      expect(document.querySelector('[data-trail-other=form]')?.textContent).toContain('5 of 8');
    }
    // The first student who shared is shown, without how sure.
    expect(screen.getByText('Which rail?')).toBeTruthy();
    expect(screen.getByText('How sure: not shared')).toBeTruthy();
  });
});

describe('the AI\'s proposals', () => {
  const deps = (over: Partial<AskDeps> & { text?: string }): AskDeps => ({
    gate: async () => null,
    assistants: async () => ({ assistants: [{ id: 'a1' }] }),
    ask: async (_c, _q, on) => on({ type: 'delta', text: over.text ?? '' }),
    ...over,
  });
  it.each([
    ['I feel hopeless about this', deps({}), { kind: 'refused', key: 'dt13.ai.care' }],
    ['steel or teak', deps({ gate: async () => ({ words: null, page: '' }) }), { kind: 'refused', key: 'dt13.ai.consent' }],
    ['steel or teak', deps({ assistants: async () => ({ assistants: [] }) }), { kind: 'refused', key: 'dock.noAssistant' }],
    ['steel or teak', deps({ text: '\n- **“Bamboo laminate.”**\nmore' }), { kind: 'got', text: 'Bamboo laminate' }],
    ['steel or teak', deps({ text: '  \n' }), { kind: 'none' }],
    ['steel or teak', deps({ ask: async (_c, _q, on) => on({ type: 'error', error: 'quota' }) }), { kind: 'failed', text: 'quota' }],
  ])('%s', async (text, d, want) => {
    expect(await askProposal(d, 'form-101', text, 'p')).toEqual(want);
  });
  it('writes the prompts line by line, with the language when not English', () => {
    expect(optionPrompt('Stool', ' Steel or teak? ', ['Steel', 'Teak'], 'hi').split('\n')).toEqual([
      'A design student is making a decision for the brief "Stool".',
      'The question: Steel or teak?',
      'The options they listed: Steel; Teak.',
      'Suggest ONE more option they may have missed, as a short phrase of at most 15 words. Do not choose, rank, score or recommend any option. Reply with the option only.',
      '',
      '(Answer in Hindi.)',
    ]);
    expect(criterionPrompt('Q', ['a', 'b'], [], 'en').split('\n')[2]).toBe('Their criteria: none yet.');
  });
  it('records a suggest fact whether the proposal is taken or not', async () => {
    const sent: unknown[] = [];
    setHelpDeps({ core: helpInto(sent) });
    const { props } = host(student);
    props.deps!.ask = deps({ text: 'Bamboo' });
    render(<TrailScreen {...props} start={{ page: 'add', q: 'Steel or teak?' }} />);
    const opt = await screen.findByPlaceholderText('Another option');
    fireEvent.change(opt, { target: { value: 'Steel' } });
    fireEvent.keyDown(opt, { key: 'Enter' });
    fireEvent.click(screen.getByRole('button', { name: 'Ask (AI) for an option I may have missed' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Add as an option' }));
    expect(screen.getByText('Added. The choice is still yours.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Bamboo AI' })).toBeTruthy();
    expect(sent).toHaveLength(1);
    expect(JSON.parse((sent[0] as [string, { json: string }])[1].json)).toMatchObject({ stage: 'C', kind: 'suggest', course: 'form-101' });
    expect(screen.queryByRole('button', { name: 'Ask (AI) for an option I may have missed' })).toBeNull();
  });
  it('adds a criterion the AI raised as a row to score, with its fact', async () => {
    const sent: unknown[] = [];
    setHelpDeps({ core: helpInto(sent) });
    const d = { id: 'd1', at: 1, topic: 'use', q: 'Which rail?', opts: [{ t: 'a' }, { t: 'b' }], choice: 0, why: '', sure: 2, pct: null, crit: ['cost'], mx: null, out: null, links: [], prompt: null, aiq: null, qovi: null };
    const page = { v: 1, key: 'form-101--3', course: 'form-101', brief: 3, title: 'Stool', decisions: [d], share: { trail: false, sure: false } };
    const { props } = host(student, [page]);
    props.deps!.ask = deps({ text: 'Grip in the rain' });
    render(<TrailScreen {...props} />);
    fireEvent.click(await screen.findByRole('button', { name: /^Which rail\?/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Compare options' }));
    fireEvent.click(screen.getByRole('button', { name: 'Ask (AI) to question my criteria' }));
    expect(await screen.findByText('Nothing here asks about “Grip in the rain”. Add it? You would score it yourself.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Add it' }));
    expect(screen.getByText('Added. Score it yourself.')).toBeTruthy();
    expect(document.querySelectorAll('.trail-matrix tbody tr')).toHaveLength(2);
    expect(sent).toHaveLength(1);
  });
});

describe('a trail that cannot be read', () => {
  it('says so and offers to read it again instead of a new page', async () => {
    let locked = true;
    const { props, saves } = host(student, [], {});
    const inner = props.deps!.store!;
    props.deps!.store = {
      ...inner,
      qoviItems: (kind) => (locked ? Promise.reject(new Error('the store is locked')) : inner.qoviItems(kind)),
    };
    render(<TrailScreen {...props} />);
    const alert = await screen.findByRole('alert', {}, { timeout: 5000 });
    expect(alert.textContent).toContain('Your pages could not be read: the store is locked');
    expect(screen.queryByRole('button', { name: 'Add a decision' })).toBeNull();
    locked = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await screen.findByRole('button', { name: 'Add a decision' }, { timeout: 5000 });
    expect(saves).toEqual([]);
  });
});
