// @vitest-environment jsdom
// Vector mode with 5,000 paths, the parts that run without a real canvas: the kept sheet read and opened in the
// editor, the view's pan and zoom steps with the hit test a pointer makes after each, and the drawing written back as
// SVG and sheet text. jsdom draws nothing (a context that draws nothing stands in), so the frame times themselves
// are measured in the real window by tests/gui/gui_net_vector_test.cpp. Prints `figure:` lines for scripts/bench.sh.
import '../test/modules/Vector/canvas2d';
import { it } from 'vitest';
import { VectorEditor } from '../src/modules/Vector/editor';
import { readVectorScene, svgDocument, artboard, vectorScene } from '../src/modules/Vector/scene';

const PATHS = Number(process.env.VECTOR_BENCH_PATHS ?? 5000);
const STEPS = 100;
const figure = (name: string, value: number, unit: string) => console.log(`figure: ${name} ${value.toFixed(2)} ${unit}`);
const quantile = (xs: number[], q: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))]!;

function sheet(): string {
  let inner = '';
  for (let i = 0; i < PATHS; i++) {
    const x = 5 + (i % 100) * 5.9;
    const y = 5 + Math.floor(i / 100) * 7.8;
    inner += `<path d="M${x.toFixed(1)},${y.toFixed(1)}h4v3c-1,1 -3,1 -4,0z" fill="none" stroke="#1e1e1e" stroke-width="0.5"/>`;
  }
  return vectorScene('laser', svgDocument(artboard('laser'), [{ id: 'drawing', name: 'Drawing', hidden: false, inner }, { id: 'ai', name: 'AI', hidden: false, inner: '' }]));
}

it(`opens, pans, zooms and writes back ${PATHS} paths`, () => {
  const text = sheet();
  const ed = new VectorEditor({ width: 1100, height: 700 });
  let t = performance.now();
  const read = readVectorScene(text)!;
  ed.load(read.svg!, read.board);
  ed.fit(1100, 700);
  figure('vector_open_ms', performance.now() - t, 'ms');
  if (ed.drawing.children.length !== PATHS) throw new Error(`opened ${ed.drawing.children.length} paths`);

  const pan: number[] = [];
  const zoom: number[] = [];
  const hit: number[] = [];
  ed.tool = 'select';
  for (let i = 0; i < STEPS; i++) {
    t = performance.now();
    ed.panBy(i % 2 ? 24 : -24, 12);
    ed.draw();
    pan.push(performance.now() - t);
    t = performance.now();
    const p = ed.toBoard(550, 350);
    ed.down(p);
    ed.up(p);
    hit.push(performance.now() - t);
    t = performance.now();
    ed.zoomBy(i % 2 ? 1.1 : 1 / 1.1);
    ed.draw();
    zoom.push(performance.now() - t);
  }
  figure('vector_pan_step_median_ms', quantile(pan, 0.5), 'ms');
  figure('vector_pan_step_p95_ms', quantile(pan, 0.95), 'ms');
  figure('vector_hit_test_median_ms', quantile(hit, 0.5), 'ms');
  figure('vector_zoom_step_median_ms', quantile(zoom, 0.5), 'ms');
  figure('vector_zoom_step_p95_ms', quantile(zoom, 0.95), 'ms');

  t = performance.now();
  const out = vectorScene(ed.board.id, ed.fullSvg());
  figure('vector_write_ms', performance.now() - t, 'ms');
  figure('vector_sheet_kib', out.length / 1024, 'KiB');
});
