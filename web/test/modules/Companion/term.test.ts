import { describe, expect, it } from 'vitest';
import { courseTerm, currentTerm, readEndDate, rememberTerms, termsShown, type Term } from '../../../src/modules/Companion/term';

const today = '2026-03-07';

describe('the current term', () => {
  it.each([
    [{ name: 'Spring', week: 3, of: 14 }, '2026-02-16', '2026-06-01'],
    [{ name: 'Spring', week: 7, of: 14 }, '2026-01-19', '2026-05-04'],
    [{ name: 'Spring', week: 8, of: 14 }, '2026-01-05', '2026-04-20'],
    [{ name: 'Spring', week: null, of: 14 }, '2026-01-12', '2026-04-27'],
    [{ name: 'Spring', week: 3, of: 14, end: '2026-05-20' }, '2026-02-16', '2026-05-21'],
    [{ name: 'Spring', week: 3, of: 14, end: '10 Jan 2026' }, '2026-02-16', '2026-06-01'],
    [{ name: 'Spring', week: 3, end: ' 20 May, 2026 ' }, '2026-02-16', '2026-05-21'],
  ])('%j runs from %s to %s', (desk, from, to) => expect(currentTerm(desk, today)).toEqual({ id: 'term:Spring', name: 'Spring', from, to, now: true }));
  it.each([[{ name: 'Spring', week: 0 }], [{ name: 'Spring', week: 2.5 }], [{ name: 'Spring' }], [{ week: 3 }], [null]])('%j gives none', (desk) =>
    expect(currentTerm(desk, today)).toBeNull(),
  );
  it('reads end dates in both forms', () => {
    expect(readEndDate('5 Dec 2026')?.toISOString().slice(0, 10)).toBe('2026-12-05');
    expect(readEndDate('05 December, 2026')?.toISOString().slice(0, 10)).toBe('2026-12-05');
    expect(readEndDate('5 DECEMBER 2026')).toBeNull();
    expect(readEndDate('31 Feb 2026')).toBeNull();
  });
});

describe('remembered and shown terms', () => {
  const cur = currentTerm({ name: 'Spring', week: 3, of: 14 }, today)!;
  const autumn: Term = { id: 'term:Autumn', name: 'Autumn', from: '2025-08-04', to: '2025-12-15' };
  const older: Term = { id: 'term:Old', name: 'Old', from: '2024-08-05', to: '2024-12-16' };

  it('replaces the current term in the remembered list and writes it back latest first', () => {
    const stored = JSON.stringify([autumn, { ...cur, from: '2020-01-01', now: true }, { id: 1 }]);
    const { terms, write } = rememberTerms(stored, cur);
    expect(terms.map((t) => t.id)).toEqual(['term:Spring', 'term:Autumn']);
    expect(terms[0]).toEqual({ id: 'term:Spring', name: 'Spring', from: cur.from, to: cur.to });
    expect(write).not.toBeNull();
    expect(rememberTerms('{}', null)).toEqual({ terms: [], write: null });
    expect(rememberTerms('not json', null).terms).toEqual([]);
  });

  it('merges course ends into the terms that hold them and keeps only terms with pages', () => {
    const ended = courseTerm('arch-1', 'Studio One', '2025-09-10', { ended: true, on: '2025-12-01' })!;
    expect(ended).toEqual({ id: 'course:arch-1', name: 'Studio One', from: '2025-09-08', to: '2025-12-02', endedOn: '2025-12-01' });
    const inSpring = courseTerm('arch-2', 'Studio Two', '2026-02-20', { ended: true, on: '2026-03-01' })!;
    const alone = courseTerm('arch-3', 'Summer', '2025-05-05', { ended: true, on: '2025-06-30' })!;
    const shown = termsShown(cur, [autumn, older], [ended, inSpring, alone], ['2025-W40', '2025-W20', '2026-W09'], today);
    expect(shown.map((t) => [t.id, t.endedOn ?? null])).toEqual([
      ['term:Spring', '2026-03-01'],
      ['term:Autumn', '2025-12-01'],
      ['course:arch-3', '2025-06-30'],
    ]);
    expect(courseTerm('r', 'R', '2026-03-01', { ended: true, on: '2026-02-01' })).toBeNull();
    expect(courseTerm('r', 'R', null, { ended: true, on: '2026-02-01' })).toBeNull();
  });
  it('offers a term that has not started only when current', () => {
    const future: Term = { id: 'term:Next', name: 'Next', from: '2026-08-03', to: '2026-12-14' };
    expect(termsShown(null, [future], [], ['2026-W40'], today)).toEqual([]);
  });
});
