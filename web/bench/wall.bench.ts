// @vitest-environment jsdom
// The class wall with 200 pieces: the first draw of the grid once the wall's answer is in, and a redraw after every
// picture has arrived (what scrolling through the wall brings in). Median of several runs. Prints `figure:` lines
// for scripts/bench.sh.
import { it } from 'vitest';
import { act, createElement } from 'react';
import { cleanup, render } from '@testing-library/react';
import { setBridge } from '../src/platform';
import { WallView } from '../src/modules/walk';

const PINS = Number(process.env.WALL_BENCH_PINS ?? 200);
const RUNS = Number(process.env.WALL_BENCH_RUNS ?? 9);
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const figure = (name: string, value: number, unit: string) => console.log(`figure: ${name} ${value.toFixed(2)} ${unit}`);
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
const items = Array.from({ length: PINS }, (_, i) => ({ owner: `s${i}`, id: `20261201-120000-${i.toString(16).padStart(4, '0')}`, title: `Piece ${i}`, byName: `Student ${i}`, at: i, wallAt: i, kind: i % 10 === 9 ? 'note' : 'pin', text: 'A note' }));

it('draws the class wall', async () => {
  setBridge({
    invoke: async (cmd: string, args: Record<string, unknown>) =>
      cmd !== 'gateway' ? null : args.path === '/v1/me' ? { username: 'ben' } : String(args.path).endsWith('/picture') ? { mime: 'image/png', data: 'AAAA' } : { items },
    listen: async () => () => {},
    channel: () => ({ id: 1, onmessage: () => {}, toJSON: () => '' }),
  } as never);
  const first: number[] = [];
  const pictures: number[] = [];
  for (let r = 0; r < RUNS; r += 1) {
    const t0 = performance.now();
    await act(async () => {
      render(createElement(WallView, { course: 'form', courseTitle: 'Form', close: () => {} }));
    });
    await act(async () => {
      while (document.querySelectorAll('[data-wall-item]').length < PINS) await new Promise((res) => setTimeout(res, 0));
    });
    first.push(performance.now() - t0);
    const t1 = performance.now();
    await act(async () => {
      while (document.querySelectorAll('.wall-grid img').length < PINS - PINS / 10) await new Promise((res) => setTimeout(res, 0));
    });
    pictures.push(performance.now() - t1);
    cleanup();
  }
  figure(`wall_first_draw_${PINS}`, median(first), 'ms');
  figure(`wall_all_pictures_${PINS}`, median(pictures), 'ms');
}, 120_000);
