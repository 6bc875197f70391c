// Low-spec mode: the stored choice, what Auto decides on this computer, and applying the result.
import { invoke } from '../../platform';
import { lowChoice, lowSpecOn, type LowChoice } from './rules';

const KEY = 'kelm-lowspec';

export function machine(): { memory?: number; cores?: number } {
  const nav = navigator as Navigator & { deviceMemory?: number };
  return { memory: typeof nav.deviceMemory === 'number' ? nav.deviceMemory : undefined, cores: typeof nav.hardwareConcurrency === 'number' && nav.hardwareConcurrency > 0 ? nav.hardwareConcurrency : undefined };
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
  invoke('set_low_spec', { on }).catch(() => {});
  return on;
}
