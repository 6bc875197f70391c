import { describe, expect, it, vi } from 'vitest';
import {
  avatar,
  courseKey,
  courseTitleOf,
  dayGroup,
  filterChips,
  groupByDay,
  isTodo,
  kindLabel,
  openLocally,
  readInbox,
  shownItems,
  stepSelection,
  timeShown,
  type InboxItem,
} from '../../../src/modules/Wire/inbox';
import { feedbackState, handinFiles, handinsToReturn, heldPreview, heldTexts, paragraphs, returnAllHeld, rowLetter, sizeText, thingPath, MAX_BYTES } from '../../../src/frame/wire/thing';

const inbox = (items: Record<string, unknown>[], unseen = 0) => readInbox({ items, unseen });
const one = (r: Record<string, unknown>): InboxItem => inbox([{ id: 1, ...r }]).items[0]!;

describe('inbox items', () => {
  it.each<[string, Record<string, unknown>, boolean]>([
    ['a hand-in of someone else', { verb: 'handed-in' }, true],
    ['the person\'s own hand-in', { verb: 'handed-in', mine: true }, false],
    ['a published brief', { verb: 'published', thing: { id: 3, kind: 'brief' } }, true],
    ['a published notice', { verb: 'published', thing: { id: 3, kind: 'notice' } }, false],
    ['a group invitation', { verb: 'group-invite' }, true],
  ])('%s is a to-do: %s', (_n, r, todo) => {
    expect(isTodo(one(r))).toBe(todo);
  });

  it.each<[Record<string, unknown>, string, string]>([
    [{ course: 'design-101', courseTitle: 'Design 101' }, 'design-101', 'Design 101'],
    [{ label: 'Timetable', url: '/app/tt' }, '@Timetable', 'Timetable'],
    [{ label: 'Office', verb: 'tt-change' }, '@Office', 'Office'],
    [{ label: 'Forum', url: '/forum/1' }, '', 'Community'],
  ])('%j has course key %j and title %j', (r, key, title) => {
    expect(courseKey(one(r))).toBe(key);
    expect(courseTitleOf(one(r))).toBe(title);
  });

  it('labels by the thing kind, then the verb, then the label', () => {
    expect(kindLabel(one({ thing: { id: 1, kindName: 'Brief' }, verb: 'message' }))).toBe('Brief');
    expect(kindLabel(one({ verb: 'term-ended', label: 'x' }))).toBe('Term ended');
    expect(kindLabel(one({ verb: 'odd', label: 'Report' }))).toBe('Report');
  });

  it('makes avatars of the first two words, coloured by the name', () => {
    expect(avatar('ana maria lopez').letters).toBe('AM');
    expect(avatar('Ana').color).toBe(avatar('Ana').color);
    expect(avatar('Ana').color).not.toBe(avatar('Bo').color);
  });

  it('offers a To do chip only with a to-do and course chips only with several courses', () => {
    const kinds = (items: Record<string, unknown>[]) => filterChips(inbox(items).items).map((f) => (f.kind === 'course' ? f.key : f.kind));
    expect(kinds([{ id: 1, course: 'a' }, { id: 2, course: 'a' }])).toEqual(['all', 'unseen']);
    expect(kinds([{ id: 1, course: 'a', verb: 'asked' }, { id: 2, course: 'b' }])).toEqual(['all', 'unseen', 'todo', 'a', 'b']);
  });

  it('searches text, author, thing title, course title and kind label', () => {
    const items = inbox([
      { id: 1, text: 'x', by: 'Ravi Kumar' },
      { id: 2, text: 'y', by: 'Mira', thing: { id: 4, title: 'Chair study', kindName: 'Brief' }, course: 'c', courseTitle: 'Furniture' },
      { id: 3, text: 'z' },
    ]).items;
    const ids = (q: string) => shownItems(items, { kind: 'all' }, q).map((i) => i.id);
    expect(ids('ravi')).toEqual(['1']);
    expect(ids('CHAIR')).toEqual(['2']);
    expect(ids('furniture')).toEqual(['2']);
    expect(ids('brief')).toEqual(['2']);
    expect(ids('platform')).toEqual(['3']);
  });

  it('groups by local midnight; an item without a time is earlier and shows its at text', () => {
    const now = new Date(2026, 11, 16, 15, 0);
    const at = (d: number, h = 10) => new Date(2026, 11, d, h).getTime() / 1000;
    expect([at(16, 0), at(15, 23), at(15, 0), at(10), at(9, 23), null].map((t) => dayGroup(t, now))).toEqual(['today', 'yesterday', 'yesterday', 'week', 'earlier', 'earlier']);
    const items = inbox([{ id: 1, ts: at(1) }, { id: 2 , at: 'long ago' }, { id: 3, ts: at(16) }]).items;
    expect(groupByDay(items, now).map((g) => [g.group, g.items.map((i) => i.id)])).toEqual([
      ['today', ['3']],
      ['earlier', ['1', '2']],
    ]);
    expect(timeShown(items[1]!, now)).toBe('long ago');
  });

  it('opening one item of a thing marks both seen locally and posts nothing; a plain item is posted', () => {
    const box = inbox([{ id: 1, course: 'c', thing: { id: 9 } }, { id: 2, course: 'c', thing: { id: 9 } }, { id: 3 }], 3);
    const thing = openLocally(box, box.items[0]!);
    expect(thing.post).toBeNull();
    expect(thing.inbox.items.map((i) => i.seen)).toEqual([true, true, false]);
    expect(thing.inbox.unseen).toBe(1);
    const plain = openLocally(thing.inbox, thing.inbox.items[2]!);
    expect(plain.post).toBe('3');
    expect(plain.inbox.unseen).toBe(0);
  });

  it.each<[string | null, string, string | null]>([
    [null, 'j', '1'],
    ['1', 'ArrowDown', '2'],
    ['3', 'J', '3'],
    ['1', 'k', '1'],
    ['2', 'ArrowUp', '1'],
    ['2', 'x', null],
  ])('from %s the key %s selects %s', (from, key, to) => {
    expect(stepSelection(inbox([{ id: 1 }, { id: 2 }, { id: 3 }]).items, from, key)).toBe(to);
  });
});

describe('thing pages', () => {
  it('encodes every path segment from outside', () => {
    expect(thingPath('a/../b', '7?x=1', 'file', 0)).toBe('/v1/wire/a%2F..%2Fb/thing/7%3Fx%3D1/file/0');
  });

  it.each<[number, string]>([
    [500, '1 KB'],
    [1536, '2 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1.0 MB'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it('keeps the first twelve files and refuses more than 40 MiB together', () => {
    const files = (n: number, size = 1) => Array.from({ length: n }, () => ({ size }));
    expect(handinFiles(files(15)).files).toHaveLength(12);
    expect(handinFiles([{ size: MAX_BYTES - 1 }, { size: 1 }]).tooBig).toBe(false);
    expect(handinFiles([{ size: MAX_BYTES }, { size: 1 }]).tooBig).toBe(true);
  });

  it('cuts the body into paragraphs at runs of two or more line ends', () => {
    expect(paragraphs('a\nb\n\nc\r\n\r\n\r\nd')).toEqual(['a\nb', 'c', 'd']);
  });
});

describe('held feedback', () => {
  const held = heldTexts([
    { handin: 4, kind: 'feedback', body: 'Good' },
    { handin: 2, kind: 'feedback', body: '  ' },
    { handin: 9, kind: 'feedback', body: 'Not in the list' },
    { handin: 3, kind: 'jurynote', body: 'Bold' },
  ]);

  it('reads a hand-in\'s map and a brief\'s list alike', () => {
    expect(heldTexts({ feedback: { handin: 4, kind: 'feedback', body: 'x' } })).toEqual([{ handin: 4, kind: 'feedback', body: 'x' }]);
    expect(held).toHaveLength(4);
  });

  it('returns the hand-ins with a non-blank text of that kind, in the brief\'s order then by id', () => {
    const handins = [{ id: 4 }, { id: 3 }, { id: 2 }];
    expect(handinsToReturn(handins, held, 'feedback')).toEqual([4, 9]);
    expect(handinsToReturn(handins, held, 'jurynote')).toEqual([3]);
    expect(handinsToReturn(handins, [], 'feedback')).toEqual([]);
  });

  it('tells kept, returned and none apart', () => {
    expect(feedbackState({ id: 4, state: 'returned' }, held)).toBe('kept');
    expect(feedbackState({ id: 5, state: 'returned' }, held)).toBe('returned');
    expect(feedbackState({ id: 5, state: 'open' }, held)).toBe('none');
  });

  it('shows 140 characters whole and cuts 141 to 139 and an ellipsis', () => {
    expect(heldPreview('x'.repeat(140))).toBe('x'.repeat(140));
    expect(heldPreview('x'.repeat(141))).toBe('x'.repeat(139) + '…');
  });

  it('letters rows A to Z and then from A again', () => {
    expect([0, 25, 26].map(rowLetter)).toEqual(['A', 'Z', 'A']);
  });
});

describe('returning all feedback on a brief', () => {
  const handins = [{ id: 4 }, { id: 3 }];
  const deps = (yes: boolean) => ({ confirm: vi.fn(async () => yes), queue: vi.fn(async () => {}) });

  it('asks nothing and says so when no held text has words', async () => {
    const d = deps(true);
    const r = await returnAllHeld('d1', 2, handins, heldTexts([{ handin: 4, kind: 'feedback', body: ' ' }]), 'feedback', d);
    expect(r).toEqual({ done: 'none', text: 'No feedback waits to go back on this brief.' });
    expect(d.confirm).not.toHaveBeenCalled();
    expect(d.queue).not.toHaveBeenCalled();
  });

  it('asks in the singular for one, and queues nothing when declined', async () => {
    const d = deps(false);
    const r = await returnAllHeld('d1', 2, handins, heldTexts([{ handin: 3, kind: 'feedback', body: 'Fine' }]), 'feedback', d);
    expect(d.confirm).toHaveBeenCalledWith('Return your feedback on 1 hand-in now?');
    expect(r.done).toBe('declined');
    expect(d.queue).not.toHaveBeenCalled();
  });

  it('queues one returnall item with the hand-ins in the brief\'s order', async () => {
    const d = deps(true);
    const held = heldTexts([{ handin: 3, kind: 'jurynote', body: 'a' }, { handin: 4, kind: 'jurynote', body: 'b' }]);
    const r = await returnAllHeld('d1', 2, handins, held, 'jurynote', d);
    expect(d.queue).toHaveBeenCalledWith({ course: 'd1', brief: 2, kind: 'jurynote', handins: [4, 3] });
    expect(r).toEqual({ done: 'queued', text: 'Jury notes go out on 2 hand-ins' });
  });
});
