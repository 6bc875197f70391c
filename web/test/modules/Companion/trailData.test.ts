import { describe, expect, it } from 'vitest';
import { newTrailPage, type TrailDecision } from '../../../src/modules/Companion/trail';
import { createTrailSession, readServerView, type Api } from '../../../src/modules/Companion/trailData';
import { packDecisions, packKey, writePackDecisions } from '../../../src/modules/Companion/trailPack';
import { inboxBriefs, weekWindow } from '../../../src/modules/Companion/briefs';
import { ApiError, errorText } from '../../../src/frame/apiCore';
import { clientOver } from './clientOver';

const decision = (id: string, extra: Partial<TrailDecision> = {}): TrailDecision => ({
  id, at: new Date(2026, 2, 2, 9).getTime(), topic: 'form', q: `Steel or teak ${id}?`, opts: [{ t: 'Steel' }, { t: 'Teak', ai: true }], choice: 1, why: 'warm', sure: 3,
  pct: 80, crit: [], mx: null, out: null, links: [{ kind: 'moment', key: 'm1', label: 'a moment' }, { kind: 'take', key: 't1', label: 'take one' }], prompt: null, aiq: null, qovi: null, ...extra,
});

function fakes(stored: unknown[] = [], fail: { save?: string; post?: string; list?: string } = {}) {
  const saves: Record<string, unknown>[] = [];
  const posts: { path: string; body: Record<string, unknown>; key: string }[] = [];
  const store = clientOver(async (name: string, args?: Record<string, unknown>) => {
    if (name === 'qovi_items') {
      if (fail.list) throw new Error(`[io] ${fail.list}`);
      return stored;
    }
    if (name === 'qovi_item_save') {
      if (fail.save) throw new Error(`Error: [x-1] ${fail.save} (500)`);
      saves.push(args!);
    }
    return null;
  });
  let n = 0;
  const api: Api = async (path, options) => {
    if (!options?.method) return { role: 'student', teachers: ['Asha Rao'], shared: { n: 4 } };
    if (fail.post) throw new Error(`${fail.post} (503)`);
    posts.push({ path, body: options.body as Record<string, unknown>, key: options.key! });
    return { role: 'student', teachers: ['Asha Rao', 'Ben'], shared: null };
  };
  const session = createTrailSession({ store, api, course: 'form-101', brief: 3, title: ' Stool ', teacher: false, uuid: () => `u${++n}` });
  return { session, saves, posts, fail };
}

describe('the trail on this computer', () => {
  it('reads this course\'s pages and prefs, and this brief\'s page', async () => {
    const mine = { ...newTrailPage('form-101', 3, 'Old title'), decisions: [decision('d1')] };
    const { session } = fakes([mine, newTrailPage('form-101', 4, 'Other'), newTrailPage('type-201', 3, 'Elsewhere'), { v: 1, key: 'form-101--term', course: 'form-101', pool: true, shareTerm: 'yes' }]);
    await session.load();
    const s = session.get();
    expect(s.page.decisions.map((d) => d.id)).toEqual(['d1']);
    expect(s.pages.map((p) => p.key).sort()).toEqual(['form-101--3', 'form-101--4']);
    expect(s.prefs).toMatchObject({ pool: true, shareTerm: false });
    expect(s.last).toEqual({ trail: false, pool: true, term: false });
    expect(s.view?.shared).toEqual({ n: 4 });
  });

  it('saves with the brief\'s title, then tells the server what is shared, each post under a fresh key', async () => {
    const { session, saves, posts } = fakes();
    await session.load();
    const page = { ...session.get().page, decisions: [decision('d1')], share: { trail: true, sure: false } };
    expect(await session.savePage(page)).toBeNull();
    expect(saves).toHaveLength(1);
    expect(JSON.parse(String(saves[0]!.json)).title).toBe('Stool');
    expect(posts.map((p) => [p.path, p.key])).toEqual([['/v1/courses/form-101/dtrail/share', 'dt-u1']]);
    const sent = (posts[0]!.body.decisions as Record<string, unknown>[])[0]!;
    expect(sent).not.toHaveProperty('sure');
    expect(sent.links).toEqual([{ kind: 'take', label: 'take one' }]);
    expect(session.get().view?.teachers).toEqual(['Asha Rao', 'Ben']);
    // Turning sharing off posts "off" once; saving again with nothing shared posts nothing.
    await session.savePage({ ...session.get().page, share: { trail: false, sure: false } });
    await session.savePage(session.get().page);
    expect(posts.slice(1).map((p) => p.body)).toEqual([{ brief: 3, off: true }]);
  });

  it('keeps the screen\'s state and sends nothing when the store refuses', async () => {
    const { session, posts } = fakes([], { save: 'no room on disk' });
    await session.load();
    const err = await session.savePage({ ...session.get().page, decisions: [decision('d1')], share: { trail: true, sure: true } });
    expect(err).toBe('no room on disk');
    expect(session.get().page.decisions).toEqual([]);
    expect(posts).toEqual([]);
  });

  it('stores nothing over a trail it could not read, and saves again once it has read it', async () => {
    const mine = { ...newTrailPage('form-101', 3, 'Stool'), decisions: [decision('d1')] };
    const { session, saves, posts, fail } = fakes([mine], { list: 'the store is locked' });
    await session.load();
    expect(session.get().readErr).toBe('the store is locked');
    const err = await session.savePage({ ...session.get().page, decisions: [decision('d2')] });
    expect(err).toBe('the store is locked');
    expect(await session.savePrefs({ ...session.get().prefs, pool: true })).toBe('the store is locked');
    expect([saves, posts]).toEqual([[], []]);
    delete fail.list;
    await session.load();
    expect(session.get().readErr).toBeNull();
    expect(session.get().page.decisions.map((d) => d.id)).toEqual(['d1']);
    expect(await session.savePage({ ...session.get().page, decisions: [...session.get().page.decisions, decision('d2')] })).toBeNull();
    expect(JSON.parse(String(saves[0]!.json)).decisions.map((d: { id: string }) => d.id)).toEqual(['d1', 'd2']);
  });

  it('shows a failed sync and tries again with the state of the last good one', async () => {
    const { session } = fakes([], { post: 'server busy' });
    await session.load();
    await session.savePrefs({ ...session.get().prefs, shareTerm: true });
    expect(session.get().syncErr).toBe('server busy');
    expect(session.get().last.term).toBe(false);
  });
});

describe('what the screens read', () => {
  it.each([
    [new ApiError({ kind: 'http', code: 'dt-no', status: 403, message: 'not allowed' }), 'not allowed'],
    ['plain words', 'plain words'],
  ])('error text of %s', (e, want) => expect(errorText(e)).toBe(want));

  it('reads a teacher\'s view, hiding nothing it does not have', () => {
    const v = readServerView({
      role: 'teacher', size: 20, students: [{ id: 7, name: 'Ravi', shared: true, sure: false, decisions: [{ id: 'd1', date: '2026-03-02', topic: 'use', q: 'Q?', opts: [{ t: 'a' }, { t: 'b' }], choice: 0, why: '', out: null }], term: [{ sure: 3, n: 2, as: 1, done: 1, open: 1 }] }],
      pool: { students: 8, topics: [{ topic: 'use', n: 7, other: 2 }] },
    })!;
    expect(v.role).toBe('teacher');
    expect(v.students[0]).toMatchObject({ id: '7', shared: true, sure: false });
    expect(v.students[0]!.decisions[0]!.q).toBe('Q?');
    expect(v.students[0]!.term![0]).toEqual({ sure: 3, n: 2, as: 1, partly: 0, other: 0, done: 1, open: 1 });
    expect(v.pool).toEqual({ students: 8, topics: [{ topic: 'use', n: 7, other: 2 }] });
  });

  it('finds each brief of the inbox once, with its course', () => {
    const item = (id: unknown, kind = 'brief', course = 'form-101') => ({ course, courseTitle: 'Form', thing: { id, kind, title: `Brief ${id}` } });
    expect(inboxBriefs({ items: [item(3), item(3), item('4'), item(5, 'notice'), item(6, 'brief', '../x'), item('x')] }, { 'form-101': 'Form and Space' })).toEqual([
      { course: 'form-101', brief: 3, title: 'Brief 3', courseTitle: 'Form and Space' },
      { course: 'form-101', brief: 4, title: 'Brief 4', courseTitle: 'Form and Space' },
    ]);
  });

  it('gives a week as local midnights', () => {
    expect(weekWindow('2026-03-02')).toEqual({ start: new Date(2026, 2, 2).getTime(), end: new Date(2026, 2, 9).getTime() });
  });
});

describe('the evidence pack draft', () => {
  const storage = () => {
    const m = new Map<string, string>();
    return { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v), m } as unknown as Storage & { m: Map<string, string> };
  };
  it('creates the draft when missing and writes only its decisions', () => {
    const s = storage();
    expect(writePackDecisions(s, 'sam', 'form-101', [{ id: 'd1' }])).toBe(true);
    expect(JSON.parse(s.getItem(packKey('sam', 'form-101'))!)).toEqual({ pack: {}, ai: [], aiIncluded: false, photosAgreed: false, decisions: [{ id: 'd1' }] });
    expect(packDecisions(s, 'sam', 'form-101')).toEqual([{ id: 'd1' }]);
  });
  it('leaves the draft as it was when storage refuses', () => {
    const s = storage();
    writePackDecisions(s, 'sam', 'form-101', [{ id: 'd1' }]);
    s.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    expect(writePackDecisions(s, 'sam', 'form-101', [{ id: 'd2' }])).toBe(false);
    expect(packDecisions(s, 'sam', 'form-101')).toEqual([{ id: 'd1' }]);
  });
});
