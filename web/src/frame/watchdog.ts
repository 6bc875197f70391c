// The shell page's answer to the core's page watchdog.
import { invoke, listen } from '../platform';

function pong(n: number, drawn: boolean): void {
  invoke('watchdog_pong', {
    n,
    drawn,
    text: (document.body?.innerText ?? document.body?.textContent ?? '').trim() !== '',
    visible: document.visibilityState === 'visible',
  }).catch(() => {});
}

export function flushPendingSaves(capMs: number): Promise<void> {
  window.dispatchEvent(new Event('kelm-before-close'));
  return new Promise((resolve) => setTimeout(resolve, Math.min(capMs, 50)));
}

export function answerWatchdog(): () => void {
  const offs: Promise<() => void>[] = [];
  offs.push(
    listen('kelm-ping', (e) => {
      const n = Number(e.payload);
      if (!Number.isSafeInteger(n) || n < 0) return;
      let sent = false;
      const answer = (drawn: boolean) => {
        if (sent) return;
        sent = true;
        console.info(`[kelm-watchdog] asked; drawn: ${drawn}`);
        pong(n, drawn);
      };
      requestAnimationFrame(() => requestAnimationFrame(() => answer(true)));
      setTimeout(() => answer(false), 2000);
    }),
  );
  offs.push(
    listen('kelm-watchdog-save', (e) => {
      const n = Number(e.payload);
      if (!Number.isSafeInteger(n) || n < 0) return;
      flushPendingSaves(5000).finally(() => pong(n, false));
    }),
  );
  return () => offs.forEach((p) => p.then((off) => off(), () => {}));
}
