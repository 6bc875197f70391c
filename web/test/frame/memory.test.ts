import { beforeEach, describe, expect, it } from 'vitest';
import { firstRestore, isHomeView, lastViewKey, restorable, saveLastView, storedLastView } from '../../src/frame/lastView';
import { readRecents, recentTitle, retitled, storeRecents, withRecent, type Recent } from '../../src/frame/recents';
import { rankEntries } from '../../src/frame/palette';
import type { View } from '../../src/frame/kit3';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe('the last view', () => {
  const key = lastViewKey('prod', 'ana');
  it.each<[View, View | null]>([
    [{ kind: 'place', id: 'p1', extra: 1 }, { kind: 'place', id: 'p1' }],
    [{ kind: 'library' }, { kind: 'library' }],
    [{ kind: 'library', item: 'x' }, { kind: 'library', item: 'x' }],
    [{ kind: 'course', slug: 'c1' }, { kind: 'course', slug: 'c1' }],
    [{ kind: 'you', page: 'keys' }, { kind: 'you', page: 'keys' }],
    [{ kind: 'you', page: 'signups' }, null],
    [{ kind: 'tool', id: 'lessons' }, null],
  ])('%j keeps as %j', (v, want) => {
    expect(restorable(v)).toEqual(want);
  });

  it.each([
    ['{"kind":"you","page":"signups"}', null],
    ['{"kind":"course","slug":"x","extra":1}', null],
    ['{"kind":"course","slug":"x"}', { kind: 'course', slug: 'x' }],
    ['not json', null],
  ])('a stored %s is restored as %j', (stored, want) => {
    localStorage.setItem(key, stored);
    expect(storedLastView(localStorage, key)).toEqual(want);
  });

  it('Home removes the entry; a view not to come back to leaves it', () => {
    saveLastView(localStorage, key, { kind: 'course', slug: 'c1' });
    saveLastView(localStorage, key, { kind: 'tool', id: 'lessons' });
    expect(localStorage.getItem(key)).toBe('{"kind":"course","slug":"c1"}');
    saveLastView(localStorage, key, { kind: 'home' });
    expect(localStorage.getItem(key)).toBeNull();
  });

  it('is restored once per page session, even when nothing was found', () => {
    expect(firstRestore(sessionStorage)).toBe(true);
    expect(firstRestore(sessionStorage)).toBe(false);
    expect(isHomeView({ kind: 'place', id: 't-today' })).toBe(true);
    expect(isHomeView({ kind: 'place', id: 't-today', date: '2026-12-01' })).toBe(false);
  });
});

describe('recents', () => {
  const r = (id: string, name = id): Recent => ({ kind: 'course', id, name, view: { kind: 'course', slug: id } });
  it('keep six places, newest first, one entry each', () => {
    let list: Recent[] = [];
    for (const id of ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'c']) list = withRecent(list, r(id));
    expect(list.map((x) => x.id)).toEqual(['c', 'g', 'f', 'e', 'd', 'b']);
  });

  it('follow a new title without moving', () => {
    const list = retitled([r('a'), r('b', 'Lesson 1')], 'course', 'b', 'Lesson 1: lines');
    expect(list.map((x) => x.name)).toEqual(['a', 'Lesson 1: lines']);
  });

  it('draw their titles in the language of the moment, from what was kept, and read the older kept form', () => {
    const labels: Record<string, Record<string, string>> = { en: { wire: 'Inbox', room: 'Course' }, hi: { wire: 'इनबॉक्स', room: 'कोर्स' } };
    let lang = 'en';
    const labelOf = (v: { kind: string }) => labels[lang]![v.kind] ?? '?';
    const known: Record<string, string> = { colour: 'Colour Lab' };
    const nameOf = (v: { kind: string; slug?: unknown }) => (v.kind === 'room' ? known[String(v.slug)] : undefined);
    localStorage.setItem(
      'kelm-recents:ana',
      JSON.stringify([
        { kind: 'thread', id: '7', title: 'Inbox', view: { kind: 'wire', thread: 7 } },
        { kind: 'lesson', id: 'https://l.ac.in/1', title: 'Week 1: Looking', view: { kind: 'room', slug: 'colour', at: 'https://l.ac.in/1' } },
        { kind: 'course', id: 'colour', title: 'Colour Lab', view: { kind: 'room', slug: 'colour' } },
        { kind: 'course', id: 'gone', title: 'Course', view: { kind: 'room', slug: 'gone' } },
        { kind: 'course', id: 'kept', name: 'Form One', view: { kind: 'room', slug: 'kept' } },
        // lessons kept under their address before their titles were known: named by their course, else the room
        { kind: 'lesson', id: 'https://l.ac.in/2', name: 'https://l.ac.in/2', view: { kind: 'room', slug: 'colour', at: 'https://l.ac.in/2' } },
        { kind: 'lesson', id: 'https://l.ac.in/3', title: 'https://l.ac.in/3', view: { kind: 'room', slug: 'gone', at: 'https://l.ac.in/3' } },
      ]),
    );
    const list = readRecents(localStorage, 'ana', false);
    expect(list.map((x) => x.id)).toEqual(['7', 'https://l.ac.in/1', 'colour', 'gone', 'kept', 'https://l.ac.in/2']);
    const titles = () => list.map((x) => recentTitle(x, nameOf, labelOf));
    expect(titles()).toEqual(['Inbox', 'Week 1: Looking', 'Colour Lab', 'Course', 'Form One', 'Colour Lab']);
    lang = 'hi';
    expect(titles()).toEqual(['इनबॉक्स', 'Week 1: Looking', 'Colour Lab', 'कोर्स', 'Form One', 'Colour Lab']);
    known.colour = 'Colour Lab II';
    expect(titles()[2]).toBe('Colour Lab II');
    expect(titles()[5]).toBe('Colour Lab II');
    expect(recentTitle(readRecents({ getItem: () => JSON.stringify([{ kind: 'lesson', id: 'https://l.ac.in/3', title: 'https://l.ac.in/3', view: { kind: 'room', slug: 'gone' } }]) }, 'ana', false)[0]!, nameOf, labelOf)).toBe('कोर्स');
    storeRecents(localStorage, 'ana', false, list);
    expect(localStorage.getItem('kelm-recents:ana')).not.toContain('"title"');
  });

  it('are kept per person and never on a shared computer', () => {
    storeRecents(localStorage, 'ana', false, [r('a')]);
    storeRecents(localStorage, 'ben', true, [r('b')]);
    expect(readRecents(localStorage, 'ana', false).map((x) => x.id)).toEqual(['a']);
    expect(readRecents(localStorage, 'ana', true)).toEqual([]);
    expect(localStorage.getItem('kelm-recents:ben')).toBeNull();
    localStorage.setItem('kelm-recents:ana', '[{"kind":"course"},"x"]');
    expect(readRecents(localStorage, 'ana', false)).toEqual([]);
  });
});

describe('the palette', () => {
  const e = (label: string, words?: string[]) => ({ kind: 'place' as const, label, words, run: () => {} });
  it('ranks the label\'s start first, then a word of it, then the rest; every typed word must match', () => {
    const entries = [e('Course catalogue'), e('My courses'), e('Discourse', ['forum']), e('Library')];
    expect(rankEntries(entries, 'cour').map((x) => x.label)).toEqual(['Course catalogue', 'My courses', 'Discourse']);
    expect(rankEntries(entries, 'dis forum').map((x) => x.label)).toEqual(['Discourse']);
    expect(rankEntries(entries, '')).toHaveLength(4);
  });
});
