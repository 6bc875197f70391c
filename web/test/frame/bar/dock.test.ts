import { describe, expect, it } from 'vitest';
import { dockChips, mergeDocks, type Dock, type ScreenChip } from '../../../src/frame/bar/dock';

const dock: Dock = {
  watch: { slug: 'c', title: 'Lecture 4', sub: '12:30' },
  make: { slug: 'c', kind: 'easel', title: 'Easel', sub: 'Brief 2' },
  live: { course: 'c', title: 'Crit', sub: 'now' },
};
const chip = (key: string): ScreenChip => ({ key, title: key, open: () => {} });
const shape = (chips: ReturnType<typeof dockChips>) => chips.map((c) => `${c.kind === 'dock' ? c.item : c.chip.key}${c.compact ? '·' : ''}`);

describe('dock chips', () => {
  it('keeps every chip but the lecture compact with three dock items and two screen chips', () => {
    expect(shape(dockChips(dock, [chip('a'), chip('b')]))).toEqual(['watch', 'make·', 'live·', 'a·', 'b·']);
  });

  it('draws two chips whole', () => {
    expect(shape(dockChips({ make: dock.make }, [chip('a')]))).toEqual(['make', 'a']);
  });

  it('leaves the lecture and the screen chips out in a room, and the hidden threads anywhere', () => {
    expect(shape(dockChips(dock, [chip('a')], ['live'], true))).toEqual(['make']);
  });

  it('with no dock chips, keeps the first screen chip whole', () => {
    expect(shape(dockChips(undefined, [chip('a'), chip('b'), chip('c')]))).toEqual(['a', 'b·', 'c·']);
  });
});

describe('docks merged', () => {
  it('takes each item, and each of its operations, from the last dock that has them', () => {
    const calls: string[] = [];
    const shell: Dock = { watch: dock.watch, at: (t) => calls.push(`shell at ${t}`), open: (i) => calls.push(`shell open ${i}`) };
    const easel: Dock = { make: { ...dock.make!, sub: 'from the Easel' } };
    const room: Dock = { make: dock.make, easel: () => calls.push('room easel'), open: (i) => calls.push(`room open ${i}`) };
    const merged = mergeDocks(shell, room, easel);
    expect(merged.make?.sub).toBe('from the Easel');
    merged.open?.('make');
    merged.open?.('watch');
    merged.easel?.();
    merged.at?.(42);
    expect(calls).toEqual(['room open make', 'shell open watch', 'room easel', 'shell at 42']);
  });

  it('keeps nothing of a dock without items, and gives no opener with none', () => {
    const merged = mergeDocks(null, { open: () => {}, play: () => {} }, undefined);
    expect(merged).toEqual({});
  });
});
