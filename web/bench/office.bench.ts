// The board model on a large term: 600 sessions, 80 teachers, 40 rooms. Prints `figure:` lines for scripts/bench.sh.
import { it } from 'vitest';
import { applyOps, boardData, evaluate, findClashes, placedUnits } from '../src/modules/Office/model/board';
import type { Offering, Op, Sheet } from '../src/modules/Office/model/model';
import { sheetOf } from '../test/modules/Office/model/fixture';

const WEEKS = 15; // the shared fixture's term length
const GROUPS = Array.from({ length: 24 }, (_, i) => `Batch ${i + 1}`);
const SLOTS = ['studio', 'Mon 09:30-12:30', 'Tue 14:00-17:00', 'Wed 09:00-10:30', 'Thu 14:00-17:00', 'Fri 09:30-12:30'];

// A fixed pseudo-random sequence, so every run measures the same term.
let seed = 7;
const rand = (n: number) => ((seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648), seed % n);

function term(): Sheet {
  const offerings: Offering[] = Array.from({ length: 600 }, (_, i) => {
    const w = 1 + rand(WEEKS - 3);
    return {
      id: `o${i + 1}`,
      code: `DE ${100 + i}`,
      title: `Course ${i + 1}`,
      type: i % 7 === 0 ? 'Elective' : 'Course',
      block: 'studio_calendar',
      groups: [GROUPS[rand(GROUPS.length)]!],
      fac: [`Teacher ${1 + rand(80)}`, ...(i % 5 === 0 ? [`Teacher ${1 + rand(80)}`] : [])],
      venues: [`Room ${1 + rand(40)}`],
      w,
      we: w + rand(3),
      slot: SLOTS[rand(SLOTS.length)]!,
      hours: 30,
      hpw: 10,
      credit: { C: 2 },
    };
  });
  return sheetOf(offerings, {
    groups: GROUPS.map((id) => ({ id, short: id, prog: '', col: null })),
    people: Array.from({ length: 80 }, (_, i) => ({ name: `Teacher ${i + 1}`, unclear: false, spellings: [] })),
    ctx: { away: [{ name: 'Teacher 3', weeks: [4, 5] }], pool: 30, midsemAllow: [] },
  });
}

const figure = (name: string, value: number, unit: string) => console.log(`figure: ${name} ${value.toFixed(2)} ${unit}`);

function timed(fn: () => void, minMs = 1000): { runs: number; ms: number } {
  fn();
  const t0 = performance.now();
  let runs = 0;
  while (performance.now() - t0 < minMs) {
    fn();
    runs++;
  }
  return { runs, ms: (performance.now() - t0) / runs };
}

it('the board model on 600 sessions', () => {
  const sheet = term();
  const data = boardData(sheet);
  const ops: Op[] = Array.from({ length: 50 }, (_, i) => ({ t: 'move', off: `o${1 + rand(600)}`, w: 1 + (i % 12), we: 2 + (i % 12) }));
  const apply = timed(() => applyOps(sheet.offerings, ops));
  figure('applyOps (50 changes, 600 offerings)', apply.ms, 'ms');
  figure('applyOps changes per second', (50 * 1000) / apply.ms, 'ops/s');
  const units = placedUnits(applyOps(sheet.offerings, ops));
  const pass = timed(() => findClashes(units, data.baseGroupPairs));
  figure(`pair clash pass (${units.length} units)`, pass.ms, 'ms');
  const full = timed(() => evaluate(data, ops));
  figure('full evaluate (apply, units, pair and context clashes)', full.ms, 'ms');
  figure('clashes found', evaluate(data, ops).clashes.length, 'clashes');
});
