import { describe, expect, it } from 'vitest';
import { branchIdea, bringBack, chooseIdea, EMPTY_SCENE, ideaRow, newIdeaId, nextLetter, readIdeas, type Idea, type IdeasDeps, type IdeasState } from '../../../src/frame/sheet/ideas';

const at = new Date(2025, 0, 31, 9, 30);
const idea = (letter: string, aside = false, id = `${letter.toLowerCase()}-20250131-0930`): Idea => ({ id, letter, made: 1, aside });

function fakeStore(sheets: Record<string, string> = {}, failIdeas = false) {
  const files: Record<string, string> = { ...sheets };
  const log: string[] = [];
  const deps: IdeasDeps = {
    loadIdeas: async () => files['ideas'] ?? null,
    loadSheet: async (_u, room) => files[room] ?? null,
    saveSheet: async (_u, room, json) => {
      log.push(`sheet ${room}`);
      files[room] = json;
    },
    saveIdeas: async (_u, _s, json) => {
      if (failIdeas) throw new Error('disk full');
      log.push('ideas');
      files['ideas'] = json;
    },
    removeIdea: async (_u, room) => {
      log.push(`remove ${room}`);
      delete files[room];
    },
    now: () => at,
  };
  return { deps, files, log };
}

describe('reading the list', () => {
  it.each([[null], ['not json'], ['[]'], ['{"ideas": 3}']])('gives an empty list for %s', (text) => {
    expect(readIdeas(text)).toEqual({ ideas: [] });
  });
  it('shows no row without live ideas, else A and the live ones', () => {
    expect(ideaRow({ ideas: [idea('B', true)] })).toEqual([]);
    expect(ideaRow({ ideas: [idea('B'), idea('C', true), idea('D')] }).map((r) => r.letter)).toEqual(['A', 'B', 'D']);
  });
});

describe('letters and ids', () => {
  it('takes the first free letter of the live ideas', () => {
    expect(nextLetter({ ideas: [] })).toBe('B');
    expect(nextLetter({ ideas: [idea('B'), idea('C')] })).toBe('D');
    expect(nextLetter({ ideas: [idea('B', true)] })).toBe('B');
    const all = Array.from({ length: 25 }, (_, i) => idea(String.fromCharCode(66 + i)));
    expect(nextLetter({ ideas: all })).toBe('Z');
  });
  it('numbers an id already taken', () => {
    const state: IdeasState = { ideas: [idea('B', true), idea('B', true, 'b-20250131-0930-2')] };
    expect(newIdeaId('B', { ideas: [] }, at)).toBe('b-20250131-0930');
    expect(newIdeaId('B', state, at)).toBe('b-20250131-0930-3');
  });
});

describe('branch, choose, bring back', () => {
  it('branches B then C in one minute, and B again with -2 after choosing A', async () => {
    const { deps, files } = fakeStore();
    let r = await branchIdea(deps, 'ana', 'abc', { ideas: [] }, 'scene 1');
    expect(r.active).toBe('b-20250131-0930');
    expect(files['abc--idea-b-20250131-0930']).toBe('scene 1');
    r = await branchIdea(deps, 'ana', 'abc', r.state, 'scene 2');
    expect(r.active).toBe('c-20250131-0930');
    const chosen = await chooseIdea(deps, 'ana', 'abc', r.state, 'main');
    expect(chosen.ideas.every((i) => i.aside)).toBe(true);
    r = await branchIdea(deps, 'ana', 'abc', chosen, 'scene 3');
    expect(r.active).toBe('b-20250131-0930-2');
    expect(JSON.parse(files['ideas']!).ideas.map((i: Idea) => i.id)).toEqual(['b-20250131-0930', 'c-20250131-0930', 'b-20250131-0930-2']);
  });

  it('choosing C moves its drawing into the Easel and keeps the old Easel as a set-aside A', async () => {
    const { deps, files, log } = fakeStore({ abc: 'main drawing', 'abc--idea-c-20250131-0930': 'c drawing' });
    const state: IdeasState = { ideas: [idea('B'), idea('C')] };
    const next = await chooseIdea(deps, 'ana', 'abc', state, 'c-20250131-0930');
    expect(files['abc']).toBe('c drawing');
    expect(files['abc--idea-a-20250131-0930']).toBe('main drawing');
    expect(files['abc--idea-c-20250131-0930']).toBeUndefined();
    expect(next.ideas.map((i) => [i.letter, i.aside])).toEqual([
      ['B', true],
      ['A', true],
    ]);
    expect(log.at(-1)).toBe('remove abc--idea-c-20250131-0930');
  });

  it('an idea never saved becomes an empty Easel', async () => {
    const { deps, files } = fakeStore();
    await chooseIdea(deps, 'ana', 'abc', { ideas: [idea('B')] }, 'b-20250131-0930');
    expect(files['abc']).toBe(EMPTY_SCENE);
  });

  it('bringing back takes the next free letter and shows the idea', async () => {
    const { deps } = fakeStore();
    const r = await bringBack(deps, 'ana', 'abc', { ideas: [idea('B'), idea('B', true, 'b-20250130-1000')] }, 'b-20250130-1000');
    expect(r.active).toBe('b-20250130-1000');
    expect(r.state.ideas[1]).toMatchObject({ letter: 'C', aside: false });
  });

  it('a failed save of the list fails the branch', async () => {
    const { deps } = fakeStore({}, true);
    await expect(branchIdea(deps, 'ana', 'abc', { ideas: [] }, 'x')).rejects.toThrow('disk full');
  });
});
