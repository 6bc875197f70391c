import { beforeEach, describe, expect, it } from 'vitest';
import { $ } from '../../../../src/modules/Office/model/client';
import { courseCalls } from '../../../../src/modules/Office/more/calls';
import { actingCalls } from '../../../../src/modules/Office/more/actingCalls';
import { CHECK_KINDS } from '../../../../src/modules/Office/board/checks';
import { lookAs } from '../../../../src/modules/Office/sample/sample';
import { freshSample } from './fixture';

beforeEach(freshSample);

const T = 'autumn-2026';
const outcome = async (p: Promise<unknown>): Promise<string> => {
  try {
    await p;
    return 'ok';
  } catch (e) {
    return String(e);
  }
};

// Every reading the Office screens make, with the role that makes it: none may be an unknown route.
const READS: [string, string, () => Promise<unknown>][] = [
  ['faculty', 'my courses', () => $.mineCourses(T)],
  ['faculty', 'my days', () => $.myDays(T)],
  ['office', 'asks', () => $.asks(T)],
  ['office', 'visiting month', () => $.visitMonth('2026-08', T)],
  ['office', 'visiting sheet', () => $.visitSheet('2026-08', T)],
  ['office', 'steps', () => $.steps(T)],
  ['head', 'past Springs', () => $.pastSprings()],
  ['office', 'new courses', () => courseCalls.newCourses()],
  ['coord', 'exams', () => courseCalls.exams('A', T)],
  ['office', 'course lists', () => $.plan(T)],
  ['office', 'running', () => $.running(T)],
  ['head', 'checks', () => $.checks('A', T)],
  ['lead', 'checks', () => $.checks('A', T)],
  ['student', 'their batch week', () => $.weekRaw('BDes 1st Sem', '2026-08-20', T)],
  ['coord', 'ripple', () => $.changesOf('A', { id: 'x', t: 'teach', off: 'o8', fac: ['Teacher Two'], w: 9, we: 9 } as never, T)],
];

// What a real server refuses each role.
const REFUSALS: [string, string, () => Promise<unknown>, string][] = [
  ['faculty', 'pack', () => $.packRaw(), 'No Office for this role. (403)'],
  ['faculty', 'people', () => $.peopleRaw(), 'No Office for this role. (403)'],
  ['faculty', 'questions', () => $.questionsRaw(), 'No Office for this role. (403)'],
  ['faculty', 'roles', () => $.roles(), 'No Office for this role. (403)'],
  ['faculty', 'catalogue', () => $.catalogueRaw(), 'No Office for this role. (403)'],
  ['faculty', 'audit', () => $.audit(), 'The audit list is for the Head, the office and the platform lead. (403)'],
  ['viewer', 'audit', () => $.audit(), 'The audit list is for the Head, the office and the platform lead. (403)'],
  ['coord', 'audit', () => $.audit(), 'The audit list is for the Head, the office and the platform lead. (403)'],
  ['office', 'removals', () => $.removals(), 'Only the Head approves requests. The office can turn one into a proposal. (403)'],
  ['none', 'requests', () => $.requests(), "You have no part in this department's Office. (403)"],
  ['none', 'people', () => $.peopleRaw(), "You have no part in this department's Office. (403)"],
  ['viewer', 'draft board', () => $.boardRaw('A', T), 'This role sees only what is published. (403)'],
  ['student', 'my courses', () => $.mineCourses(T), 'This is for the people who teach or run the timetable. (403)'],
  ['faculty', 'steps', () => $.steps(T), 'No Office for this role. (403)'],
  ['coord', 'confirmations', () => $.sendConfirmations('BDes 1st Sem', '2026-08-30', T), 'Only the office asks teachers to confirm their weeks. (403)'],
  ['head', 'exams set', () => courseCalls.setExam({ off: 'o1', kind: 'none', draft: 'A' }, T), 'ok'],
  ['office', 'exams set', () => courseCalls.setExam({ off: 'o1', kind: 'none', draft: 'A' }, T), 'The timetable coordinator sets the exams. (403)'],
  ['head', 'pack', () => $.packRaw(), 'ok'],
  ['head', 'audit', () => $.audit(), 'ok'],
];

describe('the sample answers the Office screens', () => {
  it.each(READS)('%s reads %s', async (role, _what, call) => {
    lookAs(role);
    expect(await outcome(call())).toBe('ok');
  });

  it.each(REFUSALS)('%s reading %s', async (role, _what, call, said) => {
    lookAs(role);
    const got = await outcome(call());
    if (said === 'ok') expect(got).toBe('ok');
    else expect(got).toContain(said);
  });

  it('the check list holds every kind, as blocker, warning or done, and a sheet import ungates it', async () => {
    lookAs('head');
    const { boardData, evaluate, acceptKey } = await import('../../../../src/modules/Office/model/board');
    const { normBoard } = await import('../../../../src/modules/Office/model/model');
    const board = normBoard(await $.boardRaw('A', T));
    const m = evaluate(boardData(board.sheet), [...board.published.ops, ...(board.draft?.ops ?? [])]);
    const first = (await $.checks('A', T)) as { blockers: { k: string }[] };
    expect(first.blockers.map((x) => x.k).sort()).toEqual(['clash', 'tenure']);
    await $.acceptClash(acceptKey(m.hard[0]!), 'share', 'A', T);
    const c = (await $.checks('A', T)) as { gated: boolean; blockers: { k: string }[]; warnings: { k: string }[]; done: { k: string }[] };
    expect(c.gated).toBe(true);
    const seen = new Set([...c.blockers, ...c.warnings, ...c.done].map((x) => x.k));
    expect([...CHECK_KINDS].filter((k) => !seen.has(k))).toEqual([]);
    expect(c.blockers.map((x) => x.k)).toEqual(['tenure']);
    lookAs('office');
    await actingCalls.renew(2, '2027-05-31');
    await $.importTermData({ sheet: {} });
    lookAs('head');
    const after = (await $.checks('A', T)) as typeof c;
    expect(after.gated).toBe(false);
    expect(after.blockers).toEqual([]);
    expect(after.done.map((x) => x.k)).toContain('tenure');
  });

  it("a teacher confirms a course, asks about another, and the office answers the ask; each undo puts it back", async () => {
    lookAs('coord');
    const mine = (await $.mineCourses(T)) as { courses: { id: string; state: string }[] };
    expect(mine.courses.map((c) => [c.id, c.state])).toEqual([['o3', 'confirmed']]);
    lookAs('faculty');
    const before = (await $.mineCourses(T)) as { courses: { id: string; state: string; ask: unknown }[] };
    expect(before.courses.find((c) => c.id === 'o4')?.state).toBe('asked');
    lookAs('office');
    const asks = (await $.asks(T)) as { asks: { id: string; state: string }[] };
    const open = asks.asks.find((a) => a.state === 'asked')!;
    const a = (await $.answerAsk(open.id, 'Yes, week 4 it is.')) as unknown as { undo: string };
    lookAs('faculty');
    expect(((await $.mineCourses(T)) as typeof before).courses.find((c) => c.id === 'o4')?.state).toBe('answered');
    await $.undo(a.undo);
    expect(((await $.mineCourses(T)) as typeof before).courses.find((c) => c.id === 'o4')?.state).toBe('asked');
  });

  it("a student's week lists their batch's published blocks in words", async () => {
    const { blockLine } = await import('../../../../src/modules/Office/more/MyWeek');
    lookAs('student');
    const w = (await $.weekRaw('BDes 1st Sem', '2026-08-20', T)) as { week: number; blocks: Record<string, unknown>[] };
    expect(w.week).toBe(3);
    expect(w.blocks.map(blockLine)).toEqual([
      'DE 601 Form and Space · weeks 1–3 · Studio 1 · Teacher One',
      'DE 620 Design History · Wed 14:00-15:30 · Lecture Hall · Teacher Four',
    ]);
  });

  it('a course list takes an added course, and the Head agrees it for a silent coordinator only after the deadline and a reminder', async () => {
    lookAs('office');
    const added = (await $.planAdd(T, { batch: 'BDes 1st Sem', source: 'catalogue', kind: 'core', code: 'DE 630' })) as { row: { title: string } };
    expect(added.row.title).toBe('Spring Studio');
    expect(await outcome($.agreeFor(T, 'BDes 1st Sem', 'l1'))).toContain('Only after the deadline and a reminder. (403)');
    await $.planDeadline(T, '2026-08-19');
    await $.remindList(T, 'BDes 1st Sem');
    expect(await outcome($.agreeFor(T, 'BDes 1st Sem', 'l1'))).toBe('ok');
    const plan = (await $.plan(T)) as { batches: { id: string; state: string; rows: { title: string }[] }[] };
    const b1 = plan.batches.find((b) => b.id === 'BDes 1st Sem')!;
    expect(b1.state).toBe('agreed');
    expect(b1.rows.map((r) => r.title)).toContain('Spring Studio');
  });
});
