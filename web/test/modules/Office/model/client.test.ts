import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridge } from '../../../../src/platform';
import { $, loadOffice } from '../../../../src/modules/Office/model/client';
import { forgetTerms, setUnit, type OfficeMe } from '../../../../src/modules/Office/model/model';
import { makeFakeCore } from '../../../frame/fakeCore';

let fake: ReturnType<typeof makeFakeCore>;
beforeEach(() => {
  localStorage.clear();
  forgetTerms();
  setUnit('tavrel');
  fake = makeFakeCore((cmd) => (cmd === 'gateway' ? {} : null));
  setBridge(fake.bridge);
});
afterEach(() => vi.useRealTimers());

const gateway = () => fake.calls.filter(([c]) => c === 'gateway').map(([, a]) => a);

describe('the send step', () => {
  it('a GET passes no options; a change passes method, body and a fresh lower-case UUID v4 key', async () => {
    await $.steps('autumn-2026');
    await $.undo('u1');
    await $.undo('u1');
    const [get, a, b] = gateway();
    expect(get).toEqual({ path: '/v1/office/tavrel/terms/autumn-2026/steps', typed: true });
    expect(a).toMatchObject({ path: '/v1/office/tavrel/undo/u1', method: 'POST', body: {} });
    const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    expect(a!.key).toMatch(uuid);
    expect(b!.key).toMatch(uuid);
    expect(a!.key).not.toBe(b!.key);
  });

  it.each([
    ['batch ids', () => $.agree('autumn-2026', 'BDes 3rd Sem', 'h'), '/terms/autumn-2026/plan/agree/BDes%203rd%20Sem'],
    ['clash keys', () => $.unacceptClash('away|o1|Teacher One@5,6', 'autumn-2026'), '/terms/autumn-2026/clashes/accept/away%7Co1%7CTeacher%20One%405%2C6'],
    ['batch and kind', () => $.groupRemove('crits', 'MDes 1st Year AN', 4, 'autumn-2026'), '/terms/autumn-2026/batch/MDes%201st%20Year%20AN/crits/4'],
    ['visiting month and batch', () => $.visitCheck('2026-09', 'BDes 3rd Sem', 'h', 'autumn-2026'), '/terms/autumn-2026/visiting/2026-09/check/BDes%203rd%20Sem'],
    ['query values', () => $.weekRaw('BDes 3rd Sem', '2026-08-20', 'autumn-2026'), '/terms/autumn-2026/week?group=BDes%203rd%20Sem&date=2026-08-20'],
    ['draft change ids', () => $.takeBack({ t: 'move', id: 'd 1/2' }, 'autumn-2026'), '/terms/autumn-2026/draft/ops/d%201%2F2'],
  ])('%s travel as one path segment', async (_n, call, tail) => {
    await call();
    expect(gateway()[0]!.path).toBe(`/v1/office/tavrel${tail}`);
  });

  it('keeps a change without its id, reason, author, moment and old weeks, and sends the reason as its label', async () => {
    fake.setAnswer(() => ({ op: { id: 'd9', op: { t: 'move', off: 'o1', w: 3, we: 4 }, reason: 'Clash', by: 'A', at: 'now', draft: 'A' }, changes: [] }));
    const got = await $.keep('A', { t: 'move', off: 'o1', w: 3, we: 4, id: 'x', reason: 'y', by: 'z', at: 'w', fw: 1, fwe: 2 }, 'clash', 'autumn-2026');
    expect(gateway()[0]!.body).toEqual({ draft: 'A', op: { t: 'move', off: 'o1', w: 3, we: 4 }, reason: 'Clash' });
    expect(got.op).toEqual({ t: 'move', off: 'o1', w: 3, we: 4, id: 'd9', reason: 'Clash', by: 'A', at: 'now' });
  });

  it('adds the take-back deadline from the server\u2019s duration, never its clock', async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    fake.setAnswer(() => ({ undoInMs: 3000, undoUntil: '2099-01-01 00:00:00' }));
    expect((await $.remind('B1', 'autumn-2026')).until).toBe(1_003_000);
    fake.setAnswer(() => ({}));
    expect((await $.remind('B1', 'autumn-2026')).until).toBe(1_007_000);
  });

  it('publish: the held window is ten minutes; publishState reads held as pending', async () => {
    vi.useFakeTimers({ now: 5000 });
    fake.setAnswer(() => ({ publishing: { id: 12, undoInMs: 900_000, held: true }, rooms: { meets: [1] } }));
    expect(await $.publish('A', 'v', 'tok', 'autumn-2026')).toEqual({ id: '12', undoUntil: 605_000, held: true, meets: [1], notices: 0 });
    fake.setAnswer(() => ({ state: 'held', undoUntil: 20, now: 10 }));
    expect(await $.publishState('12', 'autumn-2026')).toMatchObject({ state: 'pending', undoUntil: 5010 });
  });

  it('meRaw: a failed term list counts as none; a failed identity gives null', async () => {
    fake.setAnswer((_c, a) => {
      if (String(a.path).endsWith('/terms')) throw new Error('boom (500)');
      return { roles: ['head'], dept: { key: 'tavrel' }, term: { key: 'spring-2027', name: 'S' } };
    });
    expect(await $.meRaw()).toMatchObject({ terms: null });
    fake.setAnswer(() => {
      throw new Error('no (403)');
    });
    expect(await $.meRaw()).toBeNull();
    expect(await $.me()).toEqual({ kind: 'none', claim: null });
  });

  it('a person without an id is refused before any call', async () => {
    await expect($.invite({ name: 'Nobody' }, 'a@b')).rejects.toThrow('No such person: Nobody');
    expect(gateway()).toEqual([]);
  });
});

describe('the Office loader', () => {
  const me = (can: Record<string, true | string>): OfficeMe =>
    ({ can, words: { head: 'Head' }, faculty: null }) as unknown as OfficeMe;

  it('without drafts reads only the published board and never draft B', async () => {
    fake.setAnswer((_c, a) => (String(a.path).includes('/board') ? { sheet: {}, drafts: { A: 1, B: 2 } } : {}));
    const got = await loadOffice(me({ office: true }));
    const paths = gateway().map((a) => String(a.path));
    expect(paths.filter((p) => p.includes('/board'))).toEqual(['/v1/office/tavrel/terms/autumn-2026/board?draft=pub']);
    expect(got.B).toBeNull();
  });

  it('with drafts reads A and then B when A says B exists', async () => {
    fake.setAnswer((_c, a) => (String(a.path).includes('/board') ? { sheet: {}, drafts: { A: 1, B: 2 } } : {}));
    await loadOffice(me({ drafts: true }));
    const boards = gateway().map((a) => String(a.path)).filter((p) => p.includes('/board'));
    expect(boards).toEqual(['/v1/office/tavrel/terms/autumn-2026/board?draft=A', '/v1/office/tavrel/terms/autumn-2026/board?draft=B']);
  });
});
