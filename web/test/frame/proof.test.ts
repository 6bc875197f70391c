import { describe, expect, it } from 'vitest';
import { readProof, talkOpen } from '../../src/frame/proof';
import { keptWith, newMoment } from '../../src/modules/LessonRoom/moments';

describe('a course state of Diziv av Irarar', () => {
  const talks = [
    { id: 't2', state: 'booked', start: '2026-12-18T10:00:00', minutes: 20, when: 'Fri 10:00' },
    { id: 't1', state: 'booked', start: '2026-12-17T09:00:00', minutes: 20, when: 'Thu 9:00' },
    { id: 't0', state: 'done', start: '2026-12-10T09:00:00', minutes: 20, when: 'Thu' },
  ];
  it.each([
    ['on for a student', { on: true, role: 'student', talks }, true, ['t1', 't2']],
    ['on for a teacher', { on: true, role: 'teacher', talks }, false, []],
    ['off', { on: false, role: 'student', talks }, false, []],
    ['unreadable', null, false, []],
  ])('%s', (_, answer, student, ids) => {
    const p = readProof(answer);
    expect(p.student).toBe(student);
    expect(p.talks.map((t) => t.id)).toEqual(ids);
  });

  it('opens a talk from 15 minutes before its start until 30 minutes after its end', () => {
    const talk = { id: 't', start: Date.parse('2026-12-17T09:00:00'), minutes: 20, when: '' };
    const at = (hm: string) => Date.parse(`2026-12-17T${hm}:00`);
    expect([at('08:44'), at('08:45'), at('09:50'), at('09:51')].map((t) => talkOpen(talk, t))).toEqual([false, true, true, false]);
  });
});

describe('keeping a moment from its card', () => {
  const now = new Date(2026, 11, 16, 10, 0).getTime();
  const moment = (origin: 'easel' | 'lesson') => newMoment({ now, course: 'design-101', courseTitle: 'Design 101', origin, place: { tool: 'easel', title: 'x', url: '', t: null }, captions: [], captionsLang: '' });
  it.each([
    ['a come-back date and the box on an Easel moment of a Diziv av Irarar course', 'easel', '2026-12-20', true, true, { back: '2026-12-20', pack: true }],
    ['the box on a lesson moment', 'lesson', '2026-12-20', true, true, { back: '2026-12-20', pack: false }],
    ['the box where the course has no Diziv av Irarar', 'easel', '', true, false, { back: null, pack: false }],
    ['a date already past', 'easel', '2026-12-15', false, true, { back: null, pack: false }],
    ['today', 'easel', '2026-12-16', false, true, { back: '2026-12-16', pack: false }],
  ] as const)('%s', (_, origin, back, box, proof, kept) => {
    expect(keptWith(moment(origin), back, box, proof, now).kept).toEqual({ at: now, ...kept });
  });
});
