import { describe, expect, it } from 'vitest';
import { addMoment, canHandIn, checklist, draftKey, emptyDraft, fitSize, handInBody, readDraft, readProofState, writeDraft, type Draft, type PackMoment } from '../../src/frame/evidence';

const m = (key: string, over: Partial<PackMoment> = {}): PackMoment => ({ key, kind: 'note', title: key, date: '2027-02-01', line: 'Because it shows the joint', dead: false, ...over });
const state = (over: Record<string, unknown> = {}) =>
  readProofState({ consent: 'yes', outcomes: [{ id: 'o1', name: 'Form' }, { id: 'o2', name: 'Making' }], min: 1, max: 8, open: true, ...over });
const draftWith = (o1: PackMoment[], o2: PackMoment[] = [m('b')], extra: Partial<Draft> = {}): Draft => ({ ...emptyDraft(), pack: { o1, o2 }, ...extra });
const met = (s: ReturnType<typeof state>, d: Draft) => Object.fromEntries(checklist(s, d).map((i) => [i.id, i.met]));

describe('the checklist before handing in', () => {
  const nine = Array.from({ length: 9 }, (_, i) => m(`n${i}`));
  it.each([
    ['one moment in each outcome', draftWith([m('a')]), { count: true, lines: true }, true],
    ['an outcome with no moments', draftWith([]), { count: false, lines: true }, false],
    ['nine moments when eight is the most', draftWith(nine), { count: false, lines: true }, false],
    ['a line of five characters', draftWith([m('a', { line: ' five ' + '' })]), { count: true, lines: false }, false],
    ['a line of six characters', draftWith([m('a', { line: 'sixsix' })]), { count: true, lines: true }, true],
    ['an empty pack', draftWith([], []), { count: false, lines: false }, false],
  ])('%s', (_name, d, want, ready) => {
    expect(met(state(), d)).toEqual(want);
    expect(canHandIn(state(), d)).toBe(ready);
  });

  it('asks for a dead end only when the course does, and for the photo agreement only with a photo', () => {
    const s = state({ dead: true });
    expect(met(s, draftWith([m('a')]))).toEqual({ count: true, lines: true, dead: false });
    expect(met(s, draftWith([m('a', { dead: true })]))).toEqual({ count: true, lines: true, dead: true });
    const photo = draftWith([m('a', { kind: 'photo' })]);
    expect(met(state(), photo)).toEqual({ count: true, lines: true, photos: false });
    expect(canHandIn(state(), { ...photo, photosAgreed: true })).toBe(true);
  });

  it('keeps hand in shut while packs are not taken', () => {
    expect(canHandIn(state({ open: false }), draftWith([m('a')]))).toBe(false);
  });
});

describe('the pack draft', () => {
  it('adds a source once: the second time it is in the pack already', () => {
    const once = addMoment(emptyDraft(), 'o1', m('wall-7', { kind: 'wall' }));
    expect(addMoment(once, 'o2', m('wall-7', { kind: 'wall' }))).toBe(once);
  });

  it('keeps the decisions the trail wrote, and reports a write local storage refuses', () => {
    const store = new Map<string, string>();
    const storage = {
      getItem: (k: string) => store.get(k) ?? null,
      setItem: (k: string, v: string) => {
        if (v.length > 2000) throw new DOMException('full', 'QuotaExceededError');
        store.set(k, v);
      },
    } as unknown as Storage;
    const key = draftKey('sam', 'form-101');
    store.set(key, JSON.stringify({ decisions: [{ id: 'd1', q: 'Teak?' }] }));
    expect(writeDraft(storage, key, draftWith([m('a')]))).toBe(true);
    expect(readDraft(store.get(key)!).decisions).toEqual([{ id: 'd1', q: 'Teak?' }]);
    const before = store.get(key);
    expect(writeDraft(storage, key, draftWith([m('a', { image: 'data:image/jpeg;base64,' + 'x'.repeat(3000) })]))).toBe(false);
    expect(store.get(key)).toBe(before);
  });

  it('sends every outcome, the AI list only when included, and the map only with stages', () => {
    const d = draftWith([m('a', { image: 'data:image/jpeg;base64,AA' })], [], { ai: [{ what: 'Proportions', did: 'changed', line: '' }, { what: '  ', did: 'took', line: '' }], aimap: { stages: [] } });
    const off = handInBody(state(), d).pack;
    expect(off.outcomes).toEqual({ o1: [{ kind: 'note', title: 'a', date: '2027-02-01', line: 'Because it shows the joint', dead: false, image: 'data:image/jpeg;base64,AA' }], o2: [] });
    expect(off.ai).toEqual([]);
    expect('aimap' in off).toBe(false);
    const on = handInBody(state(), { ...d, aiIncluded: true, aimap: { stages: [{ id: 'idea' }] } }).pack;
    expect(on.ai).toEqual([{ what: 'Proportions', did: 'changed', line: '' }]);
    expect(on.aimap).toEqual({ stages: [{ id: 'idea' }] });
  });
});

describe('pictures', () => {
  it.each([
    [4000, 2000, 1600, 800],
    [1000, 800, 1000, 800],
    [1200, 3000, 640, 1600],
  ])('%i × %i is kept as %i × %i', (w, h, ww, hh) => {
    expect(fitSize(w, h)).toEqual({ width: ww, height: hh });
  });
});
