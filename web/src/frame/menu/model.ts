// The application menu as the page describes it to the core, and the rule that sends the core only what changed.
import { translate } from '../../i18n/lang';

export type MenuForm = 'mac' | 'win';

export type MenuItemModel =
  | { sep: true }
  | { native: string; label: string }
  | { id: string; label: string; accel?: string; enabled: boolean };

export interface SubmenuModel {
  label: string;
  items: MenuItemModel[];
}

export interface MenuInputs {
  signedIn: boolean;
  canTeach: boolean;
  canBack: boolean;
  canForward: boolean;
  atHome: boolean;
}

const SHORTCUTS: Record<string, { mac?: string; win?: string }> = {
  settings: { mac: 'Cmd+Comma' },
  find: { mac: 'Cmd+K', win: 'Ctrl+K' },
  close: { win: 'Alt+F4' },
  undo: { win: 'Ctrl+Z' },
  redo: { win: 'Ctrl+Y' },
  back: { mac: 'Cmd+BracketLeft', win: 'Alt+Left' },
  forward: { mac: 'Cmd+BracketRight', win: 'Alt+Right' },
  home: { mac: 'Cmd+0', win: 'Ctrl+0' },
  side: { mac: 'Cmd+B', win: 'Ctrl+B' },
  'text-bigger': { mac: 'Cmd+Equal', win: 'Ctrl+Plus' },
  'text-smaller': { mac: 'Cmd+Minus', win: 'Ctrl+Minus' },
  focus: { mac: 'F11', win: 'F11' },
  shortcuts: { mac: 'Cmd+Slash', win: 'Ctrl+/' },
};

export function shortcutOf(id: string, form: MenuForm): string | undefined {
  return SHORTCUTS[id]?.[form];
}

type T = (key: string) => string;

export function buildMenu(form: MenuForm, inputs: MenuInputs, t: T = translate): SubmenuModel[] {
  const cmd = (id: string, key: string, enabled = true): MenuItemModel => {
    const accel = shortcutOf(id, form);
    if (form === 'win') return { id, label: accel ? `${t(key)}\t${accel}` : t(key), enabled };
    return accel ? { id, label: t(key), accel, enabled } : { id, label: t(key), enabled };
  };
  const native = (name: string, key: string): MenuItemModel => ({ native: name, label: t(key) });
  const sep: MenuItemModel = { sep: true };
  const signing = inputs.signedIn ? cmd('sign-out', 'nf.signOut') : cmd('sign-in', 'nf.signIn');
  const view = [
    cmd('back', 'nf.back', inputs.canBack),
    cmd('forward', 'nf.forward', inputs.canForward),
    cmd('home', 'nf.home', !inputs.atHome),
    sep,
    cmd('side', 'nf.sidebar'),
    sep,
    cmd('text-bigger', 'nf.bigger'),
    cmd('text-smaller', 'nf.smaller'),
    cmd('text-standard', 'nf.standard'),
    sep,
    cmd('focus', 'nf.focus'),
  ];
  const newCourse = cmd('new-course', 'nf.newCourse', inputs.signedIn && inputs.canTeach);
  const clipboard = [native('cut', 'nf.cut'), native('copy', 'nf.copy'), native('paste', 'nf.paste'), native('selectAll', 'nf.selectAll')];
  if (form === 'win') {
    return [
      { label: t('nf.m.file'), items: [newCourse, cmd('find', 'nf.find'), sep, signing, sep, cmd('settings', 'nf.settings'), sep, cmd('close', 'nf.exit')] },
      { label: t('nf.m.edit'), items: [cmd('undo', 'nf.undo'), cmd('redo', 'nf.redo'), sep, ...clipboard] },
      { label: t('nf.m.view'), items: view },
      { label: t('nf.m.help'), items: [cmd('shortcuts', 'nf.shortcuts'), cmd('report', 'nf.report'), sep, cmd('about', 'nf.about')] },
    ];
  }
  return [
    {
      label: 'Kelm Studio',
      items: [
        cmd('about', 'nf.about'),
        sep,
        cmd('settings', 'nf.settings'),
        sep,
        native('services', 'nf.services'),
        sep,
        native('hide', 'nf.hide'),
        native('hideOthers', 'nf.hideOthers'),
        native('showAll', 'nf.showAll'),
        sep,
        native('quit', 'nf.quit'),
      ],
    },
    { label: t('nf.m.file'), items: [newCourse, cmd('find', 'nf.find'), sep, signing, sep, native('closeWindow', 'nf.closeWindow')] },
    { label: t('nf.m.edit'), items: [native('undo', 'nf.undo'), native('redo', 'nf.redo'), sep, ...clipboard] },
    { label: t('nf.m.view'), items: [...view, native('fullscreen', 'nf.fullscreen')] },
    { label: t('nf.m.window'), items: [native('minimize', 'nf.minimize'), native('zoom', 'nf.zoom')] },
    { label: t('nf.m.help'), items: [cmd('shortcuts', 'nf.shortcuts'), cmd('report', 'nf.report')] },
  ];
}

const isCommand = (item: MenuItemModel): item is Extract<MenuItemModel, { id: string }> => 'id' in item;

/** The menu's shape (everything but the enabled states) and its enabled states, each as a JSON text. */
export function menuTexts(model: SubmenuModel[]): { shape: string; enabled: string; map: Record<string, boolean> } {
  const map: Record<string, boolean> = {};
  const shape = model.map((sub) => ({
    label: sub.label,
    items: sub.items.map((item) => {
      if (!isCommand(item)) return item;
      const { enabled, ...rest } = item;
      map[item.id] = enabled;
      return rest;
    }),
  }));
  return { shape: JSON.stringify(shape), enabled: JSON.stringify(map), map };
}

/** The core's menu as the client reaches it (`setAppMenu`, `appMenuState`). */
export interface MenuCore {
  setAppMenu: (model: SubmenuModel[]) => Promise<unknown>;
  appMenuState: (enabled: Record<string, boolean>) => Promise<unknown>;
}

/**
 * Keeps the core's menu in step with the page: the whole model when its shape changed (or the last whole model did
 * not arrive), only the enabled states when nothing else did, nothing when nothing changed.
 */
export function createMenuSync(core: MenuCore) {
  let slot: { shape: string; enabled: string } | null = null;
  return (model: SubmenuModel[]): void => {
    const { shape, enabled, map } = menuTexts(model);
    if (slot && slot.shape === shape && slot.enabled === enabled) return;
    const before = slot;
    slot = { shape, enabled };
    if (before && before.shape === shape) {
      core.appMenuState(map).catch(() => { /* the next change sends the whole menu again */ });
      return;
    }
    core.setAppMenu(model).catch(() => {
      slot = null;
    });
  };
}
