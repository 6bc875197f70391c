// The You page's rules that need no screen: low-spec mode, the Mac key texts, and the error list's lines.
import { dateTimeText, type ErrorEntry } from '../../boot/reporter';

export { lowAuto, lowChoice, lowSpecOn, type LowChoice } from '../../frame/slowComputer';

const MAC_RULES: [RegExp, string][] = [
  [/Alt ← \/ Alt →/, '⌘[ / ⌘]'],
  [/Ctrl Shift /g, '⌘⇧'],
  [/Alt E\b/, '⌃⌥E'],
  [/Ctrl (?=\S)/g, '⌘'],
  [/\bCtrl\b/g, '⌘'],
  [/Alt (?=\S)/g, '⌥'],
  [/\bAlt\b/g, '⌥'],
  [/\bEnter\b/g, 'Return'],
];

export function macKeyText(text: string): string {
  return MAC_RULES.reduce((t, [re, to]) => t.replace(re, to), text);
}

export const KEY_GROUPS: { title: string; rows: [string, string][] }[] = [
  {
    title: 'yp.kPlaces',
    rows: [
      ['Ctrl K', 'keys.search'],
      ['Ctrl N', 'keys.newSession'],
      ['Ctrl B', 'keys.sidebar'],
      ['Alt ← / Alt →', 'keys.places'],
      ['Ctrl 0', 'keys.home'],
      ['Alt ↑', 'keys.desk'],
    ],
  },
  {
    title: 'yp.kBeside',
    rows: [
      ['Alt A', 'keys.ask'],
      ['Ctrl ;', 'p3b.keys.aside'],
      ['Alt E', 'keys.easel'],
      ['Alt J', 'keys.briefs'],
      ['Alt M', 'keys.markup'],
      ['Ctrl \\', 'keys.panelToggle'],
      ['Ctrl Shift Enter', 'keys.panelFull'],
    ],
  },
  {
    title: 'cmf.gSeeing',
    rows: [
      ['F11', 'keys.focus'],
      ['Ctrl + / Ctrl −', 'keys.size'],
    ],
  },
  {
    title: 'set.help',
    rows: [
      ['Ctrl /', 'keys.all'],
      ['/', 'r2.keys.slash'],
      ['Esc', 'keys.esc'],
    ],
  },
];

export function entryLine(e: ErrorEntry, kindLabel: (k: string) => string): string {
  return [e.t ? dateTimeText(e.t) : '', e.kind ? kindLabel(e.kind) : '', e.where, e.v].filter((p) => p).join(' · ');
}
