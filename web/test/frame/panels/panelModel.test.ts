import { beforeEach, describe, expect, it } from 'vitest';
import {
  clampWidth,
  defaultWidth,
  enterPanel,
  greatestWidth,
  memoryAfter,
  panelControls,
  readMemory,
  reducePanel,
  shownMode,
  type PanelAction,
  type PanelEnv,
  type PanelKind,
  type PanelModel,
} from '../../../src/frame/panels/panelModel';
import { createPanels } from '../../../src/frame/panels/panelStore';
import { panelKey } from '../../../src/frame/panels';

const wide: PanelEnv = { viewport: 1280, sidebar: 0, canWindow: true };
const narrow: PanelEnv = { viewport: 700, sidebar: 0, canWindow: true };

function run(kind: PanelKind, actions: PanelAction[], env = wide, from?: PanelModel): PanelModel {
  let m = from ?? enterPanel(kind, {}, true, undefined, env);
  for (const a of actions) m = reducePanel(kind, m, a, env, {});
  return m;
}

describe('widths', () => {
  it('with a viewport of 1280 and no sidebar: greatest 800, default 563, clamped at both ends', () => {
    expect(greatestWidth(wide)).toBe(800);
    expect(defaultWidth(wide)).toBe(563);
    expect(clampWidth(wide, 900)).toBe(800);
    expect(clampWidth(wide, 100)).toBe(320);
    expect(run('lecture', [{ t: 'resize', width: 900 }]).width).toBe(800);
  });

  it('with a viewport of 700 the greatest side width is 320 and a side panel shows as a sheet', () => {
    expect(greatestWidth(narrow)).toBe(320);
    expect(shownMode(run('lecture', [], narrow), narrow)).toBe('sheet');
  });
});

describe('actions', () => {
  it.each([
    ['tool', 'close'],
    ['timetable', 'close'],
    ['timetable', 'esc'],
  ] as const)('"%s" of a %s panel changes nothing', (kind, t) => {
    const before = run(kind, []);
    expect(reducePanel(kind, before, { t }, wide, {})).toBe(before);
  });

  it('Escape on a walk that opened straight into full closes it; on a full lecture it goes back to the side', () => {
    const walk = run('walk', [{ t: 'open' }], wide, enterPanel('walk', {}, false, undefined, wide));
    expect(walk).toMatchObject({ state: 'full', first: true });
    expect(run('walk', [{ t: 'esc' }], wide, walk).state).toBe('closed');
    expect(run('lecture', [{ t: 'full' }, { t: 'esc' }]).state).toBe('side');
  });

  it('goes into a window and back to the state it had', () => {
    const m = run('crit', [{ t: 'window' }]);
    expect(m.state).toBe('window');
    expect(run('crit', [{ t: 'windowClosed' }], wide, m).state).toBe('wide');
    expect(run('wall', [{ t: 'window' }, { t: 'windowClosed' }]).state).toBe('full');
  });

  it('goes into no window where the environment cannot make one', () => {
    const env = { ...wide, canWindow: false };
    expect(run('crit', [{ t: 'window' }], env).state).toBe('wide');
    expect(panelControls('crit', run('crit', [], env), env).window).toBe(false);
  });

  it('a closed-by-me panel stays closed when a screen enters it again, until entered explicitly', () => {
    const memory = memoryAfter('lecture', run('lecture', [{ t: 'close' }]), {})!;
    expect(memory).toEqual({ state: 'closed', closedByMe: true });
    expect(enterPanel('lecture', memory, false, undefined, wide).state).toBe('closed');
    expect(enterPanel('lecture', memory, true, undefined, wide)).toMatchObject({ state: 'side', closedByMe: false });
  });

  it('a remembered full state is ignored for the Easel and used for the walk', () => {
    expect(enterPanel('easel', { state: 'full' }, true, undefined, wide).state).toBe('wide');
    expect(enterPanel('walk', readMemory({ v: 1, kinds: { walk: { state: 'full' } } }).walk!, true, undefined, wide).state).toBe('full');
  });

  it('a screen does not open a panel by itself as a sheet', () => {
    expect(enterPanel('lecture', {}, false, undefined, narrow).state).toBe('closed');
  });
});

describe('the stored memory', () => {
  it.each([
    [{ v: 2, kinds: { lecture: { state: 'side' } } }, {}],
    [{ v: 1, kinds: { lecture: { state: 'wide', width: 900 } } }, { lecture: { state: 'wide' } }],
    [{ v: 1, kinds: { lecture: { width: 400.4, closedByMe: 'yes' } } }, { lecture: { width: 400 } }],
    [{ v: 1, kinds: { 'crit:c1': { state: 'full' }, thread: { state: 'wide' }, nope: { state: 'side' } } }, {}],
    [null, {}],
  ])('%j reads as %j', (stored, read) => {
    expect(readMemory(stored)).toEqual(read);
  });
});

function memoryStorage() {
  const data = new Map<string, string>();
  return {
    data,
    storage: {
      getItem: (k: string) => data.get(k) ?? null,
      setItem: (k: string, v: string) => void data.set(k, v),
    } as unknown as Storage,
  };
}

describe('the page store', () => {
  let mem: ReturnType<typeof memoryStorage>;
  beforeEach(() => {
    mem = memoryStorage();
  });

  it('keeps the memory per person, and writes nothing on a shared computer', () => {
    const p = createPanels(() => mem.storage);
    p.setEnv(wide);
    p.setWho({ env: 'production', user: 'asha', shared: false });
    const slot = p.enter('lecture', null, true);
    p.dispatch(slot, { t: 'wider' });
    expect(JSON.parse(mem.data.get('kelm-panels:production:asha')!)).toEqual({ v: 1, kinds: { lecture: { state: 'wide' } } });
    p.setWho({ env: 'production', user: 'ravi', shared: true });
    expect(p.read(slot)).toBeNull();
    p.dispatch(p.enter('lecture', null, true), { t: 'wider' });
    expect([...mem.data.keys()]).toEqual(['kelm-panels:production:asha']);
  });

  it('a screen gives a panel without a width its starting width without writing the memory; a width of its own stays', () => {
    const p = createPanels(() => mem.storage);
    p.setEnv(wide);
    p.setWho({ env: 'production', user: 'asha', shared: false });
    const slot = p.enter('brief', 'c', true);
    p.startWidth(slot, 320);
    expect(p.read(slot)!.width).toBe(320);
    expect(mem.data.get('kelm-panels:production:asha') ?? '').not.toContain('width');
    p.dispatch(slot, { t: 'resizeBy', by: 16 });
    p.startWidth(slot, 320);
    expect(p.read(slot)!.width).toBe(336);
    expect(JSON.parse(mem.data.get('kelm-panels:production:asha')!).kinds['brief:c']).toEqual({ width: 336 });
  });

  it('the keys act on the focused panel; Escape is taken only when it changed the state', () => {
    const p = createPanels(() => mem.storage);
    p.setEnv(wide);
    const slot = p.enter('lecture', null, true);
    p.host(slot);
    const key = (init: KeyboardEventInit) => panelKey(new KeyboardEvent('keydown', init), p);
    expect(key({ key: 'Enter', ctrlKey: true, shiftKey: true })).toBe(true);
    expect(p.read(slot)!.state).toBe('full');
    expect(key({ key: 'Escape' })).toBe(true);
    expect(key({ key: 'Escape' })).toBe(true);
    expect(p.read(slot)!.state).toBe('closed');
    expect(key({ key: 'Escape' })).toBe(false);
    expect(key({ key: '\\', ctrlKey: true })).toBe(true);
    expect(p.read(slot)!.state).toBe('side');
  });
});
