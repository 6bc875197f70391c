// The caption segmenter over one hour of synthetic microphone sound (speech in 2-6 s stretches with pauses): wall time
// and how many times faster than real time. Prints `figure:` lines for scripts/bench.sh.
import { it } from 'vitest';
import { RATE, Segmenter } from '../src/modules/CritRoom/segmenter';

const SECONDS = Number(process.env.SEGMENTER_BENCH_SECONDS ?? 3600);
const figure = (name: string, value: number, unit: string) => console.log(`figure: ${name} ${value.toFixed(2)} ${unit}`);

it('cuts an hour of speech', () => {
  const chunk = new Int16Array(RATE / 10); // the microphone delivers 100 ms at a time
  let pieces = 0;
  const seg = new Segmenter(() => pieces++);
  let i = 0;
  const t0 = performance.now();
  for (let c = 0; c < SECONDS * 10; c++) {
    for (let k = 0; k < chunk.length; k++, i++) {
      const s = i / RATE;
      const talking = s % 7 < 2 + ((Math.floor(s / 7) * 13) % 5);
      chunk[k] = talking ? Math.round(2500 * Math.sin((2 * Math.PI * 170 * i) / RATE) + ((i * 7919) % 61) - 30) : ((i * 31) % 9) - 4;
    }
    seg.push(chunk);
  }
  seg.stop();
  const ms = performance.now() - t0;
  figure('segmenter_hour_ms', ms, 'ms');
  figure('segmenter_x_realtime', (SECONDS * 1000) / ms, 'x');
  figure('segmenter_pieces', pieces, 'pieces');
}, 600_000);
