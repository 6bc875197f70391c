import { beforeEach, describe, expect, it, vi } from 'vitest';

const calls: [string, unknown][] = [];
const went: unknown[] = [];
let refuse = '';
vi.mock('../../../src/platform', async (actual) => ({
  ...(await actual<object>()),
  invoke: (name: string, args: unknown) => {
    calls.push([name, args]);
    return refuse ? Promise.reject(refuse) : Promise.resolve(null);
  },
}));
// The page's client is loaded before this file's mocks by the shared setup, so its two calls are stood in here.
vi.mock('../../../src/frame/core/shell', async (actual) => {
  const platform = await import('../../../src/platform');
  return {
    ...(await actual<object>()),
    openTool: (toolId: string) => platform.invoke('open_tool', { toolId }),
    openToolAt: (toolId: string, url: string) => platform.invoke('open_tool_at', { toolId, url }),
  };
});
vi.mock('../../../src/frame/nav', async (actual) => ({ ...(await actual<object>()), go: (v: unknown) => went.push(v) }));

const { answerClassic, kelmhubLookIsNew, openClassic, openInTool, LOOK_KEY } = await import('../../../src/modules/Projects/classic');
const { navStore } = await import('../../../src/frame/kit3');

beforeEach(() => {
  calls.length = 0;
  went.length = 0;
  refuse = '';
  localStorage.clear();
});

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('classic Kelmhub and the addresses the server names', () => {
  it('opens a check run in the Kelmhub tool view, never through the system opener', async () => {
    await openInTool('https://code.kelmtest.ac.in/tara/roof/actions/runs/7');
    expect(calls).toEqual([['open_tool_at', { toolId: 'kelmhub', url: 'https://code.kelmtest.ac.in/tara/roof/actions/runs/7' }]]);
    expect(went).toEqual([{ kind: 'tool', id: 'kelmhub' }]);
  });

  it('says a refused address on the page and stays where it is', async () => {
    refuse = 'not an address of this platform';
    await openInTool('https://elsewhere.example/run');
    expect(calls.map((c) => c[0])).toEqual(['open_tool_at']);
    expect(went).toEqual([]);
    expect(navStore.get().error).toBe('not an address of this platform');
  });

  it('answers the page event by remembering the classic look and opening the tool at the address or its home', async () => {
    answerClassic();
    openClassic('https://code.kelmtest.ac.in/tara/roof');
    await settle();
    openClassic(null);
    await settle();
    expect(localStorage.getItem(LOOK_KEY)).toBe('classic');
    expect(calls).toEqual([
      ['open_tool_at', { toolId: 'kelmhub', url: 'https://code.kelmtest.ac.in/tara/roof' }],
      ['open_tool', { toolId: 'kelmhub' }],
    ]);
  });
});

describe('which appearance the shell shows for Kelmhub', () => {
  it.each([
    [null, true],
    ['new', true],
    ['classic', false],
    ['Classic', true],
    ['', true],
  ])('a stored look of %j is the new appearance: %s', (stored, isNew) => {
    if (stored !== null) localStorage.setItem(LOOK_KEY, stored);
    expect(kelmhubLookIsNew()).toBe(isNew);
  });

  it('counts a store that cannot be read as the new appearance', () => {
    expect(kelmhubLookIsNew({ getItem: () => { throw new Error('denied'); } })).toBe(true);
    expect(kelmhubLookIsNew(null)).toBe(true);
  });
});
