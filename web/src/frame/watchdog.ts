// The shell page's answer to the core's page watchdog.
import { listen } from '../platform';
import { wait_for_saves } from './saves';
import { watchdogPong } from './core/watchdog';

function pong(n: number, drawn: boolean): void {
  watchdogPong({
    n,
    drawn,
    text: (document.body?.innerText ?? document.body?.textContent ?? '').trim() !== '',
    visible: document.visibilityState === 'visible',
  }).catch(() => { /* a missed answer is what the watchdog counts; the next ping asks again */ });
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
      void wait_for_saves({ cap: 5000 }).then(() => pong(n, false));
    }),
  );
  return () => offs.forEach((p) => p.then((off) => off(), () => { /* a listener that never started has nothing to stop */ }));
}
