import { describe, expect, it } from 'vitest';
import { libraryToolEntries, paletteOpens } from '../../../src/modules/Library/palette';
import { readLibrary, reloadOnChange } from '../../../src/modules/Library/model';
import { studioStore } from '../../../src/frame/kit3';

const item = (id: string, more: Record<string, unknown> = {}) => ({ id, name: id.toUpperCase(), shelf: 'tools', kind: 'package', ...more });
const answer = {
  items: [
    item('kit', { package: { version: '1.0.0' } }),
    item('sketch', { kind: 'site', app: 'sketch' }),
    item('guide', { shelf: 'material' }),
    item('nameless', { name: ' ' }),
  ],
};
const teacher = [{ slug: 'd', teaching: true }];

describe('the Library in the palette', () => {
  it('lists every named tool of the tools shelf while signed in and not off', () => {
    const e = libraryToolEntries(answer, false, true, []);
    expect(e.map((x) => [x.kind, x.label, x.sub])).toEqual([
      ['tool', 'KIT', 'Kelm Library'],
      ['tool', 'SKETCH', 'Kelm Library'],
    ]);
    expect(libraryToolEntries(answer, true, true, [])).toEqual([]);
    expect(libraryToolEntries(answer, false, false, [])).toEqual([]);
  });

  it.each<[string, Record<string, unknown>, unknown[], string]>([
    ['a package', { package: { version: '1.0.0' } }, [], 'package'],
    ['a service', { app: 'sketch' }, [], 'app'],
    ['neither', {}, [], 'page'],
    ['a tool not available yet', { soon: 3, package: { version: '1.0.0' } }, teacher, 'page'],
    ['a teachers’ tool for someone who teaches nothing', { for: 'teacher', app: 'jury' }, [], 'page'],
    ['a teachers’ tool for a teacher', { for: 'teacher', app: 'jury' }, teacher, 'app'],
  ])('%s opens as %s', (_n, more, courses, how) => {
    const lib = readLibrary({ items: [item('x', more)] })!;
    expect(paletteOpens(lib.items[0]!, courses.length > 0)).toBe(how);
  });
});

describe('reading the Library again', () => {
  it('follows a change of environment or View-as role while signed in, and nothing else', () => {
    studioStore.set({ signedIn: true, state: { environment: 'a' }, viewAs: null } as never);
    let loads = 0;
    const stop = reloadOnChange(() => void loads++);
    studioStore.set({ courses: [] } as never);
    expect(loads).toBe(0);
    studioStore.set({ viewAs: 'student' } as never);
    studioStore.set({ state: { environment: 'b' } } as never);
    expect(loads).toBe(2);
    studioStore.set({ signedIn: false } as never);
    studioStore.set({ signedIn: true, state: { environment: 'c' } } as never);
    expect(loads).toBe(2);
    stop();
  });
});
