// QR symbols per second: links of 60, 120 and 200 bytes (versions 4, 7 and 10), each symbol encoded and its mask
// chosen by our penalty. Prints `figure:` lines for scripts/bench.sh.
import { it } from 'vitest';
import { qrSymbol } from '../src/frame/qr';

const figure = (name: string, value: number, unit: string) => console.log(`figure: ${name} ${value.toFixed(2)} ${unit}`);

it('makes QR symbols', () => {
  for (const bytes of [60, 120, 200]) {
    const head = 'https://lessons.kelmtest.ac.in/walk/';
    let made = 0;
    const t0 = performance.now();
    while (performance.now() - t0 < 2000) {
      const sym = qrSymbol(head + String(made).padStart(bytes - head.length, '0'));
      if ('error' in sym) throw new Error(sym.error);
      made++;
    }
    figure(`qr_${bytes}_bytes_per_s`, (made * 1000) / (performance.now() - t0), 'symbols/s');
  }
}, 60_000);
