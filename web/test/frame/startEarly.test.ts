import { beforeEach, describe, expect, it, vi } from 'vitest';

const calls: string[] = [];
const answers: Record<string, () => Promise<unknown>> = {};
vi.mock('../../src/platform', async (orig) => ({
  ...(await orig<typeof import('../../src/platform')>()),
  invoke: (name: string) => {
    calls.push(name);
    return (answers[name] ?? (() => Promise.resolve(null)))();
  },
}));

// The page's client is loaded before this file's mocks by the shared setup, so the start's two questions are
// stood in here, on the same mocked invoke.
vi.mock('../../src/frame/core/studioState', async () => ({ studioState: async () => (await import('../../src/platform')).invoke('studio_state') }));
vi.mock('../../src/frame/core/signin', async (actual) => ({
  ...(await actual<object>()),
  authState: async () => (await import('../../src/platform')).invoke('auth_state'),
}));

const { askEarly: askWith } = await import('../../src/boot/early');
const { invoke } = await import('../../src/platform');
// The page hands in the client's two questions; here they are asked on the mocked invoke straight away.
const askEarly = () => askWith({ state: () => invoke('studio_state'), signedIn: () => invoke('auth_state') });
const { startStudio } = await import('../../src/frame/start');
const { studioStore } = await import('../../src/frame/kit3');

beforeEach(() => {
  calls.length = 0;
  answers.studio_state = () => Promise.resolve({ language: 'en', environment: 'kelmhub.in' });
  answers.auth_state = () => Promise.resolve(true);
});

describe('the start asks the core before the screens have loaded', () => {
  it('uses the answers asked for at load once, and asks again on a later start', async () => {
    askEarly();
    expect(calls).toEqual(['studio_state', 'auth_state']);
    await startStudio();
    expect(calls.filter((c) => c === 'studio_state' || c === 'auth_state')).toEqual(['studio_state', 'auth_state']);
    expect(studioStore.get().signedIn).toBe(true);

    answers.auth_state = () => Promise.resolve(false);
    await startStudio();
    expect(calls.filter((c) => c === 'studio_state')).toHaveLength(2);
    expect(studioStore.get().signedIn).toBe(false);
  });

  it("fails the start with the core's error, and a failed sign-in question reads as signed out", async () => {
    answers.studio_state = () => Promise.reject(new Error('no state'));
    askEarly();
    await expect(startStudio()).rejects.toThrow('no state');

    answers.studio_state = () => Promise.resolve({ language: 'en' });
    answers.auth_state = () => Promise.reject(new Error('keyring locked'));
    askEarly();
    await startStudio();
    expect(studioStore.get().signedIn).toBe(false);
  });
});
