import { describe, expect, it } from 'vitest';
import {
  deskId,
  normBoard,
  normPack,
  normRequests,
  officeState,
  pickTerm,
  reasonCode,
  reasonLabel,
  type OfficeMe,
} from '../../../../src/modules/Office/model/model';
import { checkTermFile, TERM_FILE_LIMIT } from '../../../../src/modules/Office/model/termFile';
import { parseMoment } from '../../../../src/modules/Office/model/values';

const dept = { key: 'tavrel', short: 'Tav', words: { head: 'Dean' } };

describe('the identity state', () => {
  it.each([
    ['missing answer', null, 'off'],
    ['off wins whatever else it holds', { off: true, roles: ['head'], dept }, 'off'],
    ['roles without dept', { roles: ['head'] }, 'none'],
    ['no roles', { roles: [], dept }, 'none'],
    ['faculty only', { roles: ['faculty'], dept }, 'ok'],
  ])('%s', (_n, answer, kind) => {
    expect(officeState(answer, null).kind).toBe(kind);
  });

  it('roles without dept give none with no claim information; with dept the claim carries the Head word', () => {
    expect(officeState({ roles: ['head'] }, null)).toEqual({ kind: 'none', claim: null });
    expect(officeState({ roles: [], dept, coordProgrammes: ['P'], person: { name: 'A' } }, null)).toEqual({
      kind: 'none',
      claim: { dept: { id: 'tavrel', short: 'Tav', head: 'Dean' }, claim: {}, programmes: ['P'], faculty: 'A', headless: false },
    });
  });

  it('takes the first role in order and a coordinator\u2019s programme and lanes', () => {
    const st = officeState({ roles: ['viewer', 'coord', 'faculty'], dept, programmes: ['BDes'], lanes: ['B1'], today: '2026-08-20' }, null);
    const me = (st as { me: OfficeMe }).me;
    expect(me.role).toBe('coord');
    expect(me.programme).toEqual({ name: 'BDes', lanes: ['B1'] });
    expect(me.words.head).toBe('Dean');
  });

  it('a faculty-only caller has no Office role', () => {
    expect((officeState({ roles: ['faculty'], dept }, null) as { me: OfficeMe }).me.role).toBeNull();
  });

  it.each([
    ['the one in force', [{ to_role: 'ttc', from: '2026-01-01', until: '2026-01-02' }, { to_role: 'lead', from: '2026-08-19', until: '2026-08-21' }], 'lead'],
    ['none in force: the first, to office', [{ to_role: 'office', from: '2026-01-01', until: '2026-01-02' }, { to_role: 'lead', from: '2026-01-05', until: '2026-01-06' }], 'office'],
    ['none in force: the first, to ttc, is dropped', [{ to_role: 'ttc', from: '2026-01-01', until: '2026-01-02' }, { to_role: 'lead', from: '2026-01-05', until: '2026-01-06' }], null],
  ])('delegation: %s', (_n, delegations, to) => {
    const me = (officeState({ roles: ['head'], dept, delegations, today: '2026-08-20' }, null) as { me: OfficeMe }).me;
    expect(me.delegation?.to ?? null).toBe(to);
  });
});

describe('term choice', () => {
  const terms = [
    { key: 'old', name: 'Old', start: '2025-01-01', end: '2025-05-01', history: true },
    { key: 'spring', name: 'Spring', start: '2026-01-01', end: '2026-05-01' },
    { key: 'autumn', name: 'Autumn', start: '2026-08-01', end: '2026-12-01' },
    { key: 'next', name: 'Next', start: '2027-01-01', end: '2027-05-01' },
  ];
  it.each([
    ['2026-09-01', 'autumn'],
    ['2026-06-01', 'spring'],
    ['2024-01-01', 'spring'],
  ])('on %s takes %s', (today, key) => {
    expect(pickTerm(terms, today, null).id).toBe(key);
  });
  it('without a list takes the answer\u2019s own term', () => {
    expect(pickTerm(null, '2026-09-01', { key: 'own', name: 'Own' })).toEqual({ id: 'own', name: 'Own' });
  });
});

describe('normalisers', () => {
  it('the pack takes its defaults', () => {
    expect(normPack({ short: 'Tav' })).toMatchObject({ dept: 'Tav', term: 'Semester', head: 'Head', weekWord: 'Week', prog: {}, credit: '' });
  });

  it('the board counts drafts and reads sent moments and the people answer', () => {
    const b = normBoard(
      { sheet: { people: ['A', 'B'], offerings: [{ id: 'o1', w: 1, we: 2 }] }, draft: { key: 'A', ops: [{ t: 'move' }, { nope: 1 }], sent: { at: '2026-08-01 10:00:00' } } },
      { people: [{ id: 1, name: 'A', unclear: true, spellings: ['A', 'Ay'], invite: 'none' }], questions: [{ id: 'n_Bee', kind: 'Name', text: 'Is "Bee" B?' }, { id: 'n_C', kind: 'Name', text: 'C?' }] },
    );
    expect(b.drafts).toEqual({ A: 1, B: null });
    expect(b.draft?.sent).toBe('2026-08-01 10:00:00');
    expect(b.sheet.people).toEqual([{ name: 'A', unclear: true, spellings: ['A', 'Ay'] }, { name: 'B', unclear: false, spellings: ['B'] }]);
    expect(b.sheet.unclear.map((u) => u.w)).toEqual(['Bee', 'C']);
  });

  it('requests and notes share one desk; teacher notes stay apart; about is filled from the offering', () => {
    const r = normRequests(
      {
        requests: [{ id: 3, from: 'A', off: 'o1', text: 't', state: 'declined' }],
        notes: [{ id: 4, to: 'head', text: 'n', state: 'open' }, { id: 5, to: 'teacher', name: 'B', text: 'x', state: 'open' }],
      },
      [{ id: 'o1', code: 'DE 1', title: 'Form' } as never],
    );
    expect(r.requests.map((x) => [x.id, x.about, x.done])).toEqual([['r3', 'DE 1 Form', true], ['n4', null, false]]);
    expect(r.notes).toEqual([{ id: 'n5', to: 'B', text: 'x', about: null, at: null }]);
  });

  it('refuses a request id of another form before any call', () => {
    expect(() => deskId('x12', 'request')).toThrow('not a request: x12');
    expect(deskId('n7', 'note')).toEqual({ kind: 'note', n: '7' });
  });

  it('reasons go out as labels and come back as codes', () => {
    expect(reasonLabel('asked')).toBe('Teacher asked');
    expect(reasonCode('teacher ASKED')).toBe('asked');
    expect(reasonCode('because')).toBe('because');
  });

  it('reads server moments as UTC', () => {
    expect(parseMoment('2026-08-01 10:00')).toBe(Date.UTC(2026, 7, 1, 10, 0));
    expect(parseMoment('2026-08-01T10:00:05')).toBe(Date.UTC(2026, 7, 1, 10, 0, 5));
    expect(parseMoment('')).toBeNaN();
  });
});

describe('checkTermFile', () => {
  const padded = (n: number) => {
    const body = JSON.stringify({ offerings: [1] });
    return body + ' '.repeat(n - body.length);
  };
  it.each([
    ['blank', '  \n', { ok: false, why: 'empty' }],
    ['exactly at the limit', padded(TERM_FILE_LIMIT), { ok: true }],
    ['one over the limit', padded(TERM_FILE_LIMIT + 1), { ok: false, why: 'tooBig' }],
    ['not JSON', '{nope', { ok: false, why: 'notJson' }],
    ['a list', '[1]', { ok: false, why: 'notObject' }],
    ['nothing countable', '{"a":1}', { ok: false, why: 'unknown' }],
    ['another unit', '{"dept":{"key":"other"},"offerings":[1]}', { ok: false, why: 'otherDept', dept: 'other' }],
    [
      'counts from nested parts',
      '{"sheet":{"offerings":[1,2],"weeks":{"1":{}}},"board":{"groups":[1]},"calendar":{"inst":[1],"dept":[1,2]},"people":["a"]}',
      { ok: true, unit: 'tavrel', counts: { offerings: 2, groups: 1, people: 1, weeks: 1, events: 3 } },
    ],
  ])('%s', (_n, text, want) => {
    expect(checkTermFile(text, 'tavrel')).toMatchObject(want);
  });

  it('lists the first twelve top-level keys', () => {
    const o = Object.fromEntries(Array.from({ length: 14 }, (_, i) => [`k${i}`, i]));
    const r = checkTermFile(JSON.stringify({ ...o, offerings: [1] }), 'tavrel');
    expect(r.ok && r.keys).toHaveLength(12);
  });
});
