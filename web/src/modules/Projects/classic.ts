// The classic Kelmhub pages: the project pages ask for them with an in-page event, and the shell answers by
// remembering the look and showing the Kelmhub tool view. Addresses the server names (a check run's page) open in
// the tool view too, where its navigation guard decides what may load there; they never go straight to the system's
// browser.
import { errorText } from '../../frame/apiCore';
import { navStore } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { LOOK_KEY, kelmhubLookIsNew } from '../../frame/kelmhubLook';
import { openTool, openToolAt } from '../../frame/core/shell';

export const CLASSIC_EVENT = 'kelm-kelmhub-classic';
export { LOOK_KEY, kelmhubLookIsNew };

/** Opens classic Kelmhub at an address, or at the service's home. */
export function openClassic(address: string | null): void {
  window.dispatchEvent(new CustomEvent(CLASSIC_EVENT, { detail: address }));
}

/** Shows an address in the Kelmhub tool view; a refusal is said on the page. */
export async function openInTool(address: string | null): Promise<void> {
  navStore.set({ error: '' });
  try {
    await (address ? openToolAt('kelmhub', address) : openTool('kelmhub'));
    go({ kind: 'tool', id: 'kelmhub' });
  } catch (e) {
    navStore.set({ error: errorText(e) });
  }
}

let answering = false;
/** The shell's answer to the event; installed once. */
export function answerClassic(): void {
  if (answering || typeof window === 'undefined') return;
  answering = true;
  window.addEventListener(CLASSIC_EVENT, (e) => {
    const detail = (e as CustomEvent<unknown>).detail;
    try {
      localStorage.setItem(LOOK_KEY, 'classic');
    } catch {
      // the look then lasts only for this page
    }
    void openInTool(typeof detail === 'string' ? detail : null);
  });
}

