import { describe, expect, it } from 'vitest';
import { applyFilters, dayGroups, filterOptions, momentState, readSets, readShown, roomOptions, setMoments, toggleInSet, NO_SETS, type ShownMoment } from '../../../src/frame/caught/model';

const NOW = new Date(2026, 11, 16, 10, 30).getTime();
const MIDNIGHT = new Date(2026, 11, 16).getTime();

function m(id: string, extra: Record<string, unknown> = {}): ShownMoment {
  return readShown({ id, at: NOW, room: 'form', course: 'form', courseTitle: 'Form', origin: 'easel', place: { title: 'Easel' }, pins: [], words: '', kind: null, kept: null, ...extra })!;
}

describe('the moment state', () => {
  it.each([
    ['a note, even kept', { origin: 'note', kept: { at: 1, back: null, pack: false } }, 'noted'],
    ['kept with pins', { kept: { at: 1, back: null, pack: false }, pins: [{ x: 0.5, y: 0.5, text: '' }] }, 'kept'],
    ['a pin', { pins: [{ x: 0.5, y: 0.5, text: '' }] }, 'marked'],
    ['words', { words: ' why here ' }, 'marked'],
    ['blank words', { words: '   ' }, 'caught'],
    ['a kind', { kind: 'stuck' }, 'marked'],
    ['nothing added', {}, 'caught'],
  ])('%s', (_name, extra, state) => {
    expect(momentState(m('a', extra))).toBe(state);
  });

  it('is not shown without a room or a time', () => {
    expect(readShown({ id: 'a', at: 1 })).toBeNull();
    expect(readShown({ id: 'a', room: 'r' })).toBeNull();
    expect(readShown({ id: 'a', at: 1, room: 'r', trashed: 'soon' })?.trashed).toBeUndefined();
    expect(readShown({ id: 'a', at: 1, room: 'r', trashed: 5 })?.trashed).toBe(5);
  });
});

describe('the filters', () => {
  const list = [m('c'), m('k', { kept: { at: 1, back: null, pack: false } }), m('n', { origin: 'note', room: '_notes', courseTitle: '' }), m('w', { words: 'x', room: 'light', courseTitle: '' })];

  it('offers Noted only when a note exists', () => {
    expect(filterOptions(list)).toContain('noted');
    expect(filterOptions(list.filter((x) => x.origin !== 'note'))).not.toContain('noted');
  });

  it('offers the course only with two rooms or more, naming notes and untitled rooms', () => {
    expect(roomOptions(list)).toEqual([
      { room: 'form', label: 'Form' },
      { room: '_notes', label: 'Notes' },
      { room: 'light', label: 'light' },
    ]);
    expect(roomOptions([m('a'), m('b')])).toEqual([]);
  });

  it.each([
    ['all', null, ['c', 'k', 'n', 'w']],
    ['kept', null, ['k']],
    ['marked', null, ['w']],
    ['all', 'form', ['c', 'k']],
    ['noted', 'form', []],
  ] as const)('%s in %s', (filter, room, ids) => {
    expect(applyFilters(list, filter, room).map((x) => x.id)).toEqual(ids);
  });
});

describe('the day groups', () => {
  it('puts the edges of each day in the right group', () => {
    const at = [MIDNIGHT + 1, MIDNIGHT - 86_400_000 + 1, MIDNIGHT - 86_400_000 - 1, MIDNIGHT - 518_400_000, MIDNIGHT - 518_400_000 - 1];
    const groups = dayGroups(at.map((t, i) => m(`m${i}`, { at: t })), NOW);
    expect(groups.map((g) => [g.group, g.moments.map((x) => x.id)])).toEqual([
      ['today', ['m0']],
      ['yesterday', ['m1']],
      ['week', ['m2', 'm3']],
      ['earlier', ['m4']],
    ]);
  });
});

describe('the sets', () => {
  it('reads only an object with a list of sets', () => {
    const before = { v: 1 as const, sets: [{ id: 's1', name: 'A', items: [] }] };
    expect(readSets('not json', before)).toBe(before);
    expect(readSets(null, before)).toBe(before);
    expect(readSets('[1]', before)).toBe(before);
    expect(readSets('{"v":7,"sets":[{"id":"s2","name":"B","items":[]}]}', NO_SETS)).toEqual({ v: 1, sets: [{ id: 's2', name: 'B', items: [] }] });
  });

  it('adds and takes out a moment, and shows only the moments it finds', () => {
    let sets = { v: 1 as const, sets: [{ id: 's1', name: 'A', items: [{ room: 'gone', id: 'x' }] }] };
    sets = toggleInSet(sets, 's1', { room: 'form', id: 'b' });
    sets = toggleInSet(sets, 's1', { room: 'form', id: 'a' });
    expect(setMoments(sets.sets[0]!, [m('a'), m('b')]).map((x) => x.id)).toEqual(['b', 'a']);
    sets = toggleInSet(sets, 's1', { room: 'form', id: 'b' });
    expect(sets.sets[0]!.items).toEqual([{ room: 'gone', id: 'x' }, { room: 'form', id: 'a' }]);
  });
});
