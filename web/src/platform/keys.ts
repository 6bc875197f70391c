// Keyboard helpers. Shortcut texts are written once in the "Ctrl+K" form; only a Mac rewrites them.

function platformText(): string {
  if (typeof navigator === 'undefined') return '';
  const nav = navigator as Navigator & { userAgentData?: { platform?: string } };
  return nav.userAgentData?.platform || navigator.platform || navigator.userAgent || '';
}

export const isMac: boolean = platformText().includes('Mac');

interface KeyLike {
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

export function modKey(e: KeyLike, mac: boolean = isMac): boolean {
  return mac ? e.metaKey : e.ctrlKey;
}

export function isEaselKey(e: KeyLike, mac: boolean = isMac): boolean {
  if (mac) return e.altKey && e.ctrlKey && !e.metaKey && e.code === 'KeyE';
  return e.altKey && (e.key === 'e' || e.key === 'E');
}

const MAC_RULES: [RegExp, string][] = [
  [/\bAlt[+ ]E\b/g, '⌃⌥E'],
  [/\bCtrl(\+| (?=[^\s+\-−/](?:[\s),.]|$)))/g, '⌘'],
  [/\bCtrl\b/g, '⌘'],
  [/\bAlt(\+| (?=[^\s+\-−/](?:[\s),.]|$)))/g, '⌥'],
  [/\bAlt\b/g, '⌥'],
  [/\bShift(\+| )/g, '⇧'],
  [/([⌃⌘⌥]) ⇧/g, '$1⇧'],
  [/([⌘⌥]) \/(?=$|[)\s])/g, '$1/'],
  [/([⌘⌥⇧])Up\b/g, '$1↑'],
  [/([⌘⌥⇧])Enter\b/g, '$1Return'],
];

export function macKeys(text: string, mac: boolean = isMac): string {
  if (!mac) return text;
  let out = text;
  for (const [re, rep] of MAC_RULES) out = out.replace(re, rep);
  return out;
}
