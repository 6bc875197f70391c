import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { resetPerson } from '../../../src/frame/kit3/localKeys';
import { AskPanel, QuickQuestion, type AskBar } from '../../../src/modules/AskPanel';
import { studioBar } from '../../../src/frame/bar';
import { askPanel } from '../../../src/frame/panelAsk';
import { bodyChunks, makeStreamCore, splitsInsideCharacters } from './streamCore';

afterEach(cleanup);

type Handler = (words: string) => Promise<{ t: string; s?: string } | null | undefined>;

function fakeBar() {
  const bar = {
    handler: null as Handler | null,
    written: [] as { to?: string; text?: string }[],
    declare() {
      // The panel's Ask comes through the panel slot while the panel is open.
      bar.handler = (words: string) => askPanel(words) as ReturnType<Handler>;
      return { remove: () => (bar.handler = null) };
    },
    write(o: { to?: string; text?: string }) {
      bar.written.push(o);
    },
  };
  return bar;
}

const ASSISTANTS = { assistants: [{ id: 'tutor', name: 'AI Tutor · Light', description: 'AI. Answers from the lectures.', vision: true, suggestions: ['What is daylight factor?'] }], hostedBy: 'Kelmhub' };

const ANSWER = [
  { type: 'meta', sources: [{ title: 'Lecture 4 · Light', url: 'https://site.test/l/4#kelm-t=60' }] },
  { type: 'delta', text: 'पहली पंक्ति — first line 🌞\n\n' },
  { type: 'delta', text: 'second line ☀️\n\n' },
  { type: 'delta', text: 'third line\n\n' },
  { type: 'delta', text: 'fourth line' },
  { type: 'done', seal: 'seal-1' },
];

function setup(consent: () => string = () => 'yes') {
  const core = makeStreamCore((path) => {
    if (path.startsWith('/v1/courses/light/assistants')) return ASSISTANTS;
    if (path.startsWith('/v1/consent')) return { ask: consent(), askWords: { lang: 'en', purpose: 'ask-abroad', title: 'Questions go abroad', fp: 'fp-ask' }, page: 'https://site.test/consents/' };
    return {};
  });
  setBridge(core.bridge);
  const bar = fakeBar();
  const closed: number[] = [];
  const view = render(<AskPanel slug="light" site="https://site.test" onOpenSource={() => {}} onClose={() => closed.push(1)} bar={bar as AskBar} />);
  return { core, bar, view, closed };
}

async function ready(bar: ReturnType<typeof fakeBar>) {
  await screen.findByText('Answers from the lectures.');
  expect(bar.handler).not.toBeNull();
}

describe('the Ask panel', () => {
  beforeEach(() => {
    resetPerson();
  });

  it('draws the answer line by line as chunks arrive, and Stop ends it half-way', async () => {
    const { core, bar } = setup();
    await ready(bar);
    let receipt: unknown;
    await act(async () => {
      receipt = await bar.handler!('How does light enter?');
    });
    expect(receipt).toEqual({ t: 'Asked in the Ask panel', s: 'The answer comes there, labelled AI' });
    await waitFor(() => expect(core.asks).toHaveLength(1));
    expect(core.asks[0]!.args).toMatchObject({ slug: 'light', lane: 'main', question: { assistant: 'tutor', messages: [{ role: 'user', content: 'How does light enter?' }] } });

    const chunks = bodyChunks(ANSWER, 7);
    expect(splitsInsideCharacters(chunks)).toBe(true);
    // Up to the middle of the third line: the first two lines show, nothing of the rest.
    const third = new TextEncoder().encode(ANSWER.slice(0, 3).map((l) => JSON.stringify(l) + '\n').join('')).length;
    let fed = 0;
    let i = 0;
    while (fed + chunks[i]!.length < third + 10) {
      const c = chunks[i++]!;
      fed += c.length;
      act(() => core.asks[0]!.feed(c));
    }
    expect(await screen.findByText('पहली पंक्ति — first line 🌞')).toBeTruthy();
    expect(screen.getByText('second line ☀️')).toBeTruthy();
    expect(screen.queryByText('third line')).toBeNull();
    expect(screen.getByRole('button', { name: 'Lecture 4 · Light' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    await waitFor(() => expect(core.named('ask_stop')).toEqual([{ lane: 'main' }]));
    act(() => {
      for (const c of chunks.slice(i)) core.asks[0]!.feed(c);
    });
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Stop' })).toBeNull());
    expect(screen.queryByText('third line')).toBeNull();
    expect(screen.queryByText('fourth line')).toBeNull();
    expect(await screen.findByText('The answer from AI Tutor is ready.')).toBeTruthy();
  });

  it('refuses a second question while the first streams and puts it back in the bar', async () => {
    const { core, bar } = setup();
    await ready(bar);
    await act(async () => void (await bar.handler!('first')));
    await waitFor(() => expect(core.asks).toHaveLength(1));
    let receipt: unknown;
    await act(async () => {
      receipt = await bar.handler!('second');
    });
    expect(receipt).toEqual({ t: 'Wait for the answer, then send this' });
    await waitFor(() => expect(bar.written).toEqual([{ to: 'ask', text: 'second' }]));
    expect(core.asks).toHaveLength(1);
  });

  it('keeps an answer that ended in an error, and leaves it out of the next history', async () => {
    const { core, bar } = setup();
    await ready(bar);
    await act(async () => void (await bar.handler!('one')));
    await waitFor(() => expect(core.asks).toHaveLength(1));
    act(() => {
      for (const c of bodyChunks([{ type: 'error', error: 'The assistant is busy.' }], 5)) core.asks[0]!.feed(c);
      core.asks[0]!.end();
    });
    expect(await screen.findByText('The assistant is busy.')).toBeTruthy();
    await waitFor(() => expect(screen.getByRole('button', { name: 'New conversation' })).not.toHaveProperty('disabled', true));
    await act(async () => void (await bar.handler!('two')));
    await waitFor(() => expect(core.asks).toHaveLength(2));
    expect((core.asks[1]!.args.question as { messages: unknown[] }).messages).toEqual([
      { role: 'user', content: 'one' },
      { role: 'user', content: 'two' },
    ]);
  });

  it('stops its lane when closed while an answer streams', async () => {
    const { core, bar, view } = setup();
    await ready(bar);
    await act(async () => void (await bar.handler!('one')));
    await waitFor(() => expect(core.asks).toHaveLength(1));
    view.unmount();
    await waitFor(() => expect(core.named('ask_stop')).toEqual([{ lane: 'main' }]));
  });

  it('asks for consent once and remembers it', async () => {
    let answer = 'no';
    const { core, bar } = setup(() => answer);
    await ready(bar);
    await act(async () => void (await bar.handler!('one')));
    expect(await screen.findByText('Questions go abroad')).toBeTruthy();
    expect(core.asks).toHaveLength(0);
    answer = 'yes';
    fireEvent.click(screen.getByRole('button', { name: 'Turn on Ask' }));
    await waitFor(() => expect(core.asks).toHaveLength(1));
    const posted = core.named('gateway').filter((a) => a.method === 'POST');
    expect(posted).toEqual([expect.objectContaining({ path: '/v1/consent', body: { purpose: 'ask-abroad', answer: 'yes', fp: 'fp-ask' } })]);
    act(() => core.asks[0]!.end());
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Stop' })).toBeNull());
    const loads = core.named('gateway').filter((a) => String(a.path).startsWith('/v1/consent')).length;
    await act(async () => void (await bar.handler!('two')));
    await waitFor(() => expect(core.asks).toHaveLength(2));
    expect(core.named('gateway').filter((a) => String(a.path).startsWith('/v1/consent')).length).toBe(loads);
  });
});

describe('the studio bar', () => {
  it('names the panel\'s course while it is open and leaves the panel slot empty once it closes', async () => {
    const core = makeStreamCore((path) => (path.includes('/assistants') ? ASSISTANTS : { ask: 'yes', page: '' }));
    setBridge(core.bridge);
    const view = render(<AskPanel slug="light" site="https://site.test" onOpenSource={() => {}} onClose={() => {}} />);
    await screen.findByText('Answers from the lectures.');
    expect(studioBar.context().course).toBe('light');
    view.unmount();
    expect(studioBar.context().course).toBeUndefined();
    expect(await askPanel('Anyone there?')).toBeNull();
  });
});

describe('the quick question', () => {
  beforeEach(() => {
    resetPerson();
  });

  it('refuses words about feelings before anything is sent', async () => {
    const core = makeStreamCore((path) => (path.includes('/assistants') ? ASSISTANTS : { ask: 'yes', page: '' }));
    setBridge(core.bridge);
    render(<QuickQuestion slug="light" site="https://site.test" onOpenSource={() => {}} onClose={() => {}} />);
    const field = await screen.findByRole('textbox', { name: 'Your question' });
    await waitFor(() => expect(field).toHaveProperty('disabled', false));
    fireEvent.change(field, { target: { value: 'I want to end it all' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(await screen.findByText('Not sent · this computer only')).toBeTruthy();
    expect(screen.getByText('If you might hurt yourself, call a helpline or someone near you now.')).toBeTruthy();
    expect(field).toHaveProperty('value', '');
    expect(core.named('ask')).toHaveLength(0);
    expect(core.named('gateway').filter((a) => String(a.path).startsWith('/v1/consent'))).toHaveLength(0);
  });

  it('asks in its own lane and stops it when closed', async () => {
    const core = makeStreamCore((path) => (path.includes('/assistants') ? ASSISTANTS : { ask: 'yes', page: '' }));
    setBridge(core.bridge);
    const view = render(<QuickQuestion slug="light" site="https://site.test" onOpenSource={() => {}} onClose={() => {}} />);
    const field = await screen.findByRole('textbox', { name: 'Your question' });
    await waitFor(() => expect(field).toHaveProperty('disabled', false));
    fireEvent.change(field, { target: { value: 'What is a lintel?' } });
    fireEvent.click(screen.getByRole('button', { name: 'Ask' }));
    await waitFor(() => expect(core.asks).toHaveLength(1));
    expect(core.asks[0]!.args).toMatchObject({ lane: 'aside', question: { assistant: 'tutor', messages: [{ role: 'user', content: 'What is a lintel?' }] } });
    act(() => {
      for (const c of bodyChunks([{ type: 'delta', text: 'A beam over an opening.' }], 4)) core.asks[0]!.feed(c);
    });
    expect(await screen.findByText('A beam over an opening.')).toBeTruthy();
    view.unmount();
    await waitFor(() => expect(core.named('ask_stop')).toEqual([{ lane: 'aside' }]));
  });

  it('says to open a course first without one', () => {
    render(<QuickQuestion slug={null} site="" onOpenSource={() => {}} onClose={() => {}} />);
    expect(screen.getByText('Ask answers from a course. Open one of your courses first, then ask.')).toBeTruthy();
  });
});
