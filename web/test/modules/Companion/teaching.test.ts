import { describe, expect, it, vi } from 'vitest';
import {
  aboutStudentsOrTeaching,
  deleteAllTeaching,
  teachingFeelings,
  teachingFileName,
  teachingMoments,
  teachingNames,
  teachingText,
} from '../../../src/modules/Companion/teaching';
import { newWeekPage } from '../../../src/modules/Companion/weekPage';
import { clientOver } from './clientOver';

describe('the teaching feelings check', () => {
  it.each([
    ['I am so stressed I cannot cope this week', 'distress'],
    ['The students seem stressed before the crit', null],
    ['Three students were quiet in the crit', null],
  ])('%s', (text, want) => expect(teachingFeelings(text)).toBe(want));
  it.each([
    ['How do I draw the quiet ones in during a crit?', true],
    ['The class lost pace after lunch', true],
    ['I bought new pencils', false],
  ])('teaching talk: %s', (text, want) => expect(aboutStudentsOrTeaching(text)).toBe(want));
});

describe('names', () => {
  it('takes students and colleagues, longest first, ready only when every class list came', () => {
    const a = { students: [{ name: '  Asha   Rao ', username: 'asha.r' }, { name: 'B.', user: ' bo ' }], instructors: [{ name: 'Dr. Mehta' }] };
    expect(teachingNames([a])).toEqual({ students: ['Asha Rao', 'asha.r', 'Asha', 'B.', 'bo'], colleagues: ['Dr. Mehta', 'Dr'], ready: true });
    expect(teachingNames([a, null]).ready).toBe(false);
    expect(teachingNames([a, { students: 'none' }]).ready).toBe(false);
    expect(teachingNames([]).ready).toBe(false);
  });
  it('keeps only moments of taught courses, never the notes room', () => {
    const ms = [{ room: 'arch-1', kept: {} }, { room: '_notes', kept: {} }, { room: 'other', kept: {} }];
    expect(teachingMoments(ms, ['arch-1', '_notes'])).toEqual([ms[0]]);
  });
});

describe('deleting all teaching pages', () => {
  function core(listed: unknown, failing: string[] = []) {
    const calls: unknown[] = [];
    const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
      calls.push([name, args]);
      if (name === 'qovi_items') {
        if (listed instanceof Error) throw listed;
        return listed;
      }
      if (failing.includes(String(args?.key))) throw new Error('disk full');
      return null;
    });
    return { invoke: clientOver(invoke), calls };
  }
  it('forgets every page the store lists, also those that never reached memory', async () => {
    const { invoke, calls } = core([{ key: '2026-W09' }, { key: '2026-W10' }]);
    expect(await deleteAllTeaching(invoke, ['2026-W10', '2026-W11'])).toEqual({ left: [], unlisted: false });
    expect(calls.slice(1)).toEqual(['2026-W09', '2026-W10', '2026-W11'].map((key) => ['qovi_item_forget', { kind: 'teach', key }]));
  });
  it.each([
    ['a forget that fails', [{ key: '2026-W09' }], ['2026-W09'], { left: ['2026-W09'], unlisted: false }],
    ['a list that cannot be read', new Error('no data folder'), [], { left: [], unlisted: true }],
  ])('says what stayed after %s', async (_, listed, failing, want) => {
    expect(await deleteAllTeaching(core(listed, failing).invoke, ['2026-W10'])).toEqual(want);
  });
});

describe('the teaching file', () => {
  it('lists pages with lines, oldest week first, with CR LF', () => {
    const line = (text: string, at: number) => ({ id: `l${at}`, text, at, lifted: null });
    const pages = [{ ...newWeekPage('2026-W11'), lines: [line('Tried pin-ups', 2)] }, newWeekPage('2026-W09'), { ...newWeekPage('2026-W10'), lines: [line('Slower pace', 1)] }];
    const text = teachingText(pages, (k) => k, (w) => `Week ${w.slice(-2)}`, (ms) => `day${ms}`);
    expect(text).toBe(['studio7.fileTitle', 'qovi.fileNote', '', 'Week 10 (2026-W10)', '  day1: Slower pace', '', 'Week 11 (2026-W11)', '  day2: Tried pin-ups', ''].join('\r\n'));
    expect(teachingFileName(new Date(2026, 2, 9, 7, 5, 3))).toBe('qovi-teaching-2026-03-09-070503.txt');
  });
});
