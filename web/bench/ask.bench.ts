// @vitest-environment jsdom
// The Ask panel under a streamed answer: how soon the first line is drawn after asking when the assistant answers at
// once, and what drawing each further line costs while 2,000 lines stream in. React schedules as in a page (not
// under act); a line counts as drawn when it is in the document. Prints `figure:` lines for scripts/bench.sh.
import { it } from 'vitest';
import { createElement } from 'react';
import { cleanup, render, screen } from '@testing-library/react';
import { setBridge, type Bridge } from '../src/platform';
import { resetPerson } from '../src/frame/kit3/localKeys';
import { AskPanel, type AskBar } from '../src/modules/AskPanel';
import { bodyChunks, makeStreamCore } from '../test/modules/AskPanel/streamCore';

const LINES = Number(process.env.ASK_BENCH_LINES ?? 2000);
const ASKS = Number(process.env.ASK_BENCH_ASKS ?? 30);

const figure = (name: string, value: number, unit: string) => console.log(`figure: ${name} ${value.toFixed(2)} ${unit}`);
const quantile = (xs: number[], q: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))]!;

/** Resolves when `found` holds for the document, checked on every change of it. */
function drawn(found: () => boolean): Promise<void> {
  if (found()) return Promise.resolve();
  return new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      if (!found()) return;
      watch.disconnect();
      resolve();
    });
    watch.observe(document.body, { childList: true, subtree: true, characterData: true });
  });
}

const answers = () => document.querySelectorAll('.ask-a');
const lastAnswer = () => [...answers()].at(-1)?.textContent ?? '';

it('streams into the Ask panel', async () => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
  resetPerson();
  const core = makeStreamCore((path) => {
    if (path.startsWith('/v1/courses/light/assistants')) return { assistants: [{ id: 'tutor', name: 'AI Tutor · Light', description: 'Answers from the lectures.', vision: false, suggestions: [] }] };
    if (path.startsWith('/v1/consent')) return { ask: 'yes' };
    return {};
  });
  // The double answers at once: the first line is fed the moment `ask` is called.
  let answerAtOnce = false;
  const bridge: Bridge = {
    ...core.bridge,
    invoke: (cmd, args) => {
      const reply = core.bridge.invoke(cmd, args);
      if (cmd === 'ask' && answerAtOnce) for (const c of bodyChunks([{ type: 'delta', text: 'first line\n\n' }], 4096)) core.asks.at(-1)!.feed(c);
      return reply;
    },
  };
  setBridge(bridge);
  let handler: ((words: string) => Promise<unknown>) | null = null;
  const bar: AskBar = {
    declare: (ctx) => {
      handler = ctx.ask ?? null;
      return { remove: () => (handler = null) };
    },
    write: () => {},
  };
  render(createElement(AskPanel, { slug: 'light', site: 'https://site.test', onOpenSource: () => {}, onClose: () => {}, bar }));
  await screen.findByText('Answers from the lectures.', {}, { timeout: 10_000 });
  await drawn(() => handler !== null);

  // First line: ask, and time until the answer's first line is in the document.
  answerAtOnce = true;
  const first: number[] = [];
  for (let i = 0; i < ASKS; i++) {
    const t0 = performance.now();
    void handler!(`question ${i}`);
    await drawn(() => answers().length === i + 1 && lastAnswer().includes('first line'));
    first.push(performance.now() - t0);
    core.asks.at(-1)!.feed(new TextEncoder().encode(JSON.stringify({ type: 'done', seal: `s${i}` }) + '\n'));
    core.asks.at(-1)!.end();
    await drawn(() => !document.querySelector('.ask-a[aria-busy=true]'));
  }
  figure('first_line_median', quantile(first, 0.5), 'ms');
  figure('first_line_p95', quantile(first, 0.95), 'ms');

  // 2,000 lines, one chunk at a time: the time from a chunk's arrival until its line is drawn.
  answerAtOnce = false;
  void handler!('a long answer');
  await drawn(() => core.asks.length === ASKS + 1);
  const ask = core.asks.at(-1)!;
  const frames: number[] = [];
  const t0 = performance.now();
  for (let i = 0; i < LINES; i++) {
    const t = performance.now();
    ask.feed(new TextEncoder().encode(JSON.stringify({ type: 'delta', text: `line ${i} of the answer\n` }) + '\n'));
    await drawn(() => lastAnswer().includes(`line ${i} of the answer`));
    frames.push(performance.now() - t);
  }
  const total = performance.now() - t0;
  ask.end();
  figure('line_median_2000', quantile(frames, 0.5), 'ms');
  figure('line_p95_2000', quantile(frames, 0.95), 'ms');
  figure('line_max_2000', Math.max(...frames), 'ms');
  figure('line_last100_median', quantile(frames.slice(-100), 0.5), 'ms');
  figure('stream_2000_total', total, 'ms');
  cleanup();
});
