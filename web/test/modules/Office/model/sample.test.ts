import { beforeEach, describe, expect, it } from 'vitest';
import { $ } from '../../../../src/modules/Office/model/client';
import { lookAs, sampleCall, STATE_KEY } from '../../../../src/modules/Office/sample/sample';
import { freshSample } from './fixture';

beforeEach(freshSample);

const T = 'autumn-2026';
const refusal = async (p: Promise<unknown>) => {
  try {
    await p;
  } catch (e) {
    return String(e);
  }
  return 'no refusal';
};

describe('the sample Office server', () => {
  it('answers the identity through the client with the sample source', async () => {
    lookAs('head');
    const st = await $.me();
    expect(st.kind).toBe('ok');
    expect(st.kind === 'ok' && st.me.role).toBe('head');
    lookAs('off');
    expect((await $.me()).kind).toBe('off');
  });

  it('a coordinator takes back only their own change of draft B', async () => {
    lookAs('coord');
    const own = await $.keep('B', { t: 'room', off: 'o3', venue: 'Studio 2' }, 'room', T);
    lookAs('head');
    const other = await $.keep('B', { t: 'room', off: 'o4', venue: 'Studio 1' }, 'room', T);
    lookAs('coord');
    expect(await refusal($.takeBack(other.op, T))).toContain('A coordinator takes back only their own changes. Ask the office. (403)');
    await expect($.takeBack(own.op, T)).resolves.toMatchObject({ op: own.op });
  });

  it('publishing B with a token made for A is refused; a right token publishes and can be taken back within seven seconds', async () => {
    lookAs('head');
    await $.keep('B', { t: 'room', off: 'o3', venue: 'Studio 2' }, 'room', T);
    const a = await $.boardRaw('A', T);
    const versionA = (a as { version: string }).version;
    const { token } = await $.publishToken('A', versionA, T);
    expect(await refusal($.publish('B', versionA, token, T))).toContain('Confirm the publish again: the confirmation ran out or the draft changed. (409)');

    const again = await $.publishToken('A', versionA, T);
    const done = await $.publish('A', versionA, again.token, T);
    expect(done.undoUntil - Date.now()).toBeLessThanOrEqual(7000);
    expect((await $.publishState(done.id, T)).state).toBe('pending');
    await $.undoPublish(done.id, T);
    expect((await $.publishState(done.id, T)).state).toBe('undone');
    expect(await refusal($.undoPublish(done.id, T))).toContain('That publish was taken back already. (409)');
  });

  it('the take-back window closes after seven seconds', async () => {
    lookAs('head');
    const version = ((await sampleCall('GET', `terms/${T}/board?draft=A`, undefined, 0)) as { version: string }).version;
    const tk = (await sampleCall('POST', `terms/${T}/publish/token`, { draft: 'A', version }, 0)) as { token: string };
    const p = (await sampleCall('POST', `terms/${T}/publish`, { draft: 'A', version, token: tk.token }, 0)) as { publishing: { id: string } };
    expect(await refusal(sampleCall('POST', `terms/${T}/publish/${p.publishing.id}/undo`, {}, 7000))).toContain('Too late');
  });

  it('a second claim of the same role waits for the first; after an answer a new one is taken', async () => {
    lookAs('coord');
    const first = (await $.claim('coord', 'BDes 2nd year', 'I run the second year')) as { id: number };
    expect(await refusal($.claim('coord', 'BDes 2nd year', 'again'))).toContain('You have claimed this already');
    lookAs('head');
    await $.answerClaim(first.id, 'declined');
    lookAs('coord');
    await expect($.claim('coord', 'BDes 2nd year', 'once more')).resolves.toMatchObject({ state: 'open' });
  });

  it('works for the life of the page without local storage', async () => {
    const real = Storage.prototype.getItem;
    const realSet = Storage.prototype.setItem;
    Storage.prototype.getItem = () => {
      throw new Error('no storage');
    };
    Storage.prototype.setItem = () => {
      throw new Error('no storage');
    };
    try {
      lookAs('head');
      const kept = (await sampleCall('POST', `terms/${T}/draft/ops`, { draft: 'A', op: { t: 'room', off: 'o1', venue: 'X' }, reason: '' })) as { op: { id: string } };
      const board = (await sampleCall('GET', `terms/${T}/board?draft=A`)) as { draft: { ops: { id: string }[] } };
      expect(board.draft.ops.map((o) => o.id)).toContain(kept.op.id);
    } finally {
      Storage.prototype.getItem = real;
      Storage.prototype.setItem = realSet;
    }
  });

  it('refuses drafting to a viewer and unknown routes in the sample words', async () => {
    lookAs('viewer');
    expect(await refusal($.keep('A', { t: 'room', off: 'o1', venue: 'X' }, 'room', T))).toContain('Read-only: the timetable coordinator drafts the board. (403)');
    expect(await refusal(sampleCall('POST', 'nowhere', {}))).toContain('No such route in the sample. (404)');
    expect(localStorage.getItem(STATE_KEY)).not.toBeNull();
  });

  it('roles: only joined people get one; the only Head cannot remove themself; a lead invites a Head only while there is none', async () => {
    lookAs('head');
    expect(await refusal($.giveRole({ person: 5, role: 'viewer' }))).toContain('They have not joined yet');
    const rows = (await $.giveRole({ person: 2, role: 'viewer' })) as { name: string; role: string }[];
    expect(rows.some((r) => r.name === 'Teacher Two' && r.role === 'viewer')).toBe(true);
    expect(await refusal($.roleRow(1, { remove: true }))).toContain("You are the department's only Head");
    lookAs('leadNoHead');
    expect(await refusal($.inviteHead('a@sample.edu.in', 'New Head'))).toContain('The department has a Head');
    lookAs('viewer');
    expect(await refusal($.giveRole({ person: 2, role: 'viewer' }))).toContain('Only the Head gives Office roles');
  });
});

describe('the sample routes of the Office screens', () => {
  it('the check list blocks on hard clashes; accepting one moves it out, and its undo brings it back', async () => {
    lookAs('head');
    const before = (await $.checks('A', T)) as { gated: boolean; blockers: { k: string; n?: number }[] };
    expect(before.gated).toBe(true);
    const n = before.blockers.find((b) => b.k === 'clash')?.n ?? 0;
    expect(n).toBeGreaterThan(0);
    const { boardData, evaluate } = await import('../../../../src/modules/Office/model/board');
    const { normBoard } = await import('../../../../src/modules/Office/model/model');
    const board = normBoard(await $.boardRaw('A', T));
    const m = evaluate(boardData(board.sheet), [...board.published.ops, ...(board.draft?.ops ?? [])]);
    const { acceptKey } = await import('../../../../src/modules/Office/model/board');
    const a = await $.acceptClash(acceptKey(m.hard[0]!), 'share', 'A', T);
    const after = (await $.checks('A', T)) as { blockers: { k: string; n?: number }[] };
    expect(after.blockers.find((b) => b.k === 'clash')?.n ?? 0).toBe(n - 1);
    await $.undo(String((a as { undo?: unknown }).undo));
    const again = (await $.checks('A', T)) as { blockers: { k: string; n?: number }[] };
    expect(again.blockers.find((b) => b.k === 'clash')?.n).toBe(n);
  });

  it('sending to the Head answers an undo id, and the Head sends it back', async () => {
    lookAs('coord');
    const sent = await $.sendHead('A', T);
    expect(typeof (sent as { undo?: unknown }).undo).toBe('string');
    lookAs('head');
    await $.sendBack('Please look at week 6 again', T);
    const board = (await $.boardRaw('A', T)) as { draft: { sent: unknown } };
    expect(board.draft.sent).toBeNull();
    expect(await refusal($.sendBack('again', T))).toMatch('The draft is not with the Head.');
  });

  it('an undo id is refused once the seven seconds are over', async () => {
    lookAs('coord');
    const sent = (await sampleCall('POST', `terms/${T}/send`, { draft: 'A' }, Date.now() - 60_000)) as { undo: string };
    expect(await refusal($.undo(sent.undo))).toMatch('Too late');
  });
});
