import { describe, expect, it, vi } from 'vitest';
import { environmentTools, linkStep, nowRecord, overlaysAfter, paneSnapshot, roomKeyAction, roomReducer, roomSetters, roomStart, roomTools, toolAddress, type RoomKey, type RoomStartInput } from '../../../src/modules/LessonRoom/roomModel';
import { parseArrangement as readDesk } from '../../../src/frame/desk/arrangement';
import { ROOM_TOOLS } from '../../../src/modules/LessonRoom/panes';

const L = (n: number) => ({ url: `https://s/lesson/${n}/`, title: `L${n}` });
const input = (over: Partial<RoomStartInput> = {}): RoomStartInput => ({
  slug: 'form',
  last: null,
  sections: [{ title: 'Week 1', lessons: [L(1), L(2)] }],
  lessons: [],
  teacher: false,
  week: null,
  next: null,
  site: 'https://s',
  opening: {},
  brief: null,
  desk: readDesk(null),
  available: ROOM_TOOLS,
  narrow: false,
  cc: false,
  upNext: [],
  ...over,
});

describe('the lesson room as it opens', () => {
  it.each([
    ['the resumed lesson first', { resumeUrl: 'https://s/lesson/2/#t', openAt: 'https://s/lesson/1/' }, 'https://s/lesson/2/#t'],
    ['a resumed lesson with no address keeps it', { resumeUrl: '', openAt: 'https://s/lesson/1/' }, ''],
    ['then the lesson the opener named', { openAt: 'https://s/lesson/2/' }, 'https://s/lesson/2/'],
    ['an empty named lesson falls back to the course', { openAt: '' }, 'https://s/lesson/1/'],
    ['then the lesson last watched here', { last: 'https://s/lesson/2/' }, 'https://s/lesson/2/'],
    ['the given lessons when there are no sections', { sections: [], lessons: [L(7)] }, 'https://s/lesson/7/'],
    ['the course page when there is nothing', { sections: [], lessons: [] }, 'https://s/course/form/'],
  ])('%s', (_, over, url) => {
    expect(roomStart(input(over)).lessonUrl).toBe(url);
  });

  it('starts on the asked tool, else the last tool used here (never Kelmhub), else the lessons', () => {
    expect(roomStart(input({ opening: { front: 'design' }, desk: readDesk('{"last":"sketch"}') })).front).toBe('design');
    expect(roomStart(input({ desk: readDesk('{"last":"sketch"}') })).front).toBe('sketch');
    expect(roomStart(input({ desk: readDesk('{"last":"kelmhub"}') })).front).toBe('lessons');
    expect(roomStart(input({ desk: readDesk('{"last":"nope"}') })).front).toBe('lessons');
    expect(roomStart(input({ desk: readDesk('{"last":"sketch"}'), available: ['lessons', 'design'] })).front).toBe('lessons');
  });

  it('takes the asked view and screen, else the desk kept on this computer', () => {
    expect(roomStart(input({ opening: { view: 'make', screen: 'reel' } }))).toMatchObject({ view: 'make', screen: { kind: 'reel' } });
    expect(roomStart(input({ opening: { screen: 'onion' } })).screen).toBeNull();
    expect(roomStart(input({ desk: readDesk('{"easel":true}') })).view).toBe('side');
    expect(roomStart(input({ desk: readDesk('{"easel":true}'), narrow: true })).view).toBe('make');
    expect(roomStart(input({ desk: readDesk('{"easel":false}') })).view).toBe('watch');
  });

  it('keeps what it was handed: the brief, captions, Up next and the window width', () => {
    const brief = { id: 3, title: 'Stool' } as unknown as RoomStartInput['brief'];
    expect(roomStart(input({ brief, cc: true, narrow: true, upNext: [L(2)] }))).toMatchObject({ brief, cc: true, narrow: true, upNext: [L(2)], speed: 1, active: 'main' });
  });
});

describe('changes to the room', () => {
  it('sets a member by value or by updater, and keeps the same state when nothing changes', () => {
    const s = roomStart(input());
    const a = roomReducer(s, { key: 'asking', to: true });
    expect(a.asking).toBe(true);
    expect(a).not.toBe(s);
    expect(roomReducer(a, { key: 'asking', to: true })).toBe(a);
    const m = roomReducer(a, { key: 'moment', to: { t: 5, d: 60, playing: true, muted: false } as never });
    expect(roomReducer(m, { key: 'moment', to: (x) => (x ? { ...x, playing: false } : x) }).moment).toMatchObject({ t: 5, playing: false });
    expect(roomReducer(s, { key: 'moment', to: (x) => (x ? { ...x, playing: false } : x) })).toBe(s);
  });

  it('offers a setter per member that dispatches its change', () => {
    const dispatch = vi.fn();
    const set = roomSetters(dispatch, roomStart(input()));
    set.setFront('design');
    set.setLoop(null);
    expect(dispatch.mock.calls).toEqual([[{ key: 'front', to: 'design' }], [{ key: 'loop', to: null }]]);
    expect(Object.keys(set)).toContain('setPlayerMoment');
  });
});

describe('the course tools of the room', () => {
  const state = {
    environment: 'iitb',
    environments: [
      { id: 'other', tools: [{ id: 'design' }] },
      { id: 'iitb', tools: [{ id: 'lessons', home: 'https://s//', start: 'https://s/start' }, { id: 'kelmhub', start: 'https://k/', home: 'https://k/home' }, { id: 'sketch', home: 'https://sk/' }, { id: 'ai', start: 'https://ai/' }] },
    ],
  };

  it('reads the tools of the current environment', () => {
    expect(environmentTools(state).map((t) => t.id)).toEqual(['lessons', 'kelmhub', 'sketch', 'ai']);
    expect(environmentTools(null)).toEqual([]);
    expect(environmentTools({ environment: 'x', environments: 'no' })).toEqual([]);
  });

  it.each([
    [[], ['lessons', 'kelmhub', 'sketch', 'ai']],
    [['ai'], ['lessons', 'kelmhub', 'sketch']],
    [['sketch'], ['lessons', 'kelmhub', 'ai']],
  ])('without %j offers %j', (off, tools) => {
    expect(roomTools(environmentTools(state), (p) => !(off as string[]).includes(p))).toEqual({ site: 'https://s', available: tools });
  });

  it('opens Kelmhub at its start and the others at their start or home', () => {
    const tools = environmentTools(state);
    expect([toolAddress(tools, 'kelmhub'), toolAddress(tools, 'sketch'), toolAddress(tools, 'lessons'), toolAddress(tools, 'design')]).toEqual(['https://k/', 'https://sk/', 'https://s/start', '']);
  });
});

describe('what the room hands on', () => {
  const moment = { t: 42.7, d: 600, playing: true, muted: false } as never;

  it('makes a caught moment of the front pane with its place and captions', () => {
    expect(paneSnapshot('lessons', 'data:x', { title: 'Lines – Week 1', url: 'https://s/lesson/1/#kelm-t=3' }, { t: 12.9, lang: 'hi', lines: [[2, ' b '], [1, 'a']] }, moment)).toEqual({
      picture: 'data:x',
      origin: 'lesson',
      place: { tool: 'lessons', title: 'Lines', url: 'https://s/lesson/1/', t: 12 },
      captions: [[1, 'a'], [2, 'b']],
      captionsLang: 'hi',
    });
    expect(paneSnapshot('lessons', null, null, null, moment)).toMatchObject({ picture: undefined, place: { title: '', url: '', t: 42 }, captions: [], captionsLang: '' });
    expect(paneSnapshot('design', 'p', { title: 'Board', url: 'https://d/' }, null, moment)).toMatchObject({ origin: 'tool', place: { tool: 'design', t: null } });
  });

  it('keeps for the now card the course and, for a web lesson, where in it', () => {
    expect(JSON.parse(nowRecord('form', { title: 'L1', url: 'https://s/lesson/1/#x' }, 30, 600))).toEqual({
      watch: { slug: 'form', tool: 'lessons' },
      slot: 'watch',
      lesson: { slug: 'form', title: 'L1', url: 'https://s/lesson/1/', t: 30, d: 600 },
    });
    expect(JSON.parse(nowRecord('form', { title: 'L1', url: 'file:///x' }, 0, null))).toEqual({ watch: { slug: 'form', tool: 'lessons' }, slot: 'watch' });
    expect(JSON.parse(nowRecord('form', { title: 'ड'.repeat(300), url: 'https://s/' }, 0, null)).lesson.title).toHaveLength(200);
  });
});

describe("the room's keys", () => {
  const key = (over: Partial<RoomKey>): RoomKey => ({ view: null, easelKey: false, catchKey: false, leaveKey: false, typing: false, ...over });
  const all = ['watch', 'side', 'make'] as const;
  it.each([
    ['a view offered, the lesson in front', key({ view: 'side' }), 'lessons', all, { kind: 'view', view: 'side' }],
    ['a view not offered', key({ view: 'side' }), 'lessons', ['watch', 'make'], null],
    ['a view with another tool in front', key({ view: 'make' }), 'design', all, null],
    ['the Easel key, even while typing', key({ easelKey: true, typing: true }), 'design', all, { kind: 'easel' }],
    ['catching', key({ catchKey: true }), 'lessons', all, { kind: 'catch' }],
    ['catching while typing', key({ catchKey: true, typing: true }), 'lessons', all, null],
    ['leaving', key({ leaveKey: true }), 'design', all, { kind: 'leave' }],
    ['leaving while typing', key({ leaveKey: true, typing: true }), 'design', all, null],
    ['any other key', key({}), 'lessons', all, null],
  ] as const)('%s', (_, k, front, offered, action) => expect(roomKeyAction(k, front, offered)).toEqual(action));
});

describe('the overlays over the stage', () => {
  it('takes the still picture with the first overlay only, and keeps the same list when nothing changes', () => {
    const one = overlaysAfter([], 'ask', true);
    expect(one).toEqual({ all: ['ask'], first: true });
    const two = overlaysAfter(one.all, 'menu', true);
    expect(two).toEqual({ all: ['ask', 'menu'], first: false });
    expect(overlaysAfter(two.all, 'ask', true).all).toBe(two.all);
    expect(overlaysAfter(two.all, 'other', false).all).toBe(two.all);
    expect(overlaysAfter(two.all, 'ask', false)).toEqual({ all: ['menu'], first: false });
  });
});

describe('a room link from a pane page', () => {
  const has = (all: string[]) => (p: string) => all.includes(p);
  const show = (over: object) => ({ kind: 'show', view: null, tool: null, markup: false, prompt: null, ...over });
  it.each([
    ['opens a tool the room has', { do: 'open', tool: 'design', prompt: null }, ['lessons', 'design'], false, show({ tool: 'design' })],
    ['opens the Easel beside the lesson', { do: 'open', tool: 'easel', prompt: null }, ['lessons'], false, show({ view: 'side' })],
    ['opens the Easel alone on a narrow window', { do: 'open', tool: 'easel', prompt: null }, ['lessons'], true, show({ view: 'make' })],
    ['takes a tool the room lacks to the Easel', { do: 'open', tool: 'design', prompt: null }, ['lessons'], false, show({ view: 'side' })],
    ['asks the AI a question', { do: 'open', tool: 'ai', prompt: 'why?' }, ['lessons', 'ai'], false, show({ tool: 'ai', prompt: 'why?' })],
    ['freezes a tool for markup', { do: 'markup', tool: 'design', intent: 'look', from: null }, ['lessons', 'design'], false, show({ tool: 'design', markup: true })],
    ['marks up on the Easel when the tool is not there', { do: 'markup', tool: 'design', intent: 'pin', from: null }, ['lessons'], false, show({ view: 'side' })],
    ['goes to a time in the lesson', { do: 'lesson', t: 42 }, [], false, { kind: 'lesson', t: 42 }],
    ['closes the floating lesson', { do: 'float-close' }, [], false, { kind: 'floatClose' }],
  ] as const)('%s', (_, link, panes, narrow, step) => expect(linkStep(link as never, has([...panes]), narrow)).toEqual(step));
});
