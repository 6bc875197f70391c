import { describe, expect, it } from 'vitest';
import type { ReadMoment } from '../../../src/frame/moments';
import {
  cancelledCrits,
  critListShown,
  critMoments,
  critPageHasContent,
  critsFromDates,
  critTiming,
  feedbackIds,
  findFeedback,
  mergeRememberedCrits,
  newCritPage,
  offeredCrits,
  parseCritQuestions,
  readCritPage,
  toggleChosen,
  type CritRef,
} from '../../../src/modules/Companion/crit';

function crit(id: string, date: string, time = '', course = 'arch-1'): CritRef {
  return { key: `${course}--${id}`, id, course, courseTitle: 'Studio One', date, time, title: `Crit ${id}` };
}

const entry = (extra: Record<string, unknown>) => ({ kind: 'crit', id: 'c001', course: 'arch-1', courseTitle: 'Studio One', date: '2026-03-10', time: '14:30', title: 'Mid crit', ...extra });

describe('crits from the key dates', () => {
  it.each([
    ['a plain crit', {}, 1],
    ['marked as the person own', { own: true }, 0],
    ['an id of three characters', { id: 'c01' }, 0],
    ['a blank title', { title: '   ' }, 0],
    ['another kind', { kind: 'jury' }, 0],
    ['a date in another form', { date: '10/03/2026' }, 0],
    ['a course with capitals', { course: 'Arch-1' }, 0],
    ['a course ending in a dash', { course: 'arch-' }, 0],
  ])('%s', (_, extra, n) => expect(critsFromDates([entry(extra)])).toHaveLength(n));
  it('cuts the texts and keeps only an HH:MM time', () => {
    const [c] = critsFromDates([entry({ title: 'x'.repeat(200), courseTitle: 'y'.repeat(400), time: '2pm' })]);
    expect(c).toMatchObject({ key: 'arch-1--c001', time: '', title: 'x'.repeat(120), courseTitle: 'y'.repeat(300) });
  });
});

describe('crit timing', () => {
  // Crit on 2026-03-10 at 14:30.
  const c = crit('c001', '2026-03-10', '14:30');
  it.each([
    ['eight days before', '2026-03-02', '10:00', false, false],
    ['seven days before', '2026-03-03', '10:00', true, false],
    ['the day before', '2026-03-09', '23:59', true, false],
    ['its day before its time', '2026-03-10', '14:29', true, false],
    ['its day at its time', '2026-03-10', '14:30', true, true],
    ['its day with an unreadable clock', '2026-03-10', 'later', true, true],
    ['the day after', '2026-03-11', '09:00', false, true],
    ['28 days after', '2026-04-07', '09:00', false, true],
    ['29 days after', '2026-04-08', '09:00', false, false],
  ])('%s', (_, today, now, ready, after) => expect(critTiming(c, today, now)).toEqual({ ready, after }));
  it('a crit without a time has started on its day', () => expect(critTiming(crit('c002', '2026-03-10'), '2026-03-10', '00:00')).toEqual({ ready: true, after: true }));
});

describe('offered crits', () => {
  const today = '2026-03-10';
  it('lists coming crits by date and time, then past ones newest first, then the cancelled', () => {
    const crits = [crit('past1', '2026-03-01'), crit('soon2', '2026-03-12', '09:00'), crit('soon1', '2026-03-12', '08:00'), crit('past2', '2026-03-05'), crit('gone1', '2026-03-13')];
    const offers = offeredCrits(crits, [], today, '12:00', ['arch-1--gone1']);
    expect(offers.map((o) => [o.crit.id, o.ready, o.after, o.cancelled ?? false])).toEqual([
      ['soon1', true, false, false],
      ['soon2', true, false, false],
      ['past2', false, true, false],
      ['past1', false, true, false],
      ['gone1', false, false, true],
    ]);
    expect(critListShown(offers, false).map((o) => o.crit.id)).toEqual(['soon1', 'soon2', 'past2']);
    expect(critListShown(offers, true)).toHaveLength(5);
  });
  it('keeps offering a crit whose page has content beyond its window', () => {
    const old = crit('old1', '2026-01-01');
    const far = crit('far1', '2026-06-01');
    const pages = [{ ...newCritPage(old), ask: 'what about the stair?' }, { ...newCritPage(far), chosen: ['m1'] }, newCritPage(crit('empty', '2026-01-02'))];
    expect(offeredCrits([], pages, today, '12:00', []).map((o) => [o.crit.id, o.ready, o.after])).toEqual([
      ['far1', true, false],
      ['old1', false, true],
    ]);
  });
});

describe('remembered and cancelled crits', () => {
  const today = '2026-03-10';
  it('merges current first, drops those past four weeks, sorts and keeps the last 40', () => {
    const current = [{ ...crit('c001', '2026-03-12'), title: 'new title' }];
    const remembered = [crit('c001', '2026-03-12'), crit('old1', '2026-02-09'), crit('edge', '2026-02-10')];
    expect(mergeRememberedCrits(remembered, current, today).map((c) => [c.id, c.title])).toEqual([
      ['edge', 'Crit edge'],
      ['c001', 'new title'],
    ]);
    const many = Array.from({ length: 50 }, (_, i) => crit(`k${String(i).padStart(3, '0')}`, `2026-04-${String((i % 28) + 1).padStart(2, '0')}`));
    expect(mergeRememberedCrits(many, [], today)).toHaveLength(40);
  });
  it.each([
    ['gone 3 days before its date', '2026-03-13', true, [], ['arch-1--c001']],
    ['gone 10 days before its date', '2026-03-20', true, [], []],
    ['gone before the key dates loaded', '2026-03-13', false, [], []],
    ['cancelled before and still remembered', '2026-03-20', false, ['arch-1--c001'], ['arch-1--c001']],
  ])('%s', (_, date, loaded, before, want) => expect(cancelledCrits([crit('c001', date)], [], today, loaded, before)).toEqual(want));
  it('a crit still current is not cancelled', () => expect(cancelledCrits([crit('c001', '2026-03-12')], [crit('c001', '2026-03-12')], today, true, ['arch-1--c001'])).toEqual([]));
});

describe('the crit page record', () => {
  const c = crit('c001', '2026-03-10');
  it('reads a stored page to its rules', () => {
    const page = readCritPage({
      v: 1, key: c.key, crit: c, chosen: ['m1', 'm1', 'x', 'm2', 'm3'], ask: 7, feedback: 'f'.repeat(5000),
      questions: [{ id: 'q'.repeat(30), text: 'What next?', refs: ['m1', 'bad'] }, { id: 'q2' }, 1, 2, 3, 4], aiSeenAt: Infinity,
    });
    expect(page).toMatchObject({ chosen: ['m1', 'm2'], ask: '', aiSeenAt: null, questions: [{ id: 'q'.repeat(20), text: 'What next?', refs: ['m1'] }] });
    expect(page!.feedback).toHaveLength(4000);
  });
  it.each([
    ['a key other than its crit', { key: 'arch-1--c002', crit: c }],
    ['a crit without title', { key: c.key, crit: { ...c, title: '' } }],
    ['no object', 'text'],
  ])('ignores %s', (_, v) => expect(readCritPage(v)).toBeNull());
  it.each([
    ['new', {}, false],
    ['white space only', { ask: ' \n ', keep: '\t' }, false],
    ['a chosen moment', { chosen: ['m1'] }, true],
    ['a change', { change: 'the roof' }, true],
    ['a question', { questions: [{ id: 'q1', text: 'Why?', refs: [] }] }, true],
    ['seen by the AI', { aiSeenAt: 0 }, true],
  ])('content when %s', (_, extra, want) => expect(critPageHasContent({ ...newCritPage(c), ...extra })).toBe(want));
  it('chooses at most two moments and puts one back on a second press', () => {
    expect(toggleChosen(['m1', 'm2'], 'm3')).toEqual(['m1', 'm2']);
    expect(toggleChosen(['m1', 'm2'], 'm1')).toEqual(['m2']);
    expect(toggleChosen(['m2'], 'm3')).toEqual(['m2', 'm3']);
  });
});

describe('the crit moments', () => {
  const m = (id: string, at: Date, extra: Partial<ReadMoment & { room: string }> = {}) => ({
    v: 1 as const, id, at: at.getTime(), course: 'other', courseTitle: '', origin: 'easel' as const, place: { tool: 'easel', title: '', url: null, t: null },
    captions: [], captionsLang: '', words: '', kind: null, pins: [], guess: null, kept: { at: 0, back: null, pack: false }, shared: null, room: 'arch-1', ...extra,
  });
  it('takes kept moments of the course from before the end of the crit day, oldest first', () => {
    const moments = [
      m('m3', new Date(2026, 2, 10, 23, 59)),
      m('m1', new Date(2026, 2, 1)),
      m('m4', new Date(2026, 2, 11, 0, 0)),
      m('m5', new Date(2026, 2, 2), { kept: null }),
      m('m6', new Date(2026, 2, 2), { room: 'other-room' }),
      m('m2', new Date(2026, 2, 2), { room: 'x', course: 'arch-1' }),
    ];
    expect(critMoments(moments, crit('c001', '2026-03-10')).map((x) => x.id)).toEqual(['m1', 'm2', 'm3']);
  });
});

describe('parsing the crit questions', () => {
  const ids = ['m1', 'm2'];
  it('reads referenced and plain questions, drops short ones and stops at three', () => {
    const answer = 'Q: What does the feedback point at in the stair? [2]\r\nshort one\n1. What could you test before deciding?\nQ: Why? [1]\nQ3) Which drawing shows the change best?\nQ: A fourth question that is never taken?';
    expect(parseCritQuestions(answer, ids, 35)).toEqual([
      { id: 'qz0', text: 'What does the feedback point at in the stair?', refs: ['m2'] },
      { id: 'qz1', text: 'What could you test before deciding?', refs: [] },
      { id: 'qz2', text: 'Which drawing shows the change best?', refs: [] },
    ]);
  });
  it.each([
    ['a mark after the bracket', 'q: Which joint did you test first [1, 2, 2]?', 'Which joint did you test first?', ['m1', 'm2']],
    ['bold markers', 'Q1: **What will you ask about the plan?** [9]', 'What will you ask about the plan?', []],
    ['a line without an opening', 'What will you ask about the plan?', null, null],
  ])('%s', (_, line, text, refs) => {
    const [q] = parseCritQuestions(line, ids, 1);
    expect(q ? [q.text, q.refs] : [null, null]).toEqual([text, refs]);
  });
});

describe('finding the feedback the person got', () => {
  const c = crit('c001', '2026-03-10');
  const ts = (day: number, hour = 12) => new Date(2026, 2, day, hour).getTime() / 1000;
  const item = (id: string, at: number, extra: Record<string, unknown> = {}) => ({ ts: at, thing: { id, kind: 'feedback' }, ...extra });
  it('keeps others’ feedback and jury notes from the crit day for 7 days, newest first, at most 6', () => {
    const stream = [
      item('a', ts(10, 0)), item('b', ts(16, 23)), item('c', ts(17, 0)), item('d', ts(9, 23)), item('e', ts(12), { mine: true }),
      { ts: ts(12), thing: { id: 'f', kind: 'jurynote' } }, { ts: ts(12), thing: { id: 'g', kind: 'notice' } }, item('b', ts(11)),
      ...['h', 'i', 'j', 'k'].map((id) => item(id, ts(11, 1))),
    ];
    expect(feedbackIds(stream, c)).toEqual(['b', 'f', 'h', 'i', 'j', 'k']);
  });
  it('skips an item that fails or has no words, and encodes the path segments', async () => {
    const paths: string[] = [];
    const gateway = async (path: string) => {
      paths.push(path);
      if (path.endsWith('/wire/arch-1')) return { stream: [item('x/../y', ts(11)), item('bad', ts(11)), item('empty', ts(11))] };
      if (path.endsWith('bad')) throw new Error('gone');
      if (path.endsWith('empty')) return { body: '  ' };
      return { body: 'Strong section.', by: 'Meera', kindName: 'Feedback' };
    };
    expect(await findFeedback(gateway, c)).toEqual([{ id: 'x/../y', by: 'Meera', kindName: 'Feedback', body: 'Strong section.' }]);
    expect(paths[1]).toBe('/v1/wire/arch-1/thing/x%2F..%2Fy');
  });
});
