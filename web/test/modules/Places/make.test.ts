import { describe, expect, it } from 'vitest';
import { agoText, latestTakes, makeTools, newestEaselSave, pinnedPackages } from '../../../src/modules/Places/make';
import type { Pin } from '../../../src/frame/pins';

const pin = (id: string, at: string): Pin => ({ owner: 'sam', course: 'design-101', id, title: id, at, brief: null, marks: 0, talkAt: '', wall: false, wallHidden: false, held: false });

describe('the Easel save of a course', () => {
  it.each([
    ['the newest version', { versions: [{ sha: 'a1', at: 1765870000000 }, { sha: 'old', at: 1 }] }, 'easel-a1'],
    ['a version with a date text', { versions: [{ sha: 'b2', at: '2026-12-01T10:00:00Z' }] }, 'easel-b2'],
    ['no versions', { versions: [] }, null],
    ['a version without a sha', { versions: [{ at: 5 }] }, null],
    ['an answer of another shape', 'nothing', null],
  ])('%s', (_, answer, key) => {
    expect(newestEaselSave('design-101', answer)?.key ?? null).toBe(key);
  });
});

describe('the latest takes', () => {
  it('puts pins and Easel saves together, newest first, five at most', () => {
    const pins = ['2026-12-01', '2026-12-03', '2026-12-05', '2026-12-07'].map((at, i) => pin(`p${i}`, at));
    const saves = [newestEaselSave('design-101', { versions: [{ sha: 'e', at: Date.parse('2026-12-06') }] }), null, newestEaselSave('form-2', { versions: [{ sha: 'f', at: Date.parse('2026-11-01') }] })];
    expect(latestTakes(pins, saves).map((t) => t.key)).toEqual(['pin-p3', 'easel-e', 'pin-p2', 'pin-p1', 'pin-p0']);
  });
});

describe('the pinned Library packages', () => {
  it('keeps the pin order and only packages the listing knows', () => {
    const items = [
      { id: 'kolam', name: 'Kolam board', kind: 'package', pinnable: true, site: false },
      { id: 'site', name: 'A site', kind: 'site', pinnable: true, site: true },
      { id: 'lens', name: 'Lens', kind: 'package', pinnable: true, site: false },
    ];
    expect(pinnedPackages({ pins: ['lens', 'site', 'gone', 'kolam'] }, items).map((i) => i.id)).toEqual(['lens', 'kolam']);
    expect(pinnedPackages(null, items)).toEqual([]);
  });
});

describe('how long ago', () => {
  const now = Date.parse('2026-12-16T12:00:00Z');
  it.each([
    [now - 30_000, '30 seconds ago'],
    [now - 5 * 60_000, '5 minutes ago'],
    [now - 3 * 86_400_000, '3 days ago'],
    [0, ''],
  ])('%s', (at, text) => {
    expect(agoText(at, now, 'en-IN')).toBe(text);
  });
});

describe("Make's tools", () => {
  const env = (...ids: string[]) => new Set(ids);
  it.each([
    ['no course: only what needs none', { course: null, user: 'sam', envTools: env('sketch', 'kelmhub'), readerMap: null }, ['sketch', 'kolam-board']],
    [
      'a course: the room tools in the order of the page',
      { course: 'form', user: 'sam', envTools: env(), readerMap: null },
      ['easel', 'camera', 'markup', 'compare', 'onion', 'ideas', 'timeline', 'side', 'fieldkit', 'lab', 'kolam-board'],
    ],
    [
      'a course on a server with Kelmhub, sketch and design, and a code reader that answers',
      { course: 'form', user: 'sam', envTools: env('sketch', 'design', 'kelmhub'), readerMap: 'https://hub/-/reader/map?repo=sam%2Fform' },
      ['easel', 'sketch', 'design', 'code', 'camera', 'markup', 'compare', 'onion', 'ideas', 'timeline', 'side', 'fieldkit', 'lab', 'kolam-board', 'reader'],
    ],
    ['a course but no user yet: no field kit', { course: 'form', user: null, envTools: env(), readerMap: null }, ['easel', 'camera', 'markup', 'compare', 'onion', 'ideas', 'timeline', 'side', 'lab', 'kolam-board']],
    ['a reader map without a course is not listed', { course: null, user: 'sam', envTools: env(), readerMap: 'https://hub/-/reader/map' }, ['kolam-board']],
  ])('%s', (_, input, tools) => {
    expect(makeTools(input)).toEqual(tools);
  });
});
