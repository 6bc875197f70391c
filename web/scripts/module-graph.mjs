// Prints the figures of the page modules' import graph: the largest import cycle among modules, the imports from one
// module into another (all, and those not made by App), the pairs of modules that import each other, and the source
// files over 700 lines. `node scripts/module-graph.mjs [--list]` (--list names the imports outside App).
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const src = join(web, 'src');
const modulesDir = join(src, 'modules');
const LONG = 700;

function walk(dir, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path, out);
    else if (/\.(ts|tsx)$/.test(name)) out.push(path);
  }
  return out;
}

const EXTS = ['', '.ts', '.tsx', '/index.ts', '/index.tsx'];
function resolveImport(from, spec) {
  if (!spec.startsWith('.')) return null;
  const base = resolve(dirname(from), spec);
  for (const ext of EXTS) {
    const path = base + ext;
    try {
      if (statSync(path).isFile()) return path;
    } catch {
      // not this one
    }
  }
  return base;
}

// Every import, re-export and dynamic import of a file, each with the line it starts on.
const IMPORT = /(?:^|[\s;])(?:import|export)\s+(?:type\s+)?(?:[^'";]*?\sfrom\s*)?['"]([^'"]+)['"]|import\(\s*['"]([^'"]+)['"]\s*\)/g;
function importsOf(path) {
  const text = readFileSync(path, 'utf8');
  const found = [];
  for (const m of text.matchAll(IMPORT)) {
    const line = text.slice(0, m.index + m[0].search(/\S/)).split('\n').length;
    found.push({ spec: m[1] ?? m[2], line });
  }
  return found;
}

const moduleOf = (path) => {
  const rel = relative(modulesDir, path);
  return rel.startsWith('..') ? null : rel.split(sep)[0];
};

const files = walk(src);
const modules = readdirSync(modulesDir).filter((n) => statSync(join(modulesDir, n)).isDirectory());
const edges = new Map(modules.map((m) => [m, new Set()]));
const cross = [];
let moduleLines = 0;
const long = [];
for (const file of files) {
  const lines = readFileSync(file, 'utf8').split('\n').length;
  if (lines > LONG) long.push([relative(web, file), lines]);
  const from = moduleOf(file);
  if (!from) continue;
  moduleLines += lines;
  for (const { spec, line } of importsOf(file)) {
    const target = resolveImport(file, spec);
    const to = target && moduleOf(target);
    if (!to || to === from) continue;
    edges.get(from).add(to);
    cross.push({ from, to, at: `${relative(web, file)}:${line}`, spec });
  }
}

// Tarjan's strongly connected components.
function components() {
  let index = 0;
  const idx = new Map();
  const low = new Map();
  const stack = [];
  const on = new Set();
  const out = [];
  const visit = (v) => {
    idx.set(v, index);
    low.set(v, index++);
    stack.push(v);
    on.add(v);
    for (const w of edges.get(v)) {
      if (!idx.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (on.has(w)) low.set(v, Math.min(low.get(v), idx.get(w)));
    }
    if (low.get(v) === idx.get(v)) {
      const comp = [];
      let w;
      do {
        w = stack.pop();
        on.delete(w);
        comp.push(w);
      } while (w !== v);
      out.push(comp);
    }
  };
  for (const v of modules) if (!idx.has(v)) visit(v);
  return out;
}

const cycles = components().filter((c) => c.length > 1 || edges.get(c[0]).has(c[0]));
const largest = cycles.reduce((a, c) => (c.length > a.length ? c : a), []);
const pairs = new Set(cross.map((c) => `${c.from}>${c.to}`));
const twoWay = [...pairs].filter((p) => {
  const [a, b] = p.split('>');
  return a < b && pairs.has(`${b}>${a}`);
});
const outsideApp = cross.filter((c) => c.from !== 'App');
const pairsOutsideApp = new Set(outsideApp.map((c) => `${c.from}>${c.to}`));

console.log(`modules: ${modules.length} folders, ${moduleLines} lines`);
console.log(`largest module cycle: ${largest.length}${largest.length ? ` (${largest.sort().join(', ')})` : ''}`);
console.log(`cross-module imports: ${cross.length} lines over ${pairs.size} pairs, ${twoWay.length} two-way pairs`);
console.log(`cross-module imports outside App: ${outsideApp.length} lines over ${pairsOutsideApp.size} pairs`);
console.log(`files over ${LONG} lines: ${long.length}`);
for (const [file, lines] of long.sort((a, b) => b[1] - a[1])) console.log(`  ${lines}  ${file}`);
if (process.argv.includes('--list')) for (const c of outsideApp) console.log(`  ${c.at}  ${c.from} -> ${c.to}  (${c.spec})`);
