import { describe, expect, it } from 'vitest';
import { rowState, rowText } from '../../../src/modules/StudioBar/outboxRows';

describe('outbox panel rows', () => {
  it('cuts text longer than 140 characters to 139 and an ellipsis', () => {
    expect(rowText('a'.repeat(140))).toBe('a'.repeat(140));
    expect(rowText('a'.repeat(141))).toBe('a'.repeat(139) + '…');
  });

  it.each([
    [{ id: 'a', to: 'class', due: 10, state: 'sending' }, { kind: 'sending' }],
    [{ id: 'a', to: 'class', due: 10, error: 'server hiccup. ', next: 99 }, { kind: 'error', e: 'server hiccup' }],
    [{ id: 'a', to: 'class', due: 10, next: 99 }, { kind: 'waits', at: 99 }],
    [{ id: 'a', to: 'class', due: 10 }, { kind: 'waits', at: 10 }],
  ])('%j shows %j', (item, state) => {
    expect(rowState(item)).toEqual(state);
  });
});
