import { describe, expect, it } from 'vitest';
import { canTryFirst, clock, failedWhy, groupLessons, groupTodo, hindiToCheck, needsWork, otherRun, readPrep, runStep, sizeText, summarise, timePerWeek, waitingFor, type PrepLesson, type Run, type RunState } from '../../../src/modules/CoursePrep/prep';

const lesson = (slug: string, extra: Partial<PrepLesson> = {}): PrepLesson => ({ slug, title: slug, section: 'Week 1', text: { passages: 4, ai: false, checked: true }, keyIdeas: 'shown', ...extra });
const run = (state: string, extra: Partial<Run> = {}): Run => ({ id: 7, job: 'materials', state, ...extra });

describe('the preparation record', () => {
  it.each([
    [{ passages: 2, ai: true, aiChecked: true }, false],
    [{ passages: 2, ai: true, checked: true }, true],
    [{ passages: 2, ai: false, checked: true }, false],
    [{ passages: 2, ai: false, checked: false }, true],
    [{ passages: 0 }, false],
  ])('Hindi %j is still to check: %s', (hindi, to) => {
    expect(hindiToCheck(lesson('a', { hindi }))).toBe(to);
  });

  it.each([
    [lesson('ok'), false],
    [lesson('no-text', { text: { passages: 0 } }), true],
    [lesson('ai-text', { text: { passages: 3, ai: true, checked: false } }), true],
    [lesson('draft', { keyIdeas: 'draft' }), true],
    [lesson('proposal', { proposals: ['quiz-en'] }), true],
  ])('%j needs work: %s', (l, work) => {
    expect(needsWork(l)).toBe(work);
  });

  it('groups by section in order of first appearance and names the two largest things to do', () => {
    const ls = [
      lesson('a', { section: 'Week 2', text: { passages: 0 } }),
      lesson('b', { section: 'Week 1' }),
      lesson('c', { section: 'Week 2', keyIdeas: 'draft', proposals: ['key-ideas-en', 'quiz-en'] }),
      lesson('d', { section: 'Week 2', keyIdeas: 'draft' }),
    ];
    const groups = groupLessons(ls);
    expect(groups.map((g) => g.section)).toEqual(['Week 2', 'Week 1']);
    expect(groupTodo(groups[0]!)).toEqual([
      { key: 'prep.h.ideas', n: 2 },
      { key: 'prep.h.proposals', n: 2 },
    ]);
    expect(groupTodo(groups[1]!)).toEqual([]);
  });

  it('keeps the fixed order on ties', () => {
    const g = { section: 'x', lessons: [lesson('a', { text: { passages: 0 } }), lesson('b', { keyIdeas: 'draft' }), lesson('c', { hindi: { passages: 1, ai: false, checked: false } })] };
    expect(groupTodo(g).map((x) => x.key)).toEqual(['prep.h.noText', 'prep.h.hindi']);
  });

  it('counts lessons waiting for a material, with key ideas from its own job', () => {
    const rec = readPrep({ lessons: [], jobs: { materials: { quiz: { en: 5 } }, 'key-ideas': { lessons: 9 } } });
    expect(waitingFor(rec, 'quiz', 'en')).toBe(5);
    expect(waitingFor(rec, 'quiz', 'hi')).toBe(0);
    expect(waitingFor(rec, 'key-ideas', 'en')).toBe(9);
    expect(waitingFor(rec, 'key-ideas', 'hi')).toBe(0);
  });

  it.each([
    [3, false],
    [4, true],
  ])('with %i lessons waiting, trying 3 first is offered: %s', (n, offered) => {
    expect(canTryFirst(n)).toBe(offered);
  });

  it('sums what other screens show', () => {
    const rec = readPrep({ lessons: [lesson('a', { text: { passages: 0 } }), lesson('b', { keyIdeas: 'draft', proposals: ['a-en', 'b-en'] }), lesson('c', { text: { passages: 1, ai: true } })] });
    expect(summarise(rec)).toEqual({ lessons: 3, noText: 1, drafts: 2, hindi: 0, proposals: 2 });
  });

  it('gives 2 h a week to 28 hours over 14 weeks, and a week of 10,000 words 1.1 h', () => {
    const lessons = Array.from({ length: 14 }, (_, i) => lesson(`l${i}`, { section: `Week ${i + 1}`, words: i === 0 ? 10000 : 100 }));
    const time = timePerWeek(readPrep({ lessons, shape: { hours: 28, kind: 'sem' } }))!;
    expect(time.perWeek).toBe(2);
    expect(time.weeks[0]).toEqual({ title: 'Week 1', reading: 1.1, state: 'most' });
    expect(time.heavy).toBe(1);
    expect(time.sessions).toBe(false);
    expect(timePerWeek(readPrep({ lessons, shape: { hours: 28, kind: 'ws' } }))!.sessions).toBe(true);
    expect(timePerWeek(readPrep({ lessons: [lesson('a', { section: 'Orientation' })], shape: { hours: 10 } }))!.weeks).toEqual([]);
    expect(timePerWeek(readPrep({ lessons }))).toBeNull();
  });

  it('tells another screen’s running job apart from its own', () => {
    expect(otherRun(run('running', { job: 'review' }))).toBe(true);
    expect(otherRun(run('running', { job: 'key-ideas' }))).toBe(false);
    expect(otherRun(run('running', { job: 'ask' }))).toBe(false);
    expect(otherRun(run('done', { job: 'review' }))).toBe(false);
  });

  it('names at most three failures', () => {
    const failed = ['a', 'b', 'c', 'd'].map((t) => ({ title: t, why: 'no text' }));
    expect(failedWhy(run('done', { failed }))).toBe('a: no text; b: no text; c: no text');
  });

  it.each([
    [3725, '62:05'],
    [59, '0:59'],
    [0, '0:00'],
  ])('%i seconds read %s', (s, text) => {
    expect(clock(s)).toBe(text);
  });

  it.each([
    [1, { key: 'prep.kb', n: '1' }],
    [1024 * 1024 - 1, { key: 'prep.kb', n: '1024' }],
    [1024 * 1024 * 3.25, { key: 'prep.mb', n: '3.3' }],
  ])('a file of %i bytes shows as %j', (bytes, shown) => {
    expect(sizeText(bytes)).toEqual(shown);
  });
});

describe('the run machine', () => {
  const idle: RunState = { at: 'idle' };
  const plan = { lessons: 3, cap: 40 };

  it('goes from a plan through a run polled to its end and back', () => {
    let s = runStep(idle, { type: 'plan', plan, start: { job: 'materials' } });
    expect(s.at).toBe('planned');
    s = runStep(s, { type: 'run', run: run('running', { total: 3 }) });
    expect(s).toEqual({ at: 'running', run: run('running', { total: 3 }) });
    s = runStep(s, { type: 'run', run: run('running', { total: 3, done: [1] }) });
    expect(s.at).toBe('running');
    s = runStep(s, { type: 'run', run: run('done', { total: 3, done: [1, 2, 3] }) });
    expect(s.at).toBe('ended');
    expect(runStep(s, { type: 'dismiss' })).toEqual(idle);
  });

  it.each(['stopped', 'capped', 'failed'])('shows a %s end as ended', (state) => {
    expect(runStep({ at: 'running', run: run('running') }, { type: 'run', run: run(state) }).at).toBe('ended');
  });

  it('drops a plan on cancel or a failed start, and ignores a new plan while running', () => {
    const planned = runStep(idle, { type: 'plan', plan, start: {} });
    expect(runStep(planned, { type: 'cancel' })).toEqual(idle);
    expect(runStep(planned, { type: 'failed' })).toEqual(idle);
    const running: RunState = { at: 'running', run: run('running') };
    expect(runStep(running, { type: 'plan', plan, start: {} })).toBe(running);
  });

  it('does not show the result of an old run that was never followed here', () => {
    expect(runStep(idle, { type: 'run', run: run('done') })).toEqual(idle);
    expect(runStep(idle, { type: 'run', run: null })).toEqual(idle);
    expect(runStep({ at: 'running', run: run('running') }, { type: 'run', run: null })).toEqual(idle);
  });
});
