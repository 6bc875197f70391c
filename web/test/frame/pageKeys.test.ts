import { describe, expect, it } from 'vitest';
import { pageKeyAction, type KeyLike, type PageKeyWhere } from '../../src/frame/pageKeys';

const key = (k: string, mods: Partial<KeyLike> = {}): KeyLike => ({
  key: k,
  code: /^[a-z]$/.test(k) ? `Key${k.toUpperCase()}` : undefined,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});
const where = (w: Partial<PageKeyWhere> = {}): PageKeyWhere => ({
  mac: false,
  browser: false,
  typing: false,
  signedIn: true,
  view: { kind: 'place', id: 'p1' },
  focusMode: false,
  escapeTaken: false,
  roomLivePane: false,
  ...w,
});
const ctrl = { ctrlKey: true };
const alt = { altKey: true };

describe('the page shortcuts', () => {
  it.each<[string, KeyLike, Partial<PageKeyWhere>, unknown]>([
    ['Ctrl+K', key('k', ctrl), {}, { do: 'palette' }],
    ['Alt+K', key('k', alt), {}, { do: 'palette' }],
    ['Cmd+K on macOS', key('k', { metaKey: true }), { mac: true }, { do: 'palette' }],
    ['Ctrl+K on macOS is not it', key('k', ctrl), { mac: true }, null],
    ['Ctrl+B', key('b', ctrl), {}, { do: 'side' }],
    ['Alt+\\', { ...key('\\', alt), code: 'Backslash' }, {}, { do: 'side' }],
    ['Alt+S', key('s', alt), {}, { do: 'side' }],
    ['F11', key('F11'), {}, { do: 'focus' }],
    ['F11 in a browser', key('F11'), { browser: true }, null],
    ['Alt+Left', key('ArrowLeft', alt), {}, { do: 'back' }],
    ['Alt+Right', key('ArrowRight', alt), {}, { do: 'forward' }],
    ['Cmd+[ on macOS, also in a field', key('[', { metaKey: true }), { mac: true, typing: true }, { do: 'back' }],
    ['Ctrl+N signed in', key('n', ctrl), {}, { do: 'chooser' }],
    ['Ctrl+N signed out', key('n', ctrl), { signedIn: false }, null],
    ['Alt+N in a browser', key('n', alt), { browser: true }, { do: 'chooser' }],
    ['Ctrl+/', key('/', ctrl), {}, { do: 'shortcuts' }],
    ['Alt+A', key('a', alt), {}, { do: 'ask' }],
    ['Alt+J', key('j', alt), {}, { do: 'briefs' }],
    ['Ctrl+;', key(';', ctrl), {}, { do: 'aside' }],
    ['Ctrl+=', key('=', ctrl), {}, { do: 'text', step: 1 }],
    ['Ctrl++', key('+', { ctrlKey: true, shiftKey: true }), {}, { do: 'text', step: 1 }],
    ['Ctrl+-', key('-', ctrl), {}, { do: 'text', step: -1 }],
    ['Ctrl+0', key('0', ctrl), {}, { do: 'home' }],
    ['Ctrl+3', key('3', ctrl), {}, { do: 'tool', n: 3 }],
    ['Ctrl+K while typing', key('k', ctrl), { typing: true }, null],
    ['Escape in focus mode', key('Escape'), { focusMode: true }, { do: 'leaveFocus' }],
    ['Escape in a package', key('Escape'), { view: { kind: 'pkg', id: 'p' } }, { do: 'closePackage' }],
    ['Escape in a package with a dialog open', key('Escape'), { view: { kind: 'pkg', id: 'p' }, escapeTaken: true }, null],
    ['Escape elsewhere', key('Escape'), {}, null],
    ['Alt+Up in a tool', key('ArrowUp', alt), { view: { kind: 'tool', id: 'lessons' } }, { do: 'home' }],
    ['Alt+Up at Home', key('ArrowUp', alt), { view: { kind: 'home' } }, null],
    ['Alt+Up in a room with a live pane', key('ArrowUp', alt), { view: { kind: 'room', slug: 'c' }, roomLivePane: true }, null],
    ['Alt+Up in a room without one', key('ArrowUp', alt), { view: { kind: 'room', slug: 'c' } }, { do: 'home' }],
    ['a plain letter', key('k'), {}, null],
  ])('%s', (_name, e, w, want) => {
    expect(pageKeyAction(e, where(w))).toEqual(want);
  });
});
