import { describe, expect, it } from 'vitest';
import { buildMenu, createMenuSync, menuTexts, type MenuInputs, type SubmenuModel } from '../../../src/frame/menu';

const home: MenuInputs = { signedIn: false, canTeach: false, canBack: false, canForward: false, atHome: true };
const t = (key: string) => `<${key}>`;

function ids(model: SubmenuModel[]): string[][] {
  return model.map((s) => s.items.map((i) => ('sep' in i ? '-' : 'native' in i ? `native:${i.native}` : i.id)));
}

describe('the menu model', () => {
  it('has four submenus on hosts without a menu bar, shortcuts shown after a tab and never registered', () => {
    const model = buildMenu('win', { ...home, signedIn: true, canTeach: true }, t);
    expect(model.map((s) => s.label)).toEqual(['<nf.m.file>', '<nf.m.edit>', '<nf.m.view>', '<nf.m.help>']);
    expect(ids(model)).toEqual([
      ['new-course', 'find', '-', 'sign-out', '-', 'settings', '-', 'close'],
      ['undo', 'redo', '-', 'native:cut', 'native:copy', 'native:paste', 'native:selectAll'],
      ['back', 'forward', 'home', '-', 'side', '-', 'text-bigger', 'text-smaller', 'text-standard', '-', 'focus'],
      ['shortcuts', 'report', '-', 'about'],
    ]);
    const items = model.flatMap((s) => s.items);
    expect(items.find((i) => 'id' in i && i.id === 'find')).toEqual({ id: 'find', label: '<nf.find>\tCtrl+K', enabled: true });
    expect(items.find((i) => 'id' in i && i.id === 'close')).toEqual({ id: 'close', label: '<nf.exit>\tAlt+F4', enabled: true });
    expect(items.find((i) => 'id' in i && i.id === 'text-standard')).toEqual({ id: 'text-standard', label: '<nf.standard>', enabled: true });
    expect(items.some((i) => 'accel' in i)).toBe(false);
  });

  it('on macOS has six submenus, the first titled by the product, with shortcuts as accelerators', () => {
    const model = buildMenu('mac', home, t);
    expect(model.map((s) => s.label)).toEqual(['Kelm Studio', '<nf.m.file>', '<nf.m.edit>', '<nf.m.view>', '<nf.m.window>', '<nf.m.help>']);
    expect(ids(model)[0]).toEqual(['about', '-', 'settings', '-', 'native:services', '-', 'native:hide', 'native:hideOthers', 'native:showAll', '-', 'native:quit']);
    expect(ids(model)[3]!.at(-1)).toBe('native:fullscreen');
    expect(model[0]!.items[2]).toEqual({ id: 'settings', label: '<nf.settings>', accel: 'Cmd+Comma', enabled: true });
  });

  it.each([
    ['new-course', { signedIn: true, canTeach: false }, false],
    ['new-course', { signedIn: true, canTeach: true }, true],
    ['back', { canBack: true }, true],
    ['forward', { canForward: false }, false],
    ['home', { atHome: true }, false],
    ['home', { atHome: false }, true],
  ] as const)('%s with %o is enabled: %s', (id, change, enabled) => {
    expect(JSON.parse(menuTexts(buildMenu('win', { ...home, ...change }, t)).enabled)[id]).toBe(enabled);
  });
});

function syncWith(fail: Set<string> = new Set()) {
  const sent: [string, Record<string, unknown>][] = [];
  const send = async (cmd: string, args: Record<string, unknown>) => {
    sent.push([cmd, args]);
    if (fail.has(cmd)) throw new Error('no menu');
  };
  const sync = createMenuSync({ setAppMenu: (model) => send('set_app_menu', { model }), appMenuState: (enabled) => send('app_menu_state', { enabled }) });
  return { sent, sync, names: () => sent.map(([c]) => c) };
}

describe('keeping the core in step', () => {
  it('sends the whole model first, only enabled states when nothing else changed, nothing when nothing did', () => {
    const { sent, sync, names } = syncWith();
    sync(buildMenu('win', home, t));
    sync(buildMenu('win', home, t));
    sync(buildMenu('win', { ...home, atHome: false, canBack: true }, t));
    expect(names()).toEqual(['set_app_menu', 'app_menu_state']);
    expect(sent[1]![1]).toMatchObject({ enabled: { home: true, back: true, forward: false } });
  });

  it.each([
    ['signing in (sign-in becomes sign-out)', buildMenu('win', { ...home, signedIn: true }, t)],
    ['a change of language', buildMenu('win', home, (k) => `[${k}]`)],
  ])('sends the whole model again after %s', (_what, next) => {
    const { sync, names } = syncWith();
    sync(buildMenu('win', home, t));
    sync(next);
    expect(names()).toEqual(['set_app_menu', 'set_app_menu']);
  });

  it('sends the whole model again at the next change after a failed first send', async () => {
    const fail = new Set(['set_app_menu']);
    const { sync, names } = syncWith(fail);
    sync(buildMenu('win', home, t));
    await Promise.resolve();
    await Promise.resolve();
    fail.clear();
    sync(buildMenu('win', { ...home, canBack: true }, t));
    expect(names()).toEqual(['set_app_menu', 'set_app_menu']);
  });
});
