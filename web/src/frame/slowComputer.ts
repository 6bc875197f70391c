// Low-spec mode, for a slow computer: the stored choice, what Auto decides here, and applying the result (the root's
// class and the core's setting). The room and the You page share it.
import { setLowSpec } from './core/studio';

export type LowChoice = 'auto' | 'on' | 'off';

const KEY = 'kelm-lowspec';

export function lowChoice(stored: string | null): LowChoice {
  return stored === 'on' || stored === 'off' ? stored : 'auto';
}

/** Auto turns low-spec on for 4 GB of memory or less, or 2 cores or fewer; an unknown figure does not count. */
export function lowAuto(memory: number | undefined, cores: number | undefined): boolean {
  return (typeof memory === 'number' && memory <= 4) || (typeof cores === 'number' && cores <= 2);
}

/** Whether low-spec is on for a stored choice ("on", "off", anything else Auto) on a computer of these figures. */
export function lowSpecOn(choice: string | null, memory: number | undefined, cores: number | undefined): boolean {
  const c = lowChoice(choice);
  return c === 'auto' ? lowAuto(memory, cores) : c === 'on';
}

export function machine(): { memory?: number; cores?: number } {
  const nav = navigator as Navigator & { deviceMemory?: number };
  return {
    memory: typeof nav.deviceMemory === 'number' ? nav.deviceMemory : undefined,
    cores: typeof nav.hardwareConcurrency === 'number' && nav.hardwareConcurrency > 0 ? nav.hardwareConcurrency : undefined,
  };
}

export function storedLowChoice(): LowChoice {
  try {
    return lowChoice(localStorage.getItem(KEY));
  } catch {
    return 'auto';
  }
}

/** Stores a new choice first (when given), then sets the root's class and tells the core. */
export function applyLowSpec(choice?: LowChoice): boolean {
  if (choice) {
    try {
      if (choice === 'auto') localStorage.removeItem(KEY);
      else localStorage.setItem(KEY, choice);
    } catch {
      // storage that cannot be written is ignored
    }
  }
  const m = machine();
  const on = lowSpecOn(choice ?? storedLowChoice(), m.memory, m.cores);
  document.documentElement.classList.toggle('low-spec', on);
  setLowSpec(on).catch(() => { /* the page has changed already; the core's copy follows at the next start */ });
  return on;
}
