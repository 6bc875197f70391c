import { describe, expect, it } from 'vitest';
import {
  addBody,
  addedLine,
  blocksOf,
  currentTerm,
  deadlineSave,
  findCourses,
  lastReminded,
  fromTag,
  fullDate,
  layoutState,
  onListTag,
  pastOffered,
  runningCsv,
  runningName,
  stateLine,
  type AddForm,
} from '../../../../src/modules/Office/more/lists';
import { translate } from '../../../../src/i18n/lang';

const catalogue = [
  { code: 'DE 601', title: 'Form Studies' },
  { code: 'de 612', title: 'Type and Image' },
  { code: 'ID 101', title: 'Design 6 Basics' },
  { code: 'CD 220', title: 'Visual Culture' },
];

describe('catalogue search', () => {
  it.each([
    ['de 6', ['DE 601', 'de 612']],
    ['DE 6', ['DE 601', 'de 612']],
    ['image', ['de 612']],
    ['', ['DE 601', 'de 612', 'ID 101', 'CD 220']],
    ['zz', []],
  ])('%s', (text, codes) => {
    expect(findCourses(catalogue, text).map((c) => c.code)).toEqual(codes);
  });
  it('keeps the first 40 matches', () => {
    const many = Array.from({ length: 60 }, (_, i) => ({ code: `DE ${100 + i}`, title: 'x' }));
    expect(findCourses(many, 'de')).toHaveLength(40);
  });
});

describe('the layout button', () => {
  it.each([
    [{ batches: [{ state: 'waiting' }, { state: 'changed' }] }, 'ol.lay.first', true, 'ol.lay.none'],
    [{ batches: [{ state: 'agreed' }, { state: 'waiting' }] }, 'ol.lay.first', false, 'ol.lay.none'],
    [{ layout: { at: '2026-12-01 10:00:00' }, batches: [{ state: 'agreed', onBoard: true }] }, 'ol.lay.more', true, 'ol.lay.done'],
    [{ layout: { at: '2026-12-01 10:00:00' }, batches: [{ state: 'agreed', onBoard: true }, { state: 'agreed' }] }, 'ol.lay.more', false, 'ol.lay.since'],
  ])('%j', (plan, key, disabled, note) => {
    const s = layoutState(plan);
    expect([s.key, s.disabled, s.note.key]).toEqual([key, disabled, note]);
  });
  it('says how many lists are agreed while none is', () => {
    expect(translate(layoutState({ agreed: 0, all: 5, batches: [] }).note.key, layoutState({ agreed: 0, all: 5, batches: [] }).note.vars)).toBe(
      'When a batch\'s list is agreed, its courses can be laid out: 0 of 5 lists agreed now.',
    );
  });
});

describe('agreeing: the line under a list', () => {
  const b = (state: string, coordinators: string[] = ['Teacher Three']) => ({ state, coordinators, agreed: { by: 'Teacher Three', at: 'x' } });
  it.each([
    [b('agreed'), true, 'ol.st.c.agreed'],
    [b('changed'), true, 'ol.st.c.changed'],
    [b('reopened'), true, 'ol.st.c.reopened'],
    [b('waiting'), true, 'ol.st.c.waiting'],
    [b('agreed'), false, 'ol.st.o.agreed'],
    [b('changed'), false, 'ol.st.o.changed'],
    [b('waiting'), false, 'ol.st.o.waiting'],
    [b('waiting', []), false, 'ol.st.o.none'],
  ])('%j as coordinator %s', (batch, mayAgree, key) => {
    expect(stateLine(batch, mayAgree).key).toBe(key);
  });
  it('names the coordinator asked to agree again', () => {
    const l = stateLine(b('changed', ['Teacher Three']), false);
    expect(translate(l.key, l.vars)).toBe('Agreed by Teacher Three on x; the list changed since, so Teacher Three is asked to agree again.');
  });
});

describe('the list in blocks', () => {
  it('puts electives by basket first, sorted, then core and shared', () => {
    const rows = [
      { id: 1, kind: 'core' },
      { id: 2, kind: 'elective', basket: 'B' },
      { id: 3, kind: 'elective', basket: 'A', runsTogether: true },
      { id: 4, kind: 'elective', basket: '' },
      { id: 5, kind: 'elective', basket: 'A' },
    ];
    expect(blocksOf(rows).map((b) => [b.key, b.together, b.rows.map((r) => r.id)])).toEqual([
      ['e:A', true, [3, 5]],
      ['e:B', false, [2]],
      ['e:', false, [4]],
      ['core', false, [1]],
    ]);
  });
  it.each([
    [{ source: 'catalogue' }, 'ol.from.catalogue'],
    [{ source: 'past' }, 'ol.from.past'],
    [{ source: 'new', newCourse: { state: 'waiting', committee: 'DUGC' } }, 'ol.from.needs'],
    [{ source: 'new', newCourse: { state: 'approved', committee: 'DPGC' } }, 'ol.from.approved'],
    [{ source: 'new', newCourse: { state: 'returned', committee: 'DPGC' } }, 'ol.from.returned'],
    [{ source: 'new', newCourse: { state: 'rejected', committee: 'DPGC' } }, 'ol.from.rejected'],
    [{ source: 'new', newCourse: {} }, 'ol.from.toConfirm'],
  ])('from %j', (row, key) => {
    expect(fromTag(row).key).toBe(key);
  });
  it('tags a course already on the list instead of offering Add', () => {
    const rows = [{ code: 'DE 601', kind: 'core' }, { code: 'DE 612', kind: 'elective', basket: 'A' }];
    expect([onListTag(rows, 'DE 601')?.key, onListTag(rows, 'DE 612')?.key, onListTag(rows, 'DE 700')]).toEqual(['ol.add.onList', 'ol.add.inBasket', null]);
  });
});

describe('adding a course', () => {
  it.each([
    [{ row: { off: 'o9' }, batch: { state: 'changed' } }, 'agreed', 'ol.add.onBoard'],
    [{ row: {}, batch: { state: 'changed' } }, 'agreed', 'ol.add.againAsked'],
    [{ row: {} }, 'agreed', 'ol.add.againAsked'],
    [{ row: {}, batch: { state: 'waiting' } }, 'waiting', null],
    [{}, 'waiting', null],
  ])('%j added to a list that was %s says %s', (answer, before, key) => {
    expect(addedLine(answer, before)).toBe(key);
  });

  const f = (more: Partial<AddForm>): AddForm => ({ source: 'catalogue', code: 'DE 601', title: '', credits: 4, kind: 'core', basket: '', together: false, ...more });
  it.each([
    [f({}), { batch: 'b1', source: 'catalogue', kind: 'core', code: 'DE 601' }],
    [f({ kind: 'elective', basket: ' A ', together: true }), { batch: 'b1', source: 'catalogue', kind: 'elective', code: 'DE 601', basket: 'A', runsTogether: true }],
    [f({ source: 'new', code: '', title: ' Soft Goods ', credits: 6 }), { batch: 'b1', source: 'new', kind: 'core', title: 'Soft Goods', credits: 6 }],
    [f({ source: 'new', code: '', title: '   ' }), null],
    [f({ source: 'new', code: '', title: 'x'.repeat(201) }), null],
    [f({ source: 'new', code: '', title: 'Ok', credits: 5 }), null],
    [f({ kind: 'elective', basket: 'b'.repeat(41) }), null],
    [f({ code: '' }), null],
  ])('%j', (form, body) => {
    expect(addBody('b1', form)).toEqual(body);
  });
  it('offers past Springs not on the list, those of this batch first, then by code', () => {
    const past = [
      { code: 'DE 700', ran: [{ name: 'Spring 2026', groups: ['other'] }] },
      { code: 'DE 650', ran: [{ name: 'Spring 2026', groups: ['other'] }] },
      { code: 'DE 690', ran: [{ name: 'Spring 2025', groups: ['b1'] }] },
      { code: 'DE 601', ran: [{ name: 'Spring 2026', groups: ['b1'] }] },
    ];
    expect(pastOffered(past, [{ code: 'DE 601' }], 'b1', '').map((c) => c.code)).toEqual(['DE 690', 'DE 650', 'DE 700']);
  });
});

describe('the current term', () => {
  const terms = [
    { key: 'spring-2027', start: '2027-01-04', end: '2027-05-01' },
    { key: 'autumn-2026', start: '2026-08-03', end: '2026-11-13' },
    { key: 'old', start: '2026-01-01', end: null, history: true },
    { key: 'long', start: '2026-09-01' },
  ];
  it.each([
    ['2026-10-01', 'autumn-2026'],
    ['2026-12-01', 'long'],
    ['2027-02-01', 'long'],
    ['2026-07-01', null],
  ])('on %s', (today, key) => {
    expect(currentTerm(terms, today)?.key ?? null).toBe(key);
  });
});

describe('running courses', () => {
  it('writes the sheet with teachers and batches joined by "; " and quotes doubled', () => {
    const rows = [
      { code: 'DE 601', title: 'Form "Studies"', credits: 4, teachers: ['Teacher One', 'Teacher Two'], batches: ['BDes 3rd Sem', 'B2'], state: 'ready' },
      { code: '', title: 'Soft Goods', credits: null, teachers: [], batches: ['MDes 1'], state: 'code', isNew: true },
    ];
    expect(runningCsv(rows, translate).split('\n')).toEqual([
      '"Code","Course","Credits","Teachers","Batches","State"',
      '"DE 601","Form ""Studies""","4","Teacher One; Teacher Two","BDes 3rd Sem; B2","Ready"',
      '"","Soft Goods","","","MDes 1","Waiting for a code"',
    ]);
  });
  it('names the file after the unit and the term', () => {
    expect(runningName('Tavrel', 'spring-2027')).toBe('tavrel_running_courses_spring-2027.csv');
  });
  it.each([
    ['2027-01-15', true],
    ['2027-01-', false],
    ['', false],
    ['2027-13-01', false],
  ])('deadline %s may be saved: %s', (d, ok) => {
    expect(fullDate(d)).toBe(ok);
  });
});

describe('the sample server of development builds', () => {
  it('answers the coordinator\'s list, agrees it, and lists the running courses', async () => {
    const { freshSample } = await import('../model/fixture');
    const { sampleCall, lookAs } = await import('../../../../src/modules/Office/sample/sample');
    freshSample();
    lookAs('coord');
    const plan = (await sampleCall('GET', 'terms/autumn-2026/plan')) as { batches: { id: string; state: string; may: { agree: boolean } }[] };
    expect(plan.batches.map((b) => [b.id, b.state, b.may.agree])).toEqual([['BDes 3rd Sem', 'waiting', true]]);
    await sampleCall('POST', 'terms/autumn-2026/plan/agree/BDes 3rd Sem', { hash: 'l1' });
    const again = (await sampleCall('GET', 'terms/autumn-2026/plan')) as { batches: { state: string }[] };
    expect(again.batches[0]!.state).toBe('agreed');
    lookAs('office');
    const running = (await sampleCall('GET', 'terms/autumn-2026/running')) as { rows: { state: string }[]; lists: { waiting: string[] } };
    expect(running.lists.waiting).not.toContain('BDes 3rd Sem');
    expect(running.rows.some((r) => r.state === 'ready')).toBe(true);
  });
});

describe('the course lists deadline', () => {
  it.each([
    ['yesterday', '2026-08-29', '2026-08-28', false, { disabled: true, past: true }],
    ['today', '2026-08-30', '2026-08-28', false, { disabled: false, past: false }],
    ['unchanged', '2026-09-02', '2026-09-02', false, { disabled: true, past: false }],
    ['while saving', '2026-09-02', '2026-08-28', false, { disabled: true, past: false }, true],
    ['cleared', '', '2026-08-28', false, { disabled: false, past: false }],
    ['incomplete', '2026-9', '2026-08-28', false, { disabled: true, past: false }],
  ])('%s', (_n, value, held, _x, want, saving = false) => {
    expect(deadlineSave(value, held, '2026-08-30', saving)).toEqual(want);
  });
  it.each([
    [['2026-08-25 09:00:00', '2026-08-27 09:00:00'], '2026-08-27 09:00:00'],
    ['2026-08-25 09:00:00', '2026-08-25 09:00:00'],
    [{ at: '2026-08-26 09:00:00' }, '2026-08-26 09:00:00'],
    [null, ''],
    [[], ''],
  ])('the last reminder of %j', (reminded, at) => {
    expect(lastReminded(reminded)).toBe(at);
  });
});
