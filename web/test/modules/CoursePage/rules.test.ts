import { describe, expect, it } from 'vitest';
import { addChoice, markCorrect, newQuestion, quizBody, quizProblems, questionProblems, removeChoice, type Question } from '../../../src/modules/CoursePage/quiz';
import { boxView, canJoin, isCodeForm, readClassCode, serverAction, typedCode } from '../../../src/modules/CoursePage/classCode';
import { audioSummaryOf, canMerge, leftFlags, mergeBody, minutesSeconds, weekState, type ScriptLine } from '../../../src/modules/CoursePage/audio';
import { canSavePage, groupChanges, publishState } from '../../../src/modules/CoursePage/changes';
import { orderedChecks, papersOf, papersSummaryOf } from '../../../src/modules/CoursePage/papers';

const q = (choices: [string, boolean][], title = 'Which line is heavier?'): Question => ({ title, clarifications: '', choices: choices.map(([text, correct]) => ({ text, correct })) });

describe('quiz rules', () => {
  it.each([
    ['a good question', q([['A', true], ['B', false]]), []],
    ['no title', q([['A', true], ['B', false]], '  '), ['csx.q.noTitle']],
    ['one choice', q([['A', true]]), ['csx.q.fewChoices']],
    ['an empty choice', q([['A', true], [' ', false]]), ['csx.q.emptyChoice']],
    ['two correct choices', q([['A', true], ['B', true]]), ['csx.q.oneCorrect']],
    ['no correct choice', q([['A', false], ['B', false]]), ['csx.q.oneCorrect']],
  ])('%s', (_, question, problems) => {
    expect(questionProblems(question)).toEqual(problems);
  });

  it('a quiz with a question of two correct choices cannot be saved; more than 50 questions neither; an empty one can', () => {
    expect(quizProblems([q([['A', true], ['B', true]])])).toEqual(['csx.q.fixFirst']);
    expect(quizProblems(Array.from({ length: 51 }, () => q([['A', true], ['B', false]])))).toEqual(['csx.q.tooMany']);
    expect(quizProblems([])).toEqual([]);
  });

  it('marking one choice unmarks the others; removing the correct one marks the first; never fewer than two', () => {
    const three = q([['A', true], ['B', false], ['C', false]]);
    expect(markCorrect(three, 2).choices.map((c) => c.correct)).toEqual([false, false, true]);
    expect(removeChoice(markCorrect(three, 1), 1).choices.map((c) => [c.text, c.correct])).toEqual([['A', true], ['C', false]]);
    expect(removeChoice(q([['A', true], ['B', false]]), 0).choices).toHaveLength(2);
    expect(newQuestion().choices).toEqual([{ text: '', correct: true }, { text: '', correct: false }]);
    let many = newQuestion();
    for (let i = 0; i < 10; i++) many = addChoice(many);
    expect(many.choices).toHaveLength(8);
  });

  it('sends every question trimmed, keeping the ids of existing ones', () => {
    expect(quizBody([{ ...q([[' A ', true], ['B', false]], ' Why? '), id: '7' }, q([['C', true], ['D', false]])])).toEqual({
      questions: [
        { id: '7', title: 'Why?', clarifications: '', choices: [{ text: 'A', correct: true }, { text: 'B', correct: false }] },
        { title: 'Which line is heavier?', clarifications: '', choices: [{ text: 'C', correct: true }, { text: 'D', correct: false }] },
      ],
    });
  });
});

describe('class codes', () => {
  it.each([
    // record                                   shown       note                  buttons
    [{ code: 'ZEV-7A3D', active: true, joined: 3 }, 'ZEV-7A3D', 'code.joinedCount', ['copy', 'new', 'off']],
    [{ code: 'ZEV-7A3D', active: false, joined: 3 }, null, 'code.isOff', ['make']],
    [{ active: false }, null, 'code.none', ['make']],
    [{ code: '', active: true }, null, 'code.none', ['make']],
  ])('the teacher box for %j', (record, shown, note, actions) => {
    const v = boxView(readClassCode(record));
    expect([v.shown, v.note, v.actions]).toEqual([shown, note, actions]);
  });

  it('asks before a new code or turning off, never before making the first', () => {
    const active = boxView(readClassCode({ code: 'A-1', active: true }));
    expect(active.asks).toEqual({ new: 'code.newAsk', off: 'code.offAsk' });
    expect(boxView(readClassCode({})).asks).toEqual({});
    expect(['make', 'new', 'off', 'copy'].map((a) => serverAction(a as never))).toEqual(['new', 'new', 'off', null]);
  });

  it.each([
    ['zev-7a3d', 'ZEV-7A3D', true],
    ['abcdefghij-0123456789xyz', 'ABCDEFGHIJ-012345678', true],
    ['7ZEV-AB', '7ZEV-AB', false],
    ['ZEV7A3D', 'ZEV7A3D', false],
    ['ZEV-', 'ZEV-', false],
  ])('typed %j shows %j (code form: %s)', (typed, shown, form) => {
    expect(typedCode(typed)).toBe(shown);
    expect(isCodeForm(typedCode(typed))).toBe(form);
  });

  it('joins with a non-blank code and nothing in flight', () => {
    expect([canJoin('  ', false), canJoin('A-1', true), canJoin('A-1', false)]).toEqual([false, false, true]);
  });
});

describe('audio overviews', () => {
  const week = { id: '3', title: 'Week 3', lessons: 4, en: 4, hi: 0 };
  it('a week shows the furthest state per language, and "no text" without lecture text', () => {
    const none = { episodes: [], merged: [], open: [] };
    expect(weekState(week, 'en', none)).toBe('none');
    expect(weekState(week, 'hi', none)).toBe('noText');
    expect(weekState(week, 'en', { ...none, open: [{ section: 3, lang: 'en' }] })).toBe('proposed');
    expect(weekState(week, 'en', { episodes: [{ section: '3', lang: 'en' }], merged: [{ section: '3', lang: 'en' }], open: [] })).toBe('episode');
  });
  it.each([[125, '2:05'], [59.6, '1:00'], [0, '0:00'], [3600, '60:00']])('%s seconds read %s', (s, t) => expect(minutesSeconds(s)).toBe(t));

  const line = (from: number, flag = false, checked = false): ScriptLine => ({ text: `line ${from}`, refs: [], flag, checked, edited: false, from });
  it('a flagged line not checked stops the merge even with a note; removing it lets it go, keeping positions', () => {
    const lines = [line(0), line(1, true), line(2)];
    expect(leftFlags(lines)).toBe(1);
    expect(canMerge(lines, 'Checked it all')).toBe(false);
    const kept = lines.filter((l) => !l.flag);
    expect(canMerge(kept, 'ok')).toBe(false);
    expect(canMerge(kept, ' ok! ')).toBe(true);
    expect(mergeBody(kept, ' ok! ').lines.map((l) => l.from)).toEqual([0, 2]);
  });
});

describe('course page rules', () => {
  it('a description of 79 characters cannot be saved; 80 can', () => {
    expect(canSavePage(true, ` ${'d'.repeat(79)} `)).toBe(false);
    expect(canSavePage(true, 'd'.repeat(80))).toBe(true);
    expect(canSavePage(false, 'd'.repeat(80))).toBe(false);
  });
  it('a published course with one student cannot go back to a draft; a draft with unsaved text cannot publish', () => {
    expect(publishState({ status: 'publish', ready: true, students: 1 }, false)).toEqual({ publish: false, unpublish: false, why: 'fp.unpubWhy' });
    expect(publishState({ status: 'publish', ready: true, students: 0 }, false).unpublish).toBe(true);
    expect(publishState({ status: 'draft', ready: true, students: 0 }, true).why).toBe('cpg.saveFirst');
    expect(publishState({ status: 'draft', ready: false, students: 0 }, false).why).toBe('fp.pubWhy');
  });
  it('groups change-log lines per item with the changes in their fixed order', () => {
    const g = groupChanges([
      { lines: ['Lesson 4 "Lines": title, text, and 3 more'], by: 'Asha' },
      { lines: ['Lesson 4: text, title', 'Section 2: order', 'A note from the site'], by: 'the course site' },
    ]);
    expect(g).toEqual([
      { kind: 'Lesson', number: '4', title: 'Lines', changes: [1, 2], times: 2, by: ['Asha', 'the course site'] },
      { kind: 'Section', number: '2', title: '', changes: [5], times: 1, by: ['the course site'] },
    ]);
  });
});

describe('papers', () => {
  it.each([
    [null, ['dorvik', 'nptel']],
    [{ kind: 'ws', days: 2 }, ['dorvik', 'nptel', 'kit', 'dna']],
    [{ kind: 'half' }, ['dorvik', 'nptel', 'plan', 'dna']],
  ])('shape %j offers %j', (shape, papers) => expect(papersOf(shape)).toEqual(papers));
  it('lists checks that must change first, then the others not fine, then the fine', () => {
    const c = (level: string, text: string, form = 'dorvik') => ({ form, level, text });
    expect(orderedChecks([c('ok', 'a'), c('warn', 'b'), c('bad', 'c'), c('bad', 'x', 'nptel')], 'dorvik').map((x) => x.text)).toEqual(['c', 'b', 'a']);
  });
});

describe('summaries for other screens', () => {
  it('counts the papers that must change and the instructors named', () => {
    expect(
      papersSummaryOf({
        shape: { kind: 'ws' },
        checks: [{ form: 'dorvik', level: 'bad', text: 'a' }, { form: 'nptel', level: 'bad', text: 'b' }, { form: 'dorvik', level: 'ok', text: 'c' }],
        fields: { instructors: ['Tara', '  ', 'Ravi'] },
      }),
    ).toEqual({ shaped: true, bad: 2, instructors: 2 });
    expect(papersSummaryOf(null)).toBeNull();
  });
  it('counts the weeks with an approved English script', () => {
    const weeks = [{ id: '1' }, { id: '2' }, { id: '3' }];
    expect(audioSummaryOf({ weeks, merged: [{ section: 1, lang: 'en' }, { section: '2', lang: 'hi' }] })).toEqual({ weeks: 3, done: 1 });
  });
});
