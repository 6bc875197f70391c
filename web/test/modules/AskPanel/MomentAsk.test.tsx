import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { resetPerson } from '../../../src/frame/kit3/localKeys';
import { readMoment } from '../../../src/frame/moments';
import { MomentAsk } from '../../../src/modules/AskPanel';
import { bodyChunks, makeStreamCore } from './streamCore';

afterEach(cleanup);
beforeEach(() => {
  resetPerson();
});

const moment = readMoment({ id: 'm1-abcd', at: 1, origin: 'lesson', course: 'light', place: { title: 'Lecture 4', url: 'https://site.test/l/4', t: 65 }, words: 'too dark' })!;

function setup() {
  const core = makeStreamCore((path) => (path.includes('/assistants') ? { assistants: [{ id: 'tutor', name: 'Tutor', vision: true }] } : { ask: 'yes', page: '' }));
  setBridge(core.bridge);
  render(<MomentAsk moment={moment} picture="data:image/jpeg;base64,QUJD" site="https://site.test" onOpenSource={() => {}} />);
  return core;
}

describe('asking about a moment', () => {
  it('opens the steps one after another: a hint, an explanation, then one’s own question', async () => {
    const core = setup();
    const hint = await screen.findByRole('button', { name: 'A hint' });
    await waitFor(() => expect(hint).toHaveProperty('disabled', false));
    expect(screen.getByRole('button', { name: 'Explain it' })).toHaveProperty('disabled', true);
    expect(screen.queryByRole('textbox', { name: 'My own question' })).toBeNull();
    fireEvent.click(hint);
    await waitFor(() => expect(core.asks).toHaveLength(1));
    const q = core.asks[0]!.args.question as { image?: string; lesson?: unknown; messages: { content: string }[] };
    expect(q.image).toBe('QUJD');
    expect(q.lesson).toEqual({ title: 'Lecture 4', url: 'https://site.test/l/4#kelm-t=65' });
    expect(q.messages[0]!.content).toContain('Give me one hint only');
    act(() => {
      for (const c of bodyChunks([{ type: 'delta', text: 'Where does the light come from?' }], 3)) core.asks[0]!.feed(c);
      core.asks[0]!.end();
    });
    expect(await screen.findByText('Where does the light come from?')).toBeTruthy();
    await waitFor(() => expect(screen.getByRole('button', { name: 'Explain it' })).toHaveProperty('disabled', false));
    fireEvent.click(screen.getByRole('button', { name: 'Explain it' }));
    await waitFor(() => expect(core.asks).toHaveLength(2));
    act(() => core.asks[1]!.end());
    const own = await screen.findByRole('textbox', { name: 'My own question' });
    fireEvent.change(own, { target: { value: 'I feel so low about this' } });
    fireEvent.click(screen.getByRole('button', { name: 'Ask' }));
    expect(await screen.findByText('Not sent · this computer only')).toBeTruthy();
    expect(core.asks).toHaveLength(2);
  });
});
