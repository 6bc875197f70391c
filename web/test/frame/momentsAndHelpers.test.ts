import { describe, expect, it } from 'vitest';
import { clockText, momentAskBody, momentLink, momentQuestion, momentsDueBack, momentsOfKind, readMoment, sendableParts } from '../../src/frame/moments';
import { courseColour, courseHash, dueBackItems, newUuid, termLabel } from '../../src/frame/pageHelpers';

const base = { id: 'm1700000000000-ab12', at: 1_700_000_000_000, origin: 'lesson', course: 'light', place: { tool: 'lessons', title: 'Lecture 4', url: 'https://site.test/l/4#old', t: 3725 } };

describe('reading a moment', () => {
  it.each([
    [{ ...base, id: 'M1' }, false],
    [{ ...base, origin: 'video' }, false],
    [{ ...base, at: -1 }, false],
    [base, true],
  ])('%j is shown: %s', (m, want) => {
    expect(readMoment(m) !== null).toBe(want);
  });

  it('bounds every field', () => {
    const pins = Array.from({ length: 25 }, (_, i) => ({ x: i === 0 ? 1.4 : 0.5, y: 0.5, text: 'p'.repeat(400) }));
    const m = readMoment({ ...base, pins: [{ x: 0.2 }, ...pins], words: 'w'.repeat(3000), kind: 'bored', extra: 1, kept: { back: '2026-12-20', line: '  ' }, ai: 'yes' })!;
    expect(m.pins).toHaveLength(20);
    expect(m.pins[0]).toMatchObject({ x: 1 });
    expect(m.pins[0]!.text).toHaveLength(300);
    expect(m.words).toHaveLength(2000);
    expect(m.kind).toBeNull();
    expect(m.kept).toEqual({ at: 0, back: '2026-12-20', pack: false });
    expect('extra' in m || 'ai' in m).toBe(false);
    expect(readMoment({ ...base, origin: 'note' })!.v).toBe(2);
  });

  it.each([
    [3725, '1:02:05'],
    [65, '1:05'],
    [0, '0:00'],
  ])('%i seconds read %s', (s, want) => {
    expect(clockText(s)).toBe(want);
  });

  it('links back to the lesson at its time', () => {
    const m = readMoment(base)!;
    expect(momentLink(m.place)).toBe('https://site.test/l/4#kelm-t=3725');
    expect(momentLink({ ...m.place, t: null })).toBe('https://site.test/l/4#old');
    expect(momentLink({ ...m.place, url: null })).toBeNull();
  });

  it('lists moments of a kind, newest first, and those due back in the week', () => {
    const a = readMoment({ ...base, id: 'ma', at: 1, kind: 'stuck' })!;
    const b = readMoment({ ...base, id: 'mb', at: 2, kind: 'got' })!;
    const c = readMoment({ ...base, id: 'mc', at: 3, kind: 'stuck' })!;
    expect(momentsOfKind([a, b, c], 'stuck').map((m) => m.id)).toEqual(['mc', 'ma']);
    expect(momentsOfKind([a, b, c], 'all').map((m) => m.id)).toEqual(['mc', 'mb', 'ma']);
    const due = [{ back: '2026-12-23' }, { back: '2026-12-16' }, { back: '2026-12-22' }, { back: '2026-12-15' }];
    expect(momentsDueBack(due, '2026-12-16', 7).map((d) => d.back)).toEqual(['2026-12-16', '2026-12-22']);
  });
});

describe('the question about a moment', () => {
  const m = readMoment({ ...base, captions: [[3720, 'light falls']], pins: [{ x: 0.25, y: 0.5, text: 'here' }, { x: 0.1, y: 0.9 }], words: 'why so dark?' })!;
  const all = sendableParts(m, true);

  it('offers the parts that exist', () => {
    expect(all).toEqual(['picture', 'place', 'captions', 'pins', 'words']);
    expect(sendableParts(readMoment({ ...base, place: {} })!, false)).toEqual([]);
  });

  it('builds the own question from every part', () => {
    expect(momentQuestion(m, all, 'own', 'Is this right?', 'hi').split('\n')).toEqual([
      'This is about a moment I caught in this course: Lecture 4 at 1:02:05.',
      'The picture is what I had on screen.',
      "The lecture's transcript around that time:",
      '[1:02:00] light falls',
      'My numbered pins on the picture:',
      '1. at 25% across, 50% down: here',
      '2. at 10% across, 90% down',
      'My words: why so dark?',
      'My question: Is this right?',
      "Use the course's lecture passages and say which ones you use. If no passage covers it, say that no source in this course covers it, and stop.",
      'Do not make design decisions for me: if this is about what I should choose, draw or make, ask me a question back instead.',
      'Answer in Hindi.',
    ]);
  });

  it('asks for a hint without the line about passages', () => {
    const q = momentQuestion(m, [], 'hint', '', 'en');
    expect(q.startsWith('This is about a moment I caught in this course.\nGive me one hint only')).toBe(true);
    expect(q).not.toContain('lecture passages');
  });

  it('sends the picture only to an assistant that sees, and the lesson only with the place', () => {
    const seeing = momentAskBody({ id: 'a1', vision: true }, m, all, 'explain', '', 'data:image/jpeg;base64,QUJD', 'en');
    expect(seeing).toMatchObject({ assistant: 'a1', image: 'QUJD', lesson: { title: 'Lecture 4', url: 'https://site.test/l/4#kelm-t=3725' } });
    const blind = momentAskBody({ id: 'a1', vision: false }, m, ['words'], 'explain', '', 'data:image/jpeg;base64,QUJD', 'en');
    expect('image' in blind || 'lesson' in blind).toBe(false);
  });
});

describe('page helpers', () => {
  it.each([
    ['a', 97, '--course-1'],
    ['', 0, '--course-0'],
  ])('the colour of %j', (slug, hash, want) => {
    expect(courseHash(slug)).toBe(hash);
    expect(courseColour(slug)).toBe(want);
  });

  it.each([
    ['Monsoon 2026', 'Monsoon 2026'],
    ['Term 3', 'Term 3'],
    ['Autumn 2025', 'Autumn 2025'],
  ])('the term %s reads %s', (name, want) => {
    expect(termLabel(name)).toBe(want);
  });

  it('makes a UUID of the canonical form even without the system one', () => {
    const form = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12}$/;
    expect(newUuid({ randomUUID: () => 'NOT-A-UUID' })).toMatch(form);
    expect(newUuid({})).toMatch(form);
    expect(newUuid({ randomUUID: () => '123e4567-e89b-42d3-a456-426614174000' })).toBe('123e4567-e89b-42d3-a456-426614174000');
  });

  it('puts moments due back into the week as one’s own items', () => {
    const items = dueBackItems(
      [
        { id: 'm1', room: 'light', back: '2026-12-18', words: '', title: 'Lecture 4', courseTitle: 'Light' },
        { id: 'm2', room: 'light', back: '2026-12-30', words: 'later', title: '', courseTitle: '' },
      ],
      '2026-12-16',
    );
    expect(items).toEqual([
      { id: 'moment-light-m1', date: '2026-12-18', title: 'Bring back: Lecture 4', kind: 'moment', course: 'light', courseTitle: 'Light', moment: 'm1', own: true },
    ]);
  });
});
