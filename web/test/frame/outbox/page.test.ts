import { afterEach, describe, expect, it } from 'vitest';
import { followSignedInUser, outboxUser, outboxWaitingText, putInOutbox, newOutboxItem, setOutboxUser, newOutboxId } from '../../../src/frame/outbox';
import { resetPerson } from '../../../src/frame/kit3';
import { randomOutboxId } from '../../../src/frame/outbox/sender';

afterEach(() => setOutboxUser(null));

describe('the page sender', () => {
  it('serves the person the core\'s claim check accepts, asked of the outbox itself', async () => {
    const asked: string[] = [];
    const call = async () => {
      asked.push('outbox_user');
      return 'asha.r';
    };
    expect(await followSignedInUser(call)).toBe('asha.r');
    expect(asked).toEqual(['outbox_user']);
    expect(outboxUser()).toBe('asha.r');
  });

  it('serves nobody when the core has nobody signed in, and forgets the person at the reset', async () => {
    setOutboxUser('sam');
    resetPerson();
    expect(outboxUser()).toBeNull();
    setOutboxUser('sam');
    expect(await followSignedInUser(async () => null)).toBeNull();
    expect(outboxUser()).toBeNull();
    await expect(putInOutbox(newOutboxItem('class', 'Class', 'hi', null, {}))).rejects.toThrow('signed-out');
  });

  it('keeps the person it serves when the core cannot check the sign-in just now', async () => {
    setOutboxUser('sam');
    expect(await followSignedInUser(() => Promise.reject(new Error('could not reach the Kelm sign-in')))).toBe('sam');
    expect(outboxUser()).toBe('sam');
  });

  it.each([
    ['the platform', () => newOutboxId()],
    ['the fallback', () => randomOutboxId()],
    ['the fallback at its extremes', () => randomOutboxId(() => 0.9999999)],
  ])('makes lower-case version-4 ids with %s', (_name, make) => {
    expect(make()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});

describe('the count at sign-out', () => {
  it.each<[string, () => Promise<unknown>, string | null]>([
    ['nothing', () => Promise.resolve(0), 'Nothing is waiting in your outbox.'],
    ['one item', () => Promise.resolve(1), '1 item in your outbox has not been sent yet. It will be dropped: after signing out it can no longer be sent.'],
    ['three items', () => Promise.resolve(3), '3 items in your outbox have not been sent yet. They will be dropped: after signing out they can no longer be sent.'],
    ['a failed count', () => Promise.reject('core hit an error'), null],
  ])('%s', async (_name, answer, want) => {
    expect(await outboxWaitingText(answer)).toBe(want);
  });
});
