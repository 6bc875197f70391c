import { describe, expect, it } from 'vitest';
import { dockChips, type Dock, type ScreenChip } from '../../../src/modules/StudioBar/dock';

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
