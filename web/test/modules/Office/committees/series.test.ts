import { describe, expect, it } from 'vitest';
import { digitsOnly, firstKind, ownNumbers, readCommittees, seriesFields, startForm, type Kind } from '../../../../src/modules/Office/committees/series';

const answer = (series: unknown[]) =>
  readCommittees({ edit: true, series, nextNo: 41, kinds: ['dfm', 'discipline', 'dugc', 'dpgc', 'other'], programmes: ['BDes'], people: [{ pid: 'p1', name: 'A' }] });

describe('meeting series numbering', () => {
  it('offers the faculty meeting first, then a discipline meeting', () => {
    expect(firstKind(answer([]).series, answer([]).kinds)).toBe('dfm');
    const one = answer([{ id: 's1', kind: 'dfm', name: 'Faculty meeting', short: 'DFM' }]);
    expect(firstKind(one.series, one.kinds)).toBe('discipline');
  });

  it.each([
    ['dugc', null, true],
    ['dpgc', null, true],
    ['dfm', null, false],
    ['discipline', null, false],
    ['other', { numbering: 'own' }, true],
    ['other', { numbering: 'shared' }, false],
  ] as const)('a %s series %j asks for its own next number: %s', (kind, s, own) => {
    const series = s ? answer([{ id: 'x', kind, ...s }]).series[0]! : null;
    expect(ownNumbers(kind as Kind, series)).toBe(own);
  });

  it.each([
    ['12a3', '123'],
    ['abc', ''],
    [' 4 5 ', '45'],
    ['-7', '7'],
  ])('keeps only the digits of "%s"', (typed, kept) => expect(digitsOnly(typed)).toBe(kept));

  it.each([
    ['dugc', '', null],
    ['dugc', '0', null],
    ['dugc', '18', 18],
  ] as const)('a %s series typed "%s" sends nextOwn %j with its own numbering', (kind, typed, sent) => {
    const f = { ...startForm(null, [], ['dugc']), kind: kind as Kind, name: ' UG committee ', short: ' DUGC ', nextOwn: typed };
    expect(seriesFields(f, null)).toMatchObject({ name: 'UG committee', short: 'DUGC', numbering: 'own', nextOwn: sent });
  });

  it('sends the shared number series without numbering fields, and empty days as 0', () => {
    const f = { ...startForm(null, [], ['discipline']), name: 'BDes faculty', short: 'BDF', notice: '', seats: { p1: 'chair' as const, p2: 'none' as const } };
    const sent = seriesFields(f, null);
    expect(sent).toEqual({ name: 'BDes faculty', short: 'BDF', programme: '', notice: 0, cutoff: 2, fix: 7, seats: [{ pid: 'p1', seat: 'chair' }] });
  });

  it('a faculty meeting has no seats to send', () => {
    const f = { ...startForm(null, [], ['dfm']), name: 'Faculty', short: 'DFM', seats: { p1: 'member' as const } };
    expect(seriesFields(f, null).seats).toEqual([]);
  });

  it('reads the shared next number and a series numbered on its own', () => {
    const a = answer([{ id: 7, kind: 'dugc', name: 'UG', short: 'DUGC', numbering: 'own', nextOwn: 12, seats: [{ pid: 3, seat: 'chair' }] }]);
    expect(a.nextNo).toBe(41);
    expect(a.series[0]).toMatchObject({ id: '7', numbering: 'own', nextOwn: 12, seats: [{ pid: '3', seat: 'chair' }] });
    expect(startForm(a.series[0]!, a.series, a.kinds)).toMatchObject({ kind: 'dugc', nextOwn: '12', seats: { '3': 'chair' } });
  });
});
