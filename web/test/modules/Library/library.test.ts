import { describe, expect, it } from 'vitest';
import { ApiError } from '../../../src/frame/apiCore';
import { libErrorKey } from '../../../src/modules/Library/errors';
import { decodeReferences, materialSections, readLibrary, searchItems, toolCategories } from '../../../src/modules/Library/model';
import { blockers, confirmMode, decisionLine, levelOf, readQueue } from '../../../src/modules/Library/review';

describe('the Library error sentence', () => {
  it.each<[unknown, string]>([
    ['signed-out', 'lib.e.signedOut'],
    [new ApiError({ kind: 'signed_out', message: 'x' }), 'lib.e.signedOut'],
    ['[lib-no-key] this version of Kelm Studio does not trust any Library key yet', 'lib.e.noKey'],
    [new ApiError({ kind: 'http', code: 'lib-no-grant', message: 'no', status: 403 }), 'lib.e.noGrant'],
    ['[lib-not-shown] not on screen', 'ft14.libNotShown'],
    ['[lib-new-thing] something new', 'lib.e.other'],
    ['[lib-new-thing] the server could not reach it', 'lib.e.offline'],
    ['the package could not be fetched', 'lib.e.offline'],
    [new Error('The Words Have Changed since'), 'lib.e.words'],
    ['anything else', 'lib.e.other'],
  ])('%s gives %s', (error, key) => {
    expect(libErrorKey(error)).toBe(key);
  });
});

const item = (id: string, shelf: string, more: Record<string, unknown> = {}) => ({ id, name: id, shelf, ...more });

describe('the Library answer', () => {
  it('decodes character references in about texts and nothing else', () => {
    expect(decodeReferences('Tom &amp; Jerry &lt;b&gt; &hellip; &#8377;5 &#x2014; &rsquo;s &unknown; <i>')).toBe('Tom & Jerry <b> … ₹5 — ’s &unknown; <i>');
  });

  it('searches name and about over every shelf; a search of spaces is no search', () => {
    const lib = readLibrary({ items: [item('a', 'tools', { about: 'Draw with others' }), item('draw-kit', 'material'), item('c', 'connections')] })!;
    expect(searchItems(lib.items, '  DRAW ')?.map((i) => i.id)).toEqual(['a', 'draw-kit']);
    expect(searchItems(lib.items, '   ')).toBeNull();
  });

  it('keeps lessons and swayam out of Tools and puts them first among the courses of Material', () => {
    const lib = readLibrary({
      items: [item('lessons', 'tools'), item('design', 'tools'), item('kelmhub', 'tools'), item('roster', 'tools', { for: 'teacher' }), item('odd', 'tools'), item('c1', 'courses'), item('swayam', 'tools'), item('r1', 'recipes')],
    })!;
    expect(toolCategories(lib.items).map((c) => [c.category, c.items.map((i) => i.id)])).toEqual([
      ['draw', ['design']],
      ['code', ['kelmhub']],
      ['teach', ['roster']],
      ['more', ['odd']],
    ]);
    expect(materialSections(lib.items).map((s) => [s.section, s.items.map((i) => i.id)])).toEqual([
      ['recipes', ['r1']],
      ['courses', ['lessons', 'swayam', 'c1']],
    ]);
  });
});

describe('the review queue', () => {
  it.each<[string[], string]>([
    [['privacy', 'security', 'keyboard'], 'community'],
    [['privacy', 'security', 'keyboard', 'screenreader'], 'reviewed'],
    [['privacy', 'security', 'keyboard', 'screenreader', 'wcag'], 'reviewed'],
    [['readers', 'wcag', 'privacy', 'security', 'keyboard', 'screenreader'], 'verified'],
  ])('ticks %j give %s', (ticked, level) => {
    expect(levelOf(ticked)).toBe(level);
  });

  const entry = (more: Record<string, unknown>) => readQueue({ items: [{ tool: 'kit', commit: 'c1', name: 'Kit', version: '1.0', ok: true, treeHash: 'abc', ...more }] })[0]!;

  it.each<[string, Record<string, unknown>, { ticked?: string[]; noConflict?: boolean; note?: string }, string[], string[]]>([
    ['a blank form', {}, {}, ['lrev.why.noConflict'], ['lrev.why.noConflict', 'lrev.why.note']],
    ['failing checks allow only a return with a note', { ok: false }, { noConflict: true, note: ' ' }, ['lrev.why.checks'], ['lrev.why.note']],
    ['no tree hash', { treeHash: undefined }, { noConflict: true, note: 'fix it' }, ['lrev.why.files'], []],
    ['confirm mode needs all six', { decision: { decision: 'accept', waitsForSecond: true, byMe: false } }, { noConflict: true, ticked: ['privacy'] }, ['lrev.why.six'], ['lrev.why.note']],
    ['the one who accepted sees a normal form', { decision: { decision: 'accept', waitsForSecond: true, byMe: true } }, { noConflict: true }, [], ['lrev.why.note']],
  ])('%s', (_n, more, form, accept, ret) => {
    const b = blockers(entry(more), { ticked: [], noConflict: false, note: '', ...form });
    expect(b.accept).toEqual(accept);
    expect(b.ret).toEqual(ret);
    expect(new Set(b.all).size).toBe(b.all.length);
  });

  it('tells a verified version signed and listed only when both listed versions are this one', () => {
    const d = { decision: 'accept', level: 'verified', byName: 'A', at: '1 May', confirmedByName: 'B', confirmedAt: '2 May' };
    expect(decisionLine(entry({ decision: d, listed: { version: '1.0', review: { version: '1.0' } } }))).toBe('Verified: accepted by A on 1 May, confirmed by B on 2 May; signed and listed.');
    expect(decisionLine(entry({ decision: d, listed: { version: '1.0', review: { version: '0.9' } } }))).toMatch(/waiting for the signature\.$/);
    expect(confirmMode(entry({ decision: { ...d, waitsForSecond: true } }))).toBe(true);
  });

  it('lists an entry with an error by its error', () => {
    expect(entry({ error: 'the tag is gone' }).error).toBe('the tag is gone');
  });
});
