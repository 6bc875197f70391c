// @vitest-environment jsdom
// The decision trail with 300 decisions: the first draw of the list, and the comparison page drawn for a decision of
// 8 options and 10 criteria. Median of several runs. Prints `figure:` lines for scripts/bench.sh.
import { it } from 'vitest';
import { createElement } from 'react';
import { act } from 'react';
import { cleanup, render } from '@testing-library/react';
import { TrailCompare, TrailDecisions } from '../src/modules/Companion/TrailView';
import { readTrailPage, type TrailDecision } from '../src/modules/Companion/trail';

const DECISIONS = Number(process.env.TRAIL_BENCH_DECISIONS ?? 300);
const RUNS = Number(process.env.TRAIL_BENCH_RUNS ?? 15);
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const figure = (name: string, value: number, unit: string) => console.log(`figure: ${name} ${value.toFixed(2)} ${unit}`);
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

function stored(n: number): unknown {
  const day = 86_400_000;
  const decisions = Array.from({ length: n }, (_, i) => ({
    id: `d${i.toString(36)}abcd`, at: Date.UTC(2026, 0, 5) + i * day / 3, topic: ['material', 'form', 'use'][i % 3], q: `Question ${i}: steel tube or teak for the lean bar?`,
    opts: Array.from({ length: 8 }, (_, k) => ({ t: `Option ${k} of ${i}`, ...(k === 7 ? { ai: true } : {}) })), choice: i % 8, why: 'Because the workshop has it.'.repeat(3),
    sure: (i % 3) + 1, pct: 75, crit: Array.from({ length: 10 }, (_, k) => `criterion ${k}`),
    mx: Array.from({ length: 10 }, (_, k) => ({ name: `criterion ${k}`, w: (k % 3) + 1, s: Array.from({ length: 8 }, (_, o) => (o + k) % 4), u: Array.from({ length: 8 }, (_, o) => o % 2 === 0) })),
    out: i % 4 ? { o: ['as', 'partly', 'other'][i % 3], at: Date.UTC(2026, 2, 1), line: 'It held.' } : null, links: [], prompt: null, aiq: null, qovi: null,
  }));
  return { v: 1, key: 'arch-1--2', course: 'arch-1', brief: 2, title: 'Bench', decisions, share: { trail: false, sure: false } };
}

it('draws the decision trail', () => {
  const json = JSON.stringify(stored(DECISIONS));
  const list: number[] = [];
  const compare: number[] = [];
  let last: TrailDecision | undefined;
  for (let r = 0; r < RUNS; r += 1) {
    const t0 = performance.now();
    // The page is read from its stored text, as the trail does on opening (the store keeps the first 60).
    const page = readTrailPage(JSON.parse(json))!;
    const many = Array.from({ length: DECISIONS }, (_, i) => ({ ...page.decisions[i % page.decisions.length]!, id: `d${i}` }));
    act(() => {
      render(createElement(TrailDecisions, { decisions: many, onOpen: () => undefined }));
    });
    list.push(performance.now() - t0);
    if (document.querySelectorAll('.trail-card').length !== DECISIONS) throw new Error('not every decision was drawn');
    cleanup();
    last = many[DECISIONS - 1];
    const t1 = performance.now();
    act(() => {
      render(createElement(TrailCompare, { decision: last!, onKeep: () => undefined }));
    });
    compare.push(performance.now() - t1);
    if (document.querySelectorAll('.trail-result li').length !== 8) throw new Error('the ranges were not drawn');
    cleanup();
  }
  figure(`trail_first_draw_${DECISIONS}`, median(list), 'ms');
  figure('trail_compare_drawn_8x10', median(compare), 'ms');
});
