// @vitest-environment jsdom
// Comparing two 10 MiB whiteboard scenes up to the Changes view, the steps that run without a real canvas: the two
// file answers decoded, the scenes read, the shapes counted and framed, and the change picture worked out pixel by
// pixel at the largest size the view draws (2400 px wide). jsdom draws nothing, so the drawing itself is timed in the
// real window by tests/gui/gui_net_versions_test.cpp. Prints `figure:` lines for scripts/bench.sh.
import { it } from 'vitest';
import { changeCanvas, changePicture, commonFrame, sceneChanges, type SceneElement } from '../src/modules/Versions/compare';
import { fileText, type FileAnswer } from '../src/frame/versionSource';
import { bytesBase64 } from '../src/frame/base64';

const figure = (name: string, value: number, unit: string) => console.log(`figure: ${name} ${value.toFixed(1)} ${unit}`);

// The same scenes as the GUI test's double: freehand strokes on a grid; the later one moves every other stroke.
function scene(bytes: number, moved: boolean): string {
  const els: unknown[] = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const shifted = moved && i % 2 === 0;
    const points = Array.from({ length: 120 }, (_, k) => [(k % 30) + 0.25, Math.floor(k / 4) + 0.5]);
    const e = { id: `s${i}`, type: 'freedraw', x: (i % 60) * 40 + (shifted ? 6 : 0), y: Math.floor(i / 60) * 40, width: 30, height: 30, version: shifted ? 2 : 1, strokeColor: i % 3 ? '#1e1e1e' : '#e8590c', points, pressures: [], simulatePressure: true };
    size += JSON.stringify(e).length + 1;
    els.push(e);
  }
  return JSON.stringify({ type: 'excalidraw', version: 2, elements: els, appState: {}, files: {} });
}

const answer = (text: string): FileAnswer => ({ mime: 'application/json', data: bytesBase64(new TextEncoder().encode(text)) });

it('compares two 10 MiB scenes', () => {
  const before = answer(scene(10 << 20, false));
  const after = answer(scene(10 << 20, true));
  const runs: number[][] = [];
  for (let r = 0; r < 3; r++) {
    const t0 = performance.now();
    const a = JSON.parse(fileText(before)).elements as SceneElement[];
    const b = JSON.parse(fileText(after)).elements as SceneElement[];
    const t1 = performance.now();
    const counts = sceneChanges(a, b);
    const box = commonFrame(a, b);
    const t2 = performance.now();
    // the change canvas for the drawn scenes: the frame's shape at the view's widest
    const size = changeCanvas(2400, Math.round((2400 * (box.height + 32)) / (box.width + 32)));
    const px = size.width * size.height * 4;
    const pa = new Uint8ClampedArray(px).fill(255);
    const pb = new Uint8ClampedArray(px).fill(255);
    for (let i = 0; i < px; i += 4 * 7) pb[i] = pb[i + 1] = 30;
    const t3 = performance.now();
    changePicture(pa, pb);
    const t4 = performance.now();
    if (counts.changed === 0) throw new Error('nothing changed');
    runs.push([t1 - t0, t2 - t1, t4 - t3, t4 - t3 + (t2 - t0)]);
  }
  const best = (k: number) => Math.min(...runs.map((r) => r[k]!));
  figure('versions_10mib_decode_parse_ms', best(0), 'ms');
  figure('versions_10mib_count_frame_ms', best(1), 'ms');
  figure('versions_change_picture_2400_ms', best(2), 'ms');
  figure('versions_10mib_compare_total_ms', best(3), 'ms');
}, 600_000);
