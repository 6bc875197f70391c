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

export interface Me {
  name?: unknown;
  username?: unknown;
  shownLogin?: unknown;
  email?: unknown;
}

const txt = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

/** The who-am-I card: initials, the name in bold, and the login and e-mail under it when they add something. */
export function whoCard(me: Me): { initials: string; name: string; under: string } {
  const name = txt(me.name);
  const login = txt(me.shownLogin);
  const user = txt(me.username);
  const email = txt(me.email);
  const initials = (name || user)
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => [...w][0]!.toUpperCase())
    .join('');
  const shown = name || login || user;
  const under = [login && login !== shown ? login : '', email && email !== login ? email : ''].filter(Boolean).join(' · ');
  return { initials, name: shown, under };
}

/** The presence choice of this environment and person, kept on this computer. */
export type Presence = 'off' | 'count' | 'name';
export const presenceKey = (env: string, who: string) => `kelm-presence:${env}:${who}`;
export function readPresence(env: string, who: string): Presence {
  let v: string | null = null;
  try {
    v = localStorage.getItem(presenceKey(env, who));
  } catch {
    // unreadable: off
  }
  return v === 'count' || v === 'name' ? v : 'off';
}

// The "/" key, kept on this computer; the studio bar reads the same key.
export { setSlashKey, slashKeyOn } from '../../frame/bar/slashKey';

/** The course site's pages that About opens. */
export const SITE_PAGES = { openSource: '/open-source/', privacy: '/privacy-policy/', responsibleAi: '/about/responsible-ai/' } as const;

/** The environments listed in the studio state, as choices (id and name); those without an id are left out. */
export function environmentChoices(state: Record<string, unknown> | null): { id: string; label: string }[] {
  const list = state && Array.isArray(state.environments) ? (state.environments as unknown[]) : [];
  const out: { id: string; label: string }[] = [];
  for (const e of list) {
    if (!e || typeof e !== 'object') continue;
    const r = e as Record<string, unknown>;
    if (typeof r.id !== 'string' || !r.id) continue;
    out.push({ id: r.id, label: typeof r.name === 'string' && r.name ? r.name : r.id });
  }
  return out;
}
