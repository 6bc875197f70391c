import { describe, expect, it } from 'vitest';
import {
  addPair,
  escapeHtml,
  newStoryPage,
  putDesk,
  readStoryPage,
  storyFileName,
  storyHasContent,
  storyHtml,
  storyRooms,
  storyTimeline,
  takeDeskOut,
  toggleTurning,
  type StoryEntry,
  type StoryMoment,
  type StoryPage,
} from '../../../src/modules/Companion/story';

function moment(id: string, at: number, extra: Partial<StoryMoment> = {}): StoryMoment {
  return {
    v: 1, id, at, course: 'arch-1', courseTitle: 'Studio One', origin: 'lesson', place: { tool: 'lesson', title: '', url: null, t: null },
    captions: [], captionsLang: '', words: '', kind: null, pins: [], guess: null, kept: { at, back: null, pack: false }, shared: null, room: 'arch-1', ...extra,
  };
}

const HOSTILE = `<script>alert("x")</script> & 'quoted' <img src=x onerror=alert(1)>`;
const PNG = 'data:image/png;base64,iVBORw0KGgo=';

describe('the story page record', () => {
  it('reads a stored page to its rules', () => {
    const page = readStoryPage({
      key: 'arch-1',
      desk: [{ tool: 'miro', at: 5 }, { tool: 'miro', at: 5 }, { tool: 'Bad', at: 6 }, { tool: 'figma', at: 1.5 }, { tool: 'figma', at: 0 }, ...Array.from({ length: 30 }, (_, i) => ({ tool: 'x', at: i + 10 }))],
      turning: ['m1', 'm1', 'd-miro-5', 'nope', 7],
      pairs: [{ before: 'm1', after: 'm1', line: '' }, { before: 'm1', after: 'm2', line: 'y'.repeat(400) }, { before: 'm1', after: 'zz' }],
    });
    expect(page!.desk).toHaveLength(24);
    expect(page!.desk[0]).toEqual({ tool: 'miro', at: 5 });
    expect(page!.desk[1]).toEqual({ tool: 'x', at: 10 });
    expect(page!.turning).toEqual(['m1', 'd-miro-5']);
    expect(page!.pairs).toEqual([{ before: 'm1', after: 'm2', line: 'y'.repeat(300) }]);
  });
  it.each([['-arch'], ['Arch'], [''], ['a'.repeat(81)]])('ignores the room key %j', (key) => expect(readStoryPage({ key })).toBeNull());
  it('has content with any markup', () => {
    expect(storyHasContent(newStoryPage('arch-1'))).toBe(false);
    expect(storyHasContent(toggleTurning(newStoryPage('arch-1'), 'm1'))).toBe(true);
  });
});

describe('the timeline and rooms', () => {
  const moments = [moment('m2', 3000), moment('m1', 1000), moment('m9', 500, { room: 'other', courseTitle: '' }), moment('m8', 9000, { kept: null })];
  it('orders moments and desk picks by time', () => {
    const page = { ...newStoryPage('arch-1'), desk: [{ tool: 'miro', at: 2 }] };
    expect(storyTimeline(moments, 'arch-1', page).map((e) => [e.key, e.at])).toEqual([['m1', 1000], ['d-miro-2', 2000], ['m2', 3000]]);
  });
  it('names rooms by their newest kept moment, newest first', () => {
    expect(storyRooms(moments)).toEqual([{ room: 'arch-1', title: 'Studio One' }, { room: 'other', title: 'other' }]);
  });
});

describe('story edits', () => {
  const page = { ...newStoryPage('arch-1'), desk: [{ tool: 'miro', at: 2 }] };
  const timeline = storyTimeline([moment('m1', 1000), moment('m2', 3000)], 'arch-1', page);
  it.each([
    ['the later picked first', 'm2', 'm1', { before: 'm1', after: 'm2' }],
    ['the earlier picked first', 'm1', 'd-miro-2', { before: 'm1', after: 'd-miro-2' }],
    ['an entry with itself', 'm1', 'm1', null],
    ['an entry not in the timeline', 'm1', 'm7', null],
  ])('pairs %s', (_, a, b, want) => {
    const got = addPair(page, timeline, a, b, '  it opened up  ');
    expect(got ? { before: got.pairs[0]!.before, after: got.pairs[0]!.after } : null).toEqual(want);
  });
  it('refuses a pair already there and a thirteenth pair', () => {
    const once = addPair(page, timeline, 'm1', 'm2', 'x')!;
    expect(once.pairs[0]!.line).toBe('x');
    expect(addPair(once, timeline, 'm2', 'm1', 'again')).toBeNull();
    const full: StoryPage = { ...page, pairs: Array.from({ length: 12 }, () => ({ before: 'm1', after: 'd-miro-2', line: '' })) };
    expect(addPair(full, timeline, 'm1', 'm2', '')).toBeNull();
  });
  it('puts a desk snapshot in once, at most 24, and takes it out with its marks and pairs', () => {
    expect(putDesk(page, { tool: 'miro', at: 2 })).toBe(page);
    const full = { ...page, desk: Array.from({ length: 24 }, (_, i) => ({ tool: 'x', at: i + 1 })) };
    expect(putDesk(full, { tool: 'y', at: 1 }).desk).toHaveLength(24);
    let marked = toggleTurning(toggleTurning(page, 'd-miro-2'), 'm1');
    marked = addPair(marked, timeline, 'm1', 'd-miro-2', '')!;
    marked = addPair(marked, timeline, 'm1', 'm2', '')!;
    expect(takeDeskOut(marked, 'd-miro-2')).toMatchObject({ desk: [], turning: ['m1'], pairs: [{ before: 'm1', after: 'm2' }] });
  });
});

describe('the story file', () => {
  const t = (key: string, v?: Record<string, unknown>) => (key === 'story.fileTitle' ? `My design story: ${v?.course}` : key);
  function build(moments: StoryMoment[], page: StoryPage, pictures: Record<string, string> = {}, courseTitle = 'Studio One'): string {
    const timeline: StoryEntry[] = storyTimeline(moments, 'arch-1', page);
    return storyHtml({ lang: 'en', courseTitle, timeline, page, pictures, t, when: (ms) => `T${ms}`, label: (e) => ('desk' in e ? `Desk ${e.desk.tool}` : 'Moment') });
  }
  it.each([
    ['&', '&amp;'],
    ['<b>', '&lt;b&gt;'],
    ['"q"', '&quot;q&quot;'],
    ["it's", 'it&#39;s'],
    ['&amp;', '&amp;amp;'],
  ])('escapes %j', (raw, want) => expect(escapeHtml(raw)).toBe(want));
  it.each([
    ['words', { words: HOSTILE }],
    ['course title', {}],
  ])('carries hostile %s only as text', (where, extra) => {
    const page = { ...newStoryPage('arch-1'), pairs: [{ before: 'm1', after: 'm2', line: HOSTILE }] };
    const html = build([moment('m1', 1, extra), moment('m2', 2)], page, {}, where === 'course title' ? HOSTILE : 'Studio One');
    expect(html).not.toContain('<script');
    expect(html).not.toContain('<img src=x');
    expect(html).toContain('&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;quoted&#39;');
  });
  it('carries pictures only of Easel moments with an image data URL', () => {
    const moments = [moment('m1', 1, { origin: 'easel' }), moment('m2', 2), moment('m3', 3, { origin: 'easel' }), moment('m4', 4, { origin: 'easel' })];
    const html = build(moments, newStoryPage('arch-1'), { m1: PNG, m2: PNG, m3: 'data:image/svg+xml;base64,PHN2Zz4=', m4: `${PNG}"onload="x` });
    expect(html.match(/<img /g)).toHaveLength(1);
    expect(html).toContain(`<img src="${PNG}" alt="story.picAlt">`);
  });
  it('marks turning points, lists pairs with ? for a lost entry, and leaves out desk words', () => {
    const page: StoryPage = { ...newStoryPage('arch-1'), desk: [{ tool: 'miro', at: 1 }], turning: ['m1'], pairs: [{ before: 'm1', after: 'm7', line: ' ' }] };
    const html = build([moment('m1', 5, { words: 'first try' })], page);
    expect(html).toContain('<li class="turning"><p>T5 · Moment · <b>story.turning</b></p><p>first try</p></li>');
    expect(html).toContain('<li><p>T1000 · Desk miro</p></li>');
    expect(html).toContain('<h2>story.pairs</h2>\n<ul><li><p>T5 → ?</p></li></ul>');
    expect(html.startsWith('<!DOCTYPE html>\n<html lang="en">')).toBe(true);
  });
  it('names the file after the room and the local time', () => {
    expect(storyFileName('r'.repeat(50), new Date(2026, 2, 9, 7, 5, 3))).toBe(`qovi-story-${'r'.repeat(40)}-2026-03-09-070503.html`);
  });
});
