// The crits the companion remembers per person, so a crit taken off the key dates still shows (as cancelled) until
// it is dismissed. The rules for reading and offering crits are in ./crit.
import { cancelledCrits, mergeRememberedCrits, readCritRef, type CritRef } from './crit';

export interface CritMemory {
  list: CritRef[];
  cancelled: string[];
  dismissed: string[];
}

const memoryKey = (env: string, user: string) => `kelm-qovi-crits:${env}:${user}`;
const strings = (v: unknown) => (Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : []);

/** The remembered crits and the cancelled and dismissed keys of this person here. */
export function readCritMemory(storage: Storage, env: string, user: string): CritMemory {
  const parse = (s: string | null): unknown => {
    try {
      return s === null ? null : JSON.parse(s);
    } catch {
      return null;
    }
  };
  const list = parse(storage.getItem(memoryKey(env, user)));
  const off = parse(storage.getItem(`${memoryKey(env, user)}:off`));
  const offObj = off && typeof off === 'object' && !Array.isArray(off) ? (off as Record<string, unknown>) : {};
  return {
    list: Array.isArray(list) ? list.map(readCritRef).filter((c): c is CritRef => c !== null) : [],
    cancelled: strings(offObj.cancelled),
    dismissed: strings(offObj.dismissed),
  };
}

export function writeCritMemory(storage: Storage, env: string, user: string, m: CritMemory): void {
  try {
    storage.setItem(memoryKey(env, user), JSON.stringify(m.list));
    storage.setItem(`${memoryKey(env, user)}:off`, JSON.stringify({ cancelled: m.cancelled, dismissed: m.dismissed }));
  } catch {
    // A full or closed storage only costs the memory of crits that left the key dates.
  }
}

/** One refresh of the memory against the crits now coming. */
export function refreshCritMemory(m: CritMemory, coming: readonly CritRef[], today: string, loaded: boolean): CritMemory {
  const now = new Set(coming.map((c) => c.key));
  const dismissed = m.dismissed.filter((k) => !now.has(k)).slice(-80);
  const gone = new Set(dismissed);
  const list = mergeRememberedCrits(m.list, coming, today).filter((c) => !gone.has(c.key));
  return { list, cancelled: cancelledCrits(list, coming, today, loaded, m.cancelled), dismissed };
}

/** Dismissing a cancelled crit drops it for good. */
export function dismissCrit(m: CritMemory, key: string): CritMemory {
  return {
    list: m.list.filter((c) => c.key !== key),
    cancelled: m.cancelled.filter((k) => k !== key),
    dismissed: [...m.dismissed.filter((k) => k !== key), key],
  };
}
