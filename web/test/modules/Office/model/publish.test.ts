import { describe, expect, it } from 'vitest';
import { canTakeBack, publishStep, statusLine, undoDeadline, PUBLISH_IDLE, type PublishEvent, type PublishState } from '../../../../src/modules/Office/model/publish';

describe('undoDeadline', () => {
  it.each([
    ['undoInMs wins', { undoInMs: 5000, undoUntil: 'x', now: 1 }, 1000, 2000, undefined, 7000],
    ['undoInMs as text', { undoInMs: ' 3000 ' }, 1000, 2000, undefined, 5000],
    ['undoInMs above the ceiling', { undoInMs: 60_000 }, 1000, 2000, undefined, 9000],
    ['negative undoInMs', { undoInMs: -5 }, 1000, 2000, undefined, 2000],
    ['server until less server now', { undoUntil: 1_000_004_000, now: 1_000_000_000 }, 1000, 2000, undefined, 6000],
    ['blank undoInMs falls to until and now', { undoInMs: ' ', undoUntil: 10, now: 4 }, 1000, 2000, undefined, 2006],
    ['nothing: seven seconds after sending', {}, 1000, 2000, undefined, 8000],
    ['held: ten minutes', { undoInMs: 600_000 }, 1000, 2000, 600_000, 602_000],
  ])('%s', (_n, answer, sent, received, ceiling, want) => {
    expect(undoDeadline(answer, sent, received, ceiling)).toBe(want);
  });
});

const confirming: PublishState = { s: 'confirming', draft: 'A', version: 'v1' };
const sending: PublishState = { s: 'sending', draft: 'A', version: 'v1' };
const pending: PublishState = { s: 'pending', id: '7', undoUntil: 5000 };

const STEPS: [PublishState, PublishEvent, PublishState][] = [
  [PUBLISH_IDLE, { e: 'ask', draft: 'A', version: 'v1' }, confirming],
  [{ s: 'failed', why: 'x' }, { e: 'ask', draft: 'A', version: 'v1' }, confirming],
  [{ s: 'live', id: '1' }, { e: 'ask', draft: 'A', version: 'v1' }, confirming],
  [{ s: 'undone', id: '1' }, { e: 'ask', draft: 'A', version: 'v1' }, confirming],
  [pending, { e: 'ask', draft: 'A', version: 'v1' }, pending],
  [confirming, { e: 'no' }, PUBLISH_IDLE],
  [confirming, { e: 'yes' }, sending],
  [sending, { e: 'sent', id: '7', undoUntil: 5000 }, pending],
  [confirming, { e: 'sent', id: '7', undoUntil: 5000 }, confirming],
  [sending, { e: 'fail', why: 'no' }, { s: 'failed', why: 'no' }],
  [confirming, { e: 'fail', why: 'no' }, { s: 'failed', why: 'no' }],
  [pending, { e: 'fail', why: 'no' }, pending],
  [pending, { e: 'undo' }, { s: 'undoing', id: '7' }],
  [{ s: 'undoing', id: '7' }, { e: 'undone' }, { s: 'undone', id: '7' }],
  [{ s: 'undoing', id: '7' }, { e: 'fail', why: 'late' }, { s: 'failed', why: 'late' }],
  [pending, { e: 'tick', now: 4999 }, pending],
  [pending, { e: 'tick', now: 5000 }, { s: 'live', id: '7' }],
  [pending, { e: 'state', state: 'live' }, { s: 'live', id: '7' }],
  [{ s: 'undoing', id: '7' }, { e: 'state', state: 'undone' }, { s: 'undone', id: '7' }],
  [pending, { e: 'state', state: 'pending', undoUntil: 9000 }, { s: 'pending', id: '7', undoUntil: 9000 }],
  [{ s: 'live', id: '7' }, { e: 'state', state: 'undone' }, { s: 'live', id: '7' }],
  [pending, { e: 'reset' }, PUBLISH_IDLE],
];

describe('the publish machine', () => {
  it.each(STEPS)('%j on %j', (from, ev, to) => {
    expect(publishStep(from, ev)).toEqual(to);
  });

  it('takes back only while pending and before the deadline', () => {
    expect(canTakeBack(pending, 4999)).toBe(true);
    expect(canTakeBack(pending, 5000)).toBe(false);
    expect(canTakeBack({ s: 'live', id: '7' }, 0)).toBe(false);
  });

  it('the status line disables the undo button once the window is over', () => {
    expect(statusLine(confirming, 0)).toBeNull();
    expect(statusLine(pending, 1000)).toMatchObject({ title: 'tt.pub.done', undo: 'on', line: 'tt.pub.noticesAt' });
    expect(statusLine(pending, 6000)).toMatchObject({ undo: 'off', line: 'tt.pub.goingOut' });
    expect(statusLine({ s: 'failed', why: 'No.' }, 0)).toMatchObject({ line: 'No.', tone: 'bad' });
  });
});
