import { describe, expect, it } from 'vitest';
import { isSelected, sideSelection } from '../../src/frame/sideSelection';
import type { View } from '../../src/frame/kit3';

describe('the sidebar entry of a view', () => {
  it.each<[View, boolean, unknown]>([
    [{ kind: 'home' }, false, { kind: 'home' }],
    [{ kind: 'room', slug: 'b1' }, false, { kind: 'room', id: 'b1' }],
    [{ kind: 'course', slug: 'b1' }, true, { kind: 'course', id: 'b1' }],
    [{ kind: 'album', slug: 'b1', thing: 7 }, false, { kind: 'album', id: '7' }],
    [{ kind: 'wire', slug: 'b1', thing: 7, review: 3 }, true, { kind: 'place', id: 't-reviews' }],
    [{ kind: 'wire', slug: 'b1', thing: 7 }, false, { kind: 'album', id: '7' }],
    [{ kind: 'wire', slug: 'b1', thing: 9 }, false, { kind: 'inbox' }],
    [{ kind: 'wire' }, false, { kind: 'inbox' }],
    [{ kind: 'qovi' }, false, { kind: 'qovi' }],
    [{ kind: 'place', id: 't-classes' }, true, { kind: 'place', id: 't-classes' }],
    [{ kind: 'kelmhub' }, false, { kind: 'place', id: 'studio' }],
    [{ kind: 'proof' }, false, { kind: 'place', id: 'studio' }],
    [{ kind: 'tool', id: 'lessons' }, false, { kind: 'place', id: 'make' }],
    [{ kind: 'library' }, false, { kind: 'place', id: 'learn' }],
    [{ kind: 'pkg', id: 'x' }, false, { kind: 'place', id: 'learn' }],
    [{ kind: 'newcourse' }, true, { kind: 'place', id: 't-courses' }],
    [{ kind: 'defences' }, true, { kind: 'place', id: 't-reviews' }],
    [{ kind: 'defences' }, false, { kind: 'place', id: 'live' }],
    [{ kind: 'office', place: 'people', unit: 'u1' }, false, { kind: 'office', place: 'people', unit: 'u1' }],
    [{ kind: 'sealed', id: 's' }, false, { kind: 'office', place: 'rules', unit: '' }],
    [{ kind: 'you', page: 'keys' }, false, { kind: 'other' }],
  ])('%j (teaching %s) belongs to %j', (view, teaching, want) => {
    expect(sideSelection(view, teaching, (v) => (v.thing === 7 ? '7' : null))).toEqual(want);
  });

  it('marks an entry only for the same place, course or Office place', () => {
    const sel = sideSelection({ kind: 'tool', id: 'x' }, false);
    expect(isSelected(sel, { kind: 'place', id: 'make' })).toBe(true);
    expect(isSelected(sel, { kind: 'place', id: 'learn' })).toBe(false);
    expect(isSelected(sideSelection({ kind: 'room', slug: 'a' }, false), { kind: 'course', id: 'a' })).toBe(false);
    expect(isSelected({ kind: 'office', place: 'people', unit: 'u' }, { kind: 'office', place: 'people', unit: '' })).toBe(true);
  });
});
