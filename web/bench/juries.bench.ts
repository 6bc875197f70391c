// @vitest-environment jsdom
// The jury plan tab with 9 panels and 120 students: its first draw, and one check pass over the plan (the running
// order of every panel and the check list). Median of several runs. Prints `figure:` lines for scripts/bench.sh.
import { it } from 'vitest';
import { createElement } from 'react';
import { act } from 'react';
import { cleanup, render } from '@testing-library/react';
import { PlanTab } from '../src/modules/Office/juries/PlanTab';
import type { JuryCtx } from '../src/modules/Office/juries/JuryView';
import { planChecks, planOf, runningOrder, splitPanels } from '../src/modules/Office/juries/plan';
import type { Json } from '../src/modules/Office/model';

const PANELS = Number(process.env.JURY_BENCH_PANELS ?? 9);
const STUDENTS = Number(process.env.JURY_BENCH_STUDENTS ?? 120);
const RUNS = Number(process.env.JURY_BENCH_RUNS ?? 15);
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const figure = (name: string, value: number, unit: string) => console.log(`figure: ${name} ${value.toFixed(2)} ${unit}`);
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

const PEOPLE = Array.from({ length: 24 }, (_, i) => `Teacher ${i + 1}`);
const DAYS = ['2026-11-16', '2026-11-17'];

// A jury as the server answers it: students split evenly, two jurors and a room a panel, two days of 45 minutes.
function answer(): Json {
  const students = Array.from({ length: STUDENTS }, (_, i) => ({ id: `s${i + 1}`, name: `Student ${i + 1}`, guide: PEOPLE[i % 24], co: i % 10 === 0 ? PEOPLE[(i + 1) % 24] : undefined }));
  const jurors = Array.from({ length: PANELS }, (_, p) => [PEOPLE[(2 * p + 5) % 24]!, PEOPLE[(2 * p + 6) % 24]!]);
  const at = splitPanels(students, jurors);
  const panels = jurors.map((js, p) => {
    const mine = students.filter((s) => at.get(s.id) === p + 1);
    return {
      n: p + 1,
      room: `Room ${p + 1}`,
      roomKey: `r${p + 1}`,
      chair: js[0],
      jurors: js.map((name) => ({ name, linked: true })),
      guests: p % 3 === 0 ? [{ id: `g${p}`, name: `Guest ${p}`, org: 'Studio', how: 'call', mask: 'g•••@example.org', state: 'invited', accepted: false }] : [],
      students: mine.map((s) => ({ ...s, handin: null })),
      order: runningOrder(mine, DAYS, 45),
    };
  });
  const a: Json = {
    jury: { id: 7, stage: 'P1', course: { slug: 'de-701', title: 'DE 701' }, state: 'planning', flow: 'planning', days: DAYS, slot: 45, due: '2026-11-10 17:00', from: '09:30', to: '17:30' },
    students: STUDENTS,
    panels,
    people: PEOPLE.map((name) => ({ name })),
    rooms: Array.from({ length: 12 }, (_, i) => ({ key: `r${i + 1}`, name: `Room ${i + 1}` })),
  };
  return { ...a, ...planChecks(planOf(a)), send: { jurors: PANELS * 2, students: STUDENTS, rooms: panels.map((p) => p.room), days: 2 } };
}

it('draws the jury plan tab and checks the plan', () => {
  const a = answer();
  const draws: number[] = [];
  const passes: number[] = [];
  for (let r = 0; r < RUNS; r += 1) {
    const ctx: JuryCtx = { a, j: a.jury as Json, may: { edit: true, plan: true, send: true }, busy: false, change: async () => true, reread: async () => undefined, openDay: () => undefined };
    const t0 = performance.now();
    act(() => {
      render(createElement(PlanTab, { c: ctx }));
    });
    draws.push(performance.now() - t0);
    if (document.querySelectorAll('[data-panel]').length !== PANELS || document.querySelectorAll('[data-student]').length !== STUDENTS) throw new Error('not every panel was drawn');
    cleanup();
    const t1 = performance.now();
    const { checks } = planChecks(planOf(a));
    passes.push(performance.now() - t1);
    if (checks.length === 0) throw new Error('no checks');
  }
  figure(`jury_plan_first_draw_${PANELS}x${STUDENTS}`, median(draws), 'ms');
  figure(`jury_check_pass_${PANELS}x${STUDENTS}`, median(passes), 'ms');
});
