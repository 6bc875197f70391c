import { describe, expect, it } from 'vitest';
import { ROUTES, apiPath, forumSplit, hasOutboxRoute, requestAbout, type OutboxItem } from '../../../src/frame/outbox/routes';

const ID = '0f8fad5b-d9cb-469f-a165-70867728950e';
const PIN = { owner: 'asha.r', course: 'c1', id: '20260110-101500-0a1f' };
const ABOUT = { label: '  Brief 3: a chair  ', kind: 'make' };

interface Sent {
  path: string;
  body: unknown;
  key?: string;
}

async function send(to: string, body: unknown, item: Partial<OutboxItem> = {}): Promise<Sent[]> {
  const sent: Sent[] = [];
  await ROUTES[to]!.send({
    item: { id: ID, to, due: 0, body, ...item },
    step: {},
    addStep: () => {},
    post: async (path, b, key) => {
      sent.push(key === undefined ? { path, body: b } : { path, body: b, key });
      return { id: 9 };
    },
  });
  return sent;
}

describe('routes and bodies', () => {
  const made = { kind: 'brief', label: 'Brief 3: a chair', link: '' };
  it.each<[string, unknown, Sent, Partial<OutboxItem>?]>([
    ['teacher', { course: 'c1', text: ' hi ', about: ABOUT, teachers: ['t1'] }, { path: '/v1/wire/c1/things', body: { kind: 'message', audience: 'teachers', text: 'hi', to: ['t1'], about: made }, key: ID }],
    ['teacher', { course: 'c1', text: 'hi', about: null, teachers: [] }, { path: '/v1/wire/c1/things', body: { kind: 'message', audience: 'teachers', text: 'hi' }, key: ID }],
    ['class', { course: 'c1', text: 'hi', about: ABOUT }, { path: '/v1/courses/c1/wall/notes', body: { text: 'hi' }, key: ID }],
    ['forum', { course: 'c1', text: 'Title\nBody', about: null }, { path: '/v1/courses/c1/forum/topics', body: { title: 'Title', text: 'Body' }, key: ID }],
    ['reply', { course: 'c1', thing: 12, text: 'ok', about: { label: 'x', kind: 'watch' } }, { path: '/v1/wire/c1/thing/12/reply', body: { text: 'ok', about: { kind: 'lesson', label: 'x', link: '' } }, key: ID }],
    ['comment', { course: 'c1', pin: PIN, audience: 'maker', text: 'nice', about: null }, { path: '/v1/pins/asha.r/c1/20260110-101500-0a1f/comments', body: { text: 'nice', to: 'maker' }, key: ID }],
    ['crit', { course: 'c1', crit: { date: 'mar12', for: 4 }, text: 'why?', about: null }, { path: '/v1/crit/c1/mar12', body: { action: 'ask', text: 'why?', who: 4 }, key: ID }],
    ['crit', { course: 'c1', crit: { date: 'mar12', for: 0 }, text: 'why?', about: null }, { path: '/v1/crit/c1/mar12', body: { action: 'ask', text: 'why?' }, key: ID }],
    ['room', { course: 'c1', crit: { date: 'mar12', for: 4 }, text: 'loud', about: null }, { path: '/v1/crit/c1/mar12', body: { action: 'say', text: 'loud' }, key: ID }],
    ['critnotes', { course: 'c1', date: 'mar12' }, { path: '/v1/crit/c1/mar12', body: { action: 'send-notes' }, key: ID }],
    ['coteach', { course: 'c1', text: ' as typed ' }, { path: '/v1/wire/c1/things', body: { kind: 'message', audience: 'coteachers', text: ' as typed ', about: { kind: 'other', label: 'Week 2', link: '' } }, key: ID }, { about: 'Week 2' }],
    ['coteach', { course: 'c1' }, { path: '/v1/wire/c1/things', body: { kind: 'message', audience: 'coteachers', text: '' }, key: ID }],
    ['returnall', { course: 'c1', brief: 3, kind: 'jurynote', handins: [1, 2] }, { path: '/v1/wire/c1/thing/3/return-all', body: { kind: 'jurynote', handins: [1, 2] }, key: ID }],
    ['returnall', { course: 'c1', brief: '3', kind: 'other' }, { path: '/v1/wire/c1/thing/3/return-all', body: { kind: 'feedback', handins: [] }, key: ID }],
  ])('%s', async (to, body, want, item) => {
    expect(await send(to, body, item)).toEqual([want]);
  });

  it.each<[string, unknown, string]>([
    ['teachme', { note: { id: 'n1' } }, 'not a note (400)'],
    ['class', { course: 'C1', text: 'x' }, 'no course (400)'],
    ['class', { course: 'c1', text: '   ' }, 'nothing written (400)'],
    ['class', { text: 'x' }, 'no course (400)'],
    ['reply', { course: 'c1', text: 'x', thing: 0 }, 'no thread (400)'],
    ['reply', { course: 'c1', text: 'x', thing: 1.5 }, 'no thread (400)'],
    ['comment', { course: 'c1', text: 'x', pin: { ...PIN, course: 'c2' }, audience: 'wall' }, 'no pin-up (400)'],
    ['comment', { course: 'c1', text: 'x', pin: { ...PIN, owner: '.dot' }, audience: 'wall' }, 'no pin-up (400)'],
    ['comment', { course: 'c1', text: 'x', pin: { ...PIN, id: '20260110-101500-0A1F' }, audience: 'wall' }, 'no pin-up (400)'],
    ['comment', { course: 'c1', text: 'x', pin: PIN, audience: 'all' }, 'no audience (400)'],
    ['crit', { course: 'c1', text: 'x', crit: { date: 'abc' } }, 'no crit (400)'],
    ['critnotes', { course: 'c 1', date: 'mar12' }, 'no course'],
    ['critnotes', { course: 'c1', date: 'mar-12' }, 'no crit (400)'],
    ['returnall', { course: 'c1', brief: 'x' }, 'no brief'],
    ['returnall', { course: 'c1', brief: 0 }, 'no brief (400)'],
    ['returnall', { course: 'c1', brief: 1.5 }, 'no brief (400)'],
    ['returnall', { course: 'c1', brief: -3 }, 'no brief (400)'],
    ['returnall', { course: 'c1', brief: '3/../../admin' }, 'no brief (400)'],
    ['returnall', { course: 'c1', brief: '1e3' }, 'no brief (400)'],
  ])('%s refuses %j', async (to, body, error) => {
    await expect(send(to, body)).rejects.toThrow(error);
  });

  it('knows exactly the twelve destinations', () => {
    const all = ['teachme', 'teacher', 'class', 'forum', 'reply', 'comment', 'crit', 'room', 'critnotes', 'announce', 'coteach', 'returnall'];
    expect(all.every(hasOutboxRoute)).toBe(true);
    expect(Object.keys(ROUTES).sort()).toEqual([...all].sort());
    expect(hasOutboxRoute('toString')).toBe(false);
  });

  it('encodes every path segment', () => {
    expect(apiPath('pins', 'a b/c', 'c1', '?x#y', 'comments')).toBe('/v1/pins/a%20b%2Fc/c1/%3Fx%23y/comments');
  });

  it.each([
    [{ label: 'L', kind: 'inbox' }, { kind: 'notice', label: 'L', link: '' }],
    [{ label: 'L', kind: 'easel' }, { kind: 'other', label: 'L', link: '' }],
    [{ label: 'x'.repeat(130), kind: 'lesson' }, { kind: 'lesson', label: 'x'.repeat(120), link: '' }],
    [{ label: '   ', kind: 'lesson' }, undefined],
    [null, undefined],
  ])('about %j', (about, want) => {
    expect(requestAbout(about)).toEqual(want);
  });
});

describe('forum split', () => {
  const words = (n: number) => Array.from({ length: n }, (_, i) => `w${String(i).padStart(3, '0')}`).join(' ');
  it.each([
    ['a short first line', '  Lamps  \n\n  Which lamp?  ', 'Lamps', 'Which lamp?'],
    ['one line', 'Just this', 'Just this', 'Just this'],
    ['80 characters fit', 'x'.repeat(80), 'x'.repeat(80), 'x'.repeat(80)],
  ])('%s', (_name, text, title, body) => {
    expect(forumSplit(text.trim())).toEqual({ title, text: body });
  });

  it('cuts a long first line at its last blank, keeping the whole text', () => {
    const line = words(16) + 'xx'; // 81 characters, its last blank among the first 79 at number 75
    expect(line).toHaveLength(81);
    const text = `${line}\nmore`;
    const split = forumSplit(text);
    expect(split.text).toBe(text);
    expect(split.title).toBe(`${words(15)}…`);
  });

  it('cuts at 78 characters when the last blank comes too early', () => {
    const line = `short ${'y'.repeat(75)}`;
    expect(line).toHaveLength(81);
    expect(forumSplit(line).title).toBe(`${line.slice(0, 78)}…`);
  });
});
