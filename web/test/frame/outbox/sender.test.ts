import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createOutboxSender, type OutboxItem, type OutboxSender } from '../../../src/frame/outbox';
import type { PageEvent } from '../../../src/frame/outbox/routes';
import { FakeCore } from './fakeCore';

const T0 = 1_750_000_000_000;
let core: FakeCore;
let events: PageEvent[];
let offlineSeen: unknown[];
let ids: number;

function makeSender(on: FakeCore = core): OutboxSender {
  return createOutboxSender({
    core: on.client,
    post: on.post,
    now: () => Date.now(),
    uuid: () => `00000000-0000-4000-8000-${String(++ids).padStart(12, '0')}`,
    emit: (e) => events.push(e),
    failed: (e) => offlineSeen.push(e),
  });
}

const wait = (ms: number) => vi.advanceTimersByTimeAsync(ms);

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
  core = new FakeCore();
  events = [];
  offlineSeen = [];
  ids = 0;
});
afterEach(() => vi.useRealTimers());

async function queued(s: OutboxSender, to: string, body: unknown, more: Partial<OutboxItem> = {}): Promise<OutboxItem> {
  const item = { ...s.newOutboxItem(to, 'label', 'words', null, body), ...more };
  await s.putInOutbox(item);
  return item;
}

const classBody = { course: 'c1', text: ' hello ', about: null };

describe('due rule and taking back', () => {
  it('waits 7 s before the first attempt, and a take back in time sends nothing', async () => {
    const s = makeSender();
    s.setOutboxUser('sam');
    const first = await queued(s, 'class', classBody);
    await wait(6500);
    expect(core.gatewayCalls).toEqual([]);
    expect(await s.takeFromOutbox(first.id)).toBe(true);
    const second = await queued(s, 'class', classBody);
    await wait(7600);
    expect(core.gatewayCalls).toHaveLength(1);
    expect(core.gatewayCalls[0]).toEqual({ path: '/v1/courses/c1/wall/notes', method: 'POST', body: { text: 'hello' }, key: second.id });
    expect(core.item(second.id)).toBeUndefined();
    expect(await s.takeFromOutbox(second.id)).toBe(false);
  });

  it('cannot take back an item under way', async () => {
    let release: () => void = () => {};
    core.server = () => new Promise((r) => (release = () => r({}))); // the server is slow
    const s = makeSender();
    s.setOutboxUser('sam');
    const item = await queued(s, 'class', classBody, { due: T0 });
    await wait(300);
    expect(core.sending.has(item.id)).toBe(true);
    expect(await s.takeFromOutbox(item.id)).toBe(false);
    release();
    await wait(0);
    expect(core.item(item.id)).toBeUndefined();
  });

  it('sends a teaching note of the fallback at the next run, without a key', async () => {
    const s = makeSender();
    s.setOutboxUser('sam');
    const note = { id: 'n1', at: T0, words: 'Slow down on slide 4', course: 'c1', courseTitle: 'C1', about: null, lesson: null };
    const item = s.newOutboxItem('teachme', 'Teaching notes', 'Slow down', null, { note });
    await s.putInOutbox({ ...item, due: item.at! });
    await wait(250);
    expect(core.gatewayCalls).toEqual([{ path: '/v1/teaching-notes', method: 'POST', body: note }]);
    expect(events).toEqual([{ name: 'kelm-teachnotes' }]);
  });
});

describe('failures, back-off and the stop rule', () => {
  it.each([
    ['404 stops at once', 'No such course (404)', true, 'No such course'],
    ['400 of a route check stops', 'Error: nothing written (400)', true, 'nothing written'],
    ['403 of View as stops', 'Not in View as: nothing you do here is real. (403)', true, 'Not in View as: nothing you do here is real.'],
    ['401 is retried', 'expired (401)', false, 'expired'],
    ['408 is retried', 'slow (408)', false, 'slow'],
    ['409 is retried', 'busy (409)', false, 'busy'],
    ['429 is retried', 'too many (429)', false, 'too many'],
    ['503 is retried', 'down (503)', false, 'down'],
    ['a lost connection is retried', 'could not reach the Kelm gateway: refused', false, 'could not reach the Kelm gateway: refused'],
  ])('%s', async (_name, failure, stopped, error) => {
    core.server = () => Promise.reject(failure);
    const s = makeSender();
    const told: OutboxItem[] = [];
    s.onOutboxStopped((i) => told.push(i));
    s.setOutboxUser('sam');
    const item = await queued(s, 'class', classBody, { due: T0 });
    await wait(250);
    const stored = core.item(item.id)!;
    expect(stored).toMatchObject({ tries: 1, error, step: {} });
    expect(stored.state).toBeUndefined();
    if (stopped) {
      expect(stored.stopped).toBe(true);
      expect(stored.next).toBeUndefined();
      expect(told.map((i) => i.id)).toEqual([item.id]);
    } else {
      expect(stored.stopped).toBeUndefined();
      expect(stored.next).toBe(Date.now() + 5000);
      expect(told).toEqual([]);
    }
    expect(offlineSeen).toEqual([failure]);
  });

  it('never tries a stopped item again', async () => {
    core.server = () => Promise.reject('gone (410)');
    const s = makeSender();
    s.setOutboxUser('sam');
    await queued(s, 'class', classBody, { due: T0 });
    await wait(10_000);
    expect(core.gatewayCalls).toHaveLength(1);
  });

  it('backs off 5, 10, 20, 40, 80 s and then 120 s', async () => {
    const failedAt: number[] = [];
    core.server = () => {
      failedAt.push(Date.now());
      return Promise.reject('down (503)');
    };
    const s = makeSender();
    s.setOutboxUser('sam');
    const item = await queued(s, 'class', classBody, { due: T0 });
    const waits: number[] = [];
    for (let attempt = 1; attempt <= 8; attempt++) {
      while (core.gatewayCalls.length < attempt) await wait(1000);
      waits.push((core.item(item.id)!.next as number) - failedAt[attempt - 1]!);
    }
    expect(waits).toEqual([5000, 10_000, 20_000, 40_000, 80_000, 120_000, 120_000, 120_000]);
  });

  it('stops serving the person after "signed-out", keeping the item for later', async () => {
    core.server = () => Promise.reject('signed-out');
    const s = makeSender();
    s.setOutboxUser('sam');
    const item = await queued(s, 'class', classBody, { due: T0 });
    await wait(250);
    expect(core.item(item.id)).toMatchObject({ tries: 1, error: 'signed-out', next: Date.now() + 5000 });
    expect(s.outboxUser()).toBeNull();
    await expect(s.putInOutbox(s.newOutboxItem('class', 'l', 't', null, classBody))).rejects.toThrow('signed-out');
    await wait(60_000);
    expect(core.gatewayCalls).toHaveLength(1);
  });

  it('retries a destination without a route', async () => {
    const s = makeSender();
    s.setOutboxUser('sam');
    const item = await queued(s, 'postcard', {}, { due: T0 });
    await wait(250);
    expect(core.item(item.id)).toMatchObject({ tries: 1, error: 'this destination has no route yet', next: Date.now() + 5000 });
    expect(core.item(item.id)!.stopped).toBeUndefined();
  });

  it.each([
    ['class', true],
    ['critnotes', false],
    ['announce', false],
    ['coteach', false],
    ['returnall', false],
  ])('a course that is not a slug: %s stopped %s', async (to, stopped) => {
    const s = makeSender();
    s.setOutboxUser('sam');
    const item = await queued(s, to, { course: 'Not A Slug', text: 'x', date: 'abcd', brief: 1 }, { due: T0 });
    await wait(250);
    expect(core.item(item.id)).toMatchObject({ error: 'no course' });
    expect(core.item(item.id)!.stopped === true).toBe(stopped);
    expect(core.gatewayCalls).toEqual([]);
  });

  it('sends again with the same key when finishing a delivered item failed', async () => {
    core.failDone = true;
    const s = makeSender();
    s.setOutboxUser('sam');
    const item = await queued(s, 'class', classBody, { due: T0 });
    await wait(250);
    expect(core.item(item.id)).toMatchObject({ tries: 1, error: 'disk full' });
    core.failDone = false;
    await wait(6000);
    expect(core.gatewayCalls.map((c) => c.key)).toEqual([item.id, item.id]);
    expect(core.item(item.id)).toBeUndefined();
  });

  it('drops a claimed text that is not JSON', async () => {
    const id = '00000000-0000-4000-8000-00000000abcd';
    core.waiting.set(id, '{"id":"x"');
    // Listed as a broken file could be after a release; the claim hands back the broken text.
    const plain = core.invoke;
    core.invoke = async (name, args) => (name === 'outbox_list' ? (core.waiting.has(id) ? [{ id, to: 'class', due: 0 }] : []) : plain(name, args));
    const s = makeSender();
    s.setOutboxUser('sam');
    await wait(250);
    expect(core.waiting.has(id) || core.sending.has(id)).toBe(false);
    expect(core.gatewayCalls).toEqual([]);
  });
});

describe('the announce two-step', () => {
  it('keeps the notice number, so the retry only sends it', async () => {
    let sends = 0;
    core.server = (call) => {
      if (call.path === '/v1/wire/c1/things') return { id: 42 };
      sends++;
      if (sends === 1) return Promise.reject('down (503)');
      return {};
    };
    const s = makeSender();
    s.setOutboxUser('sam');
    const item = await queued(s, 'announce', { course: 'c1', title: 'Jury moved', body: 'To Friday' }, { due: T0 });
    await wait(250);
    expect(core.item(item.id)).toMatchObject({ step: { thing: 42 }, tries: 1 });
    await wait(6000);
    expect(core.gatewayCalls).toEqual([
      { path: '/v1/wire/c1/things', method: 'POST', body: { kind: 'notice', title: 'Jury moved', body: 'To Friday', ai: false }, key: item.id },
      { path: '/v1/wire/c1/thing/42/send', method: 'POST', body: {}, key: `${item.id}:send` },
      { path: '/v1/wire/c1/thing/42/send', method: 'POST', body: {}, key: `${item.id}:send` },
    ]);
    expect(core.item(item.id)).toBeUndefined();
    expect(events).toEqual([{ name: 'kelm-inbox' }]);
  });

  it('fails when the server made no notice', async () => {
    core.server = () => ({});
    const s = makeSender();
    s.setOutboxUser('sam');
    const item = await queued(s, 'announce', { course: 'c1', title: 't' }, { due: T0 });
    await wait(250);
    expect(core.item(item.id)).toMatchObject({ error: 'the notice was not made', step: {} });
  });
});

describe('the loop', () => {
  it('claims nothing while offline, lists every second, and sends soon after coming back', async () => {
    const s = makeSender();
    s.setOutboxUser('sam');
    s.setOutboxOnline(false);
    const item = await queued(s, 'class', classBody, { due: T0 });
    core.log = [];
    await wait(3000);
    expect(core.log.filter((n) => n === 'outbox_claim')).toEqual([]);
    expect(core.log.filter((n) => n === 'outbox_list').length).toBeGreaterThanOrEqual(3);
    s.setOutboxOnline(true);
    await wait(250);
    expect(core.gatewayCalls.map((c) => c.key)).toEqual([item.id]);
  });

  it('goes idle while only stopped items remain', async () => {
    core.server = () => Promise.reject('gone (410)');
    const s = makeSender();
    s.setOutboxUser('sam');
    await queued(s, 'class', classBody, { due: T0 });
    await wait(1500);
    core.log = [];
    await wait(5000);
    expect(core.log).toEqual([]);
  });

  it('delivers an item once when two pages run', async () => {
    const a = makeSender();
    const b = makeSender();
    a.setOutboxUser('sam');
    b.setOutboxUser('sam');
    for (let i = 0; i < 3; i++) await queued(a, 'class', classBody, { due: T0 });
    await wait(3000);
    expect(core.gatewayCalls).toHaveLength(3);
    expect(new Set(core.gatewayCalls.map((c) => c.key)).size).toBe(3);
  });

  it('claims nothing for a name other than the signed-in one', async () => {
    core.signedIn = 'Sam';
    const s = makeSender();
    s.setOutboxUser('sam');
    const item = await queued(s, 'class', classBody, { due: T0 });
    await wait(2000);
    expect(core.gatewayCalls).toEqual([]);
    expect(core.waiting.has(item.id)).toBe(true);
  });

  it('gives an item back unchanged when the person changed during the claim', async () => {
    const plain = core.invoke;
    let s: OutboxSender | null = null;
    core.invoke = async (name, args) => {
      const answer = await plain(name, args);
      if (name === 'outbox_claim') s!.setOutboxUser('kim');
      return answer;
    };
    s = makeSender();
    s.setOutboxUser('sam');
    const item = await queued(s, 'class', classBody, { due: T0 });
    await wait(250);
    expect(core.gatewayCalls).toEqual([]);
    expect(core.item(item.id)).toEqual(JSON.parse(JSON.stringify(item)));
    expect(core.waiting.has(item.id)).toBe(true);
  });

  it('tells watchers, sent listeners and the page', async () => {
    const s = makeSender();
    const sent: string[] = [];
    let changes = 0;
    s.onOutboxSent((id) => sent.push(id));
    const stop = s.watchOutbox(() => changes++);
    s.setOutboxUser('sam');
    const item = await queued(s, 'reply', { course: 'c1', thing: 7, text: 'yes', about: null }, { due: T0 });
    expect(s.outboxItems().map((i) => i.id)).toEqual([item.id]);
    await wait(250);
    expect(sent).toEqual([item.id]);
    expect(s.outboxItems()).toEqual([]);
    expect(events).toEqual([
      { name: 'kelm-inbox' },
      { name: 'kelm-bar-sent', detail: { to: 'reply', course: 'c1', thing: 7, pin: null, crit: null, answer: { ok: true } } },
    ]);
    stop();
    const before = changes;
    s.setOutboxUser(null);
    expect(changes).toBe(before);
  });
});
