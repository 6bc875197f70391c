import { describe, expect, it } from 'vitest';
import { batchStateKey, contractText, daysText, unchecked, visitTerms } from '../../../../src/modules/Office/more/visiting';
import { daysAfter } from '../../../../src/modules/Office/more/dates';

describe('visiting days', () => {
  it('offers a term that ended 100 days ago but not one that ended 130 days ago', () => {
    const today = '2026-08-20';
    const terms = [
      { key: 'a', start: '2025-08-01', end: daysAfter(today, -130) },
      { key: 'b', start: '2026-01-05', end: daysAfter(today, -100) },
      { key: 'c', start: '2026-08-03', end: '2026-11-13' },
      { key: 'h', start: '2026-08-03', end: '2026-11-13', history: true },
    ];
    expect(visitTerms(terms, today).map((t) => t.key)).toEqual(['b', 'c']);
  });
  it('reads day counts, contracts and batch states', () => {
    expect(daysText(6)).toEqual({ key: 'om.vd.days', vars: { n: '6' } });
    expect(daysText(2.25)).toEqual({ key: 'om.vd.days', vars: { n: '2.3' } });
    expect(daysText(null).key).toBe('om.vd.caseByCase');
    expect(contractText({ perMonth: 8, text: 'visiting' })).toEqual({ key: 'om.vd.limit', vars: { n: 8, text: 'visiting' } });
    expect(contractText({ text: 'per week' }).key).toBe('om.vd.noLimit');
    expect(contractText(null).key).toBe('om.vd.noContract');
    expect(['checked', 'again', 'sent', 'none', undefined].map(batchStateKey)).toEqual(['om.vd.b.checked', 'om.vd.b.again', 'om.vd.b.sent', 'om.vd.b.none', 'om.vd.b.waiting']);
    expect(unchecked({ batches: [{ id: 1, state: 'checked' }, { id: 2 }, { id: 3, state: 'again' }] }).map((b) => b.id)).toEqual([2, 3]);
  });
});
