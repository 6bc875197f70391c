// Who owns each local key, and the person reset that clears what belongs to one person when another may come.
export type Tier = 'device' | 'work' | 'person' | 'view';

// Keys ending in ":", "." or "-" are prefixes.
const TABLE: [string, Tier][] = [
  ['kelm-theme', 'device'],
  ['kelm-lowspec', 'device'],
  ['kelm-side', 'device'],
  ['kelm-slash', 'device'],
  ['kelm-side-w', 'device'],
  ['kelm-bar-audience-hint', 'device'],
  ['kelm-bar-audience-hint-teach', 'device'],
  ['kelm-kelmhub-look', 'device'],
  ['kelm-accent', 'device'],
  ['kelm-texture', 'device'],
  ['kelm-shapes', 'device'],
  ['kelm-desk:', 'device'],
  ['kelm-qovi-terms:', 'work'],
  ['kelm-qovi-crits:', 'work'],
  ['kelm-office.mine', 'work'],
  ['kelm-office-links:', 'work'],
  ['kelm-mode:', 'work'],
  ['kelm-office.', 'person'],
  ['kelm-myweek.', 'person'],
  ['kelm-comfort', 'person'],
  ['kelm-course', 'person'],
  ['kelm-panel', 'person'],
  ['kelm-mode', 'person'],
  ['kelm-viewas', 'person'],
  ['kelm-why-mode', 'person'],
  ['kelm-home-tab', 'person'],
  ['kelm-cal-view', 'person'],
  ['kelm-room-cc', 'person'],
  ['kelm-room-pip', 'person'],
  ['kelm-crit-cc', 'person'],
  ['kelm-beta-folded', 'person'],
  ['kelm-notify', 'person'],
  ['kelm-notify-sent', 'person'],
  ['kelm-qovi-lock:', 'person'],
  ['kelm-presence:', 'person'],
  ['kelm-now:', 'person'],
  ['kelm-recents:', 'person'],
  ['kelm-upnext:', 'person'],
  ['kelm-room-far:', 'person'],
  ['kelm-room-sent:', 'person'],
  ['kelm-room-last:', 'person'],
  ['kelm-wall-seen:', 'person'],
  ['kelm-news-seen:', 'person'],
  ['kelm-cache:', 'person'],
  ['kelm-cache-who:', 'person'],
  ['kelm-panels:', 'person'],
  ['kelm-last-view:', 'person'],
  ['kelm-proof-', 'person'],
  ['kelm-qovi-terms', 'person'],
  ['kelm-view-restored', 'view'],
  ['kelm-after-crash', 'view'],
];

const isPrefix = (k: string) => /[:.-]$/.test(k);
const EXACT = new Map(TABLE.filter(([k]) => !isPrefix(k)));
const PREFIXES = TABLE.filter(([k]) => isPrefix(k)).sort((a, b) => b[0].length - a[0].length);

export function keyTier(key: string): Tier {
  const exact = EXACT.get(key);
  if (exact) return exact;
  for (const [p, tier] of PREFIXES) if (key.startsWith(p)) return tier;
  return 'person';
}

export function keptKeys(storage: Storage, removeWork: boolean): Record<string, string> {
  const kept: Record<string, string> = {};
  try {
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key === null) continue;
      const value = storage.getItem(key);
      if (value === null) continue;
      const tier = keyTier(key);
      if (tier === 'work' && !removeWork) kept[key] = value;
      else if (tier === 'device') kept[key] = key.startsWith('kelm-desk:') ? withoutLast(value) : value;
    }
  } catch {
    // keep what was found
  }
  return kept;
}

// A course room's layout stays with the computer, but which tool was in front is the person's.
function withoutLast(value: string): string {
  try {
    const v: unknown = JSON.parse(value);
    if (v && typeof v === 'object' && !Array.isArray(v)) {
      const { last: _last, ...rest } = v as Record<string, unknown>;
      return JSON.stringify(rest);
    }
  } catch {
    // not JSON: kept as it is
  }
  return value;
}

export function clearPersonKeys(storage: Storage, removeWork: boolean): string[] {
  const removed: string[] = [];
  try {
    const kept = keptKeys(storage, removeWork);
    const all: string[] = [];
    for (let i = 0; i < storage.length; i++) {
      const k = storage.key(i);
      if (k !== null) all.push(k);
    }
    for (const k of all) {
      if (!(k in kept)) {
        storage.removeItem(k);
        removed.push(k);
      }
    }
    for (const [k, v] of Object.entries(kept)) storage.setItem(k, v);
  } catch {
    // storage that cannot be written leaves what it could not remove
  }
  return removed;
}

const resets: (() => void)[] = [];

export function onPersonReset(fn: () => void): () => void {
  resets.push(fn);
  return () => {
    const i = resets.indexOf(fn);
    if (i >= 0) resets.splice(i, 1);
  };
}

export function resetMap<K, V>(): Map<K, V> {
  const m = new Map<K, V>();
  onPersonReset(() => m.clear());
  return m;
}

export function resetSet<T>(): Set<T> {
  const s = new Set<T>();
  onPersonReset(() => s.clear());
  return s;
}

export function resetPerson(): number {
  let ran = 0;
  for (const fn of [...resets]) {
    try {
      fn();
      ran++;
    } catch {
      // a failing reset is skipped
    }
  }
  return ran;
}
