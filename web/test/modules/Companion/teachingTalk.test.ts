import { describe, expect, it, vi } from 'vitest';
import { emptyGrowing, liftLine, takeBackOut } from '../../../src/modules/Companion/growing';
import { readTeachQuestions, judgeTeachReply, teachQuestionsPrompt, teachTalkPrompt, teachTalkRoute, type TeachingNames } from '../../../src/modules/Companion/teaching';
import { newWeekPage } from '../../../src/modules/Companion/weekPage';
import type { ReadMoment } from '../../../src/frame/moments';
import { clientOver } from './clientOver';

const names: TeachingNames = { students: ['Asha Rao', 'Asha'], colleagues: ['Dr. Mehta'], ready: true };
const can = { ticked: true, assistant: true, online: true };
const moment = (id: string, words: string): ReadMoment =>
  ({ v: 1, id, at: Date.UTC(2026, 2, 3, 10), course: 'form-101', courseTitle: 'Form Studio', origin: 'lesson', place: { tool: 'lessons', title: 'Joints', url: '', t: null }, captions: [], captionsLang: '', words, kind: null, pins: [], guess: null, kept: { at: 1, back: null, pack: false }, shared: null }) as unknown as ReadMoment;

describe('what happens to a talk text before anything is sent', () => {
  it.each([
    ['I am so stressed I cannot cope this week', 'feelings'],
    ['Asha is the weakest in the class', 'students'],
    ['How do I draw the quiet ones in during a crit?', 'send'],
  ])('%s', (text, kind) => expect(teachTalkRoute(text, names, can).kind).toBe(kind));
  it.each([
    [{ ...names, ready: false }, can, 'studio7.namesNotReady'],
    [names, { ...can, ticked: false }, 'ft14.talkNeedsYes'],
    [names, { ...can, online: false }, 'qovi.offline'],
    [names, { ...can, assistant: false }, 'qovi.noAssistant'],
  ])('holds a teaching question with the first reason that applies (%#)', (n, c, reply) =>
    expect(teachTalkRoute('How do I pace the pin-up?', n, c)).toEqual({ kind: 'held', reply }));
});

describe('the answer judged', () => {
  it('asks again when a teaching question gets the people mark', () => expect(judgeTeachReply('[PEOPLE]', 'How did the crit go for the quiet students?', names)).toEqual({ kind: 'again' }));
  it('points to people when the teacher spoke of their own feelings', () => expect(judgeTeachReply('[people]', 'I feel hopeless about this term', names).kind).toBe('people'));
  it('drops an answer that ranks a named student', () => expect(judgeTeachReply('Asha is the weakest in the class; start with her.', 'How do I pace crits?', names).kind).toBe('dropped'));
  it('keeps a question about the teaching', () => expect(judgeTeachReply('What did you try at the start of the crit?', 'How do I pace crits?', names)).toMatchObject({ kind: 'answer' }));
});

describe('what goes to the AI', () => {
  it('replaces students and colleagues in the moments and in the words written', () => {
    const p = teachQuestionsPrompt([moment('m1', 'Asha Rao asked Dr. Mehta about the joint')], names, null);
    expect(p).toContain('my words: A student asked a colleague about the joint');
    expect(p).not.toMatch(/Asha|Mehta/);
    const t = teachTalkPrompt([], 'Asha was quiet in the crit', names, 'Hindi');
    expect(t).toContain('I wrote: <data>A student was quiet in the crit</data>');
    expect(t).toContain('I kept no teaching moments this week');
    expect(t.endsWith('Reply in Hindi (but [PEOPLE] stays as it is).')).toBe(true);
  });
  it('reads questions with references and drops one that names and ranks a student', () => {
    const answer = 'Q: What did you change after the first pin-up? [1]\nQ: Why is Asha the weakest in the class? [1]\nQ: No reference here at all?';
    expect(readTeachQuestions(answer, ['m1'], 36, names).map((q) => q.text)).toEqual(['What did you change after the first pin-up?']);
  });
});

describe('taking a lifted line back out', () => {
  it('saves the growing page first, then clears the mark on the teaching page of its week', async () => {
    const teach = { ...newWeekPage('2026-W10'), key: '2026-W10', lines: [{ id: 'l1', text: 'Ask before telling', at: 5, lifted: 9 }] };
    const calls: [string, Record<string, unknown> | undefined][] = [];
    const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
      calls.push([name, args]);
      return name === 'qovi_items' ? [teach] : null;
    });
    const page = liftLine(emptyGrowing(), { id: 'l1', text: 'Ask before telling', at: 5 }, '2026-W10', 9);
    expect((await takeBackOut(clientOver(invoke), page, 'l1')).lines).toEqual([]);
    expect(calls.map(([n]) => n)).toEqual(['qovi_item_forget', 'qovi_items', 'qovi_item_save']);
    const saved = JSON.parse(String(calls[2]![1]!.json));
    expect(saved.key).toBe('2026-W10');
    expect(saved.lines[0].lifted).toBeNull();
  });
});
