// Sizes of the shell page's first load in dist/: the entry chunk, the entry with what index.html preloads, and the
// scripts loaded before the first drawing (the entry's and the App module's static imports), raw and brotli.
// Usage: node bench/web_first_load.mjs [dist]
import { readFileSync } from 'node:fs';
import { brotliCompressSync, constants } from 'node:zlib';

const dist = process.argv[2] ?? new URL('../dist', import.meta.url).pathname;
const read = (name) => readFileSync(`${dist}/${name}`);
const brotli = (data) => brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;

const html = read('index.html').toString();
const entry = html.match(/<script type="module"[^>]*src="\/([^"]+)"/)[1];
const preloads = [...html.matchAll(/rel="(?:modulepreload|stylesheet)"[^>]*href="\/([^"]+)"/g)].map((m) => m[1]);
// Classic scripts of the page's head (the script that asks for the App's files early).
const headScripts = [...html.split('</head>')[0].matchAll(/<script src="\/([^"]+)"/g)].map((m) => m[1]);
const app = read(entry).toString().match(/"(assets\/App-[^"]+\.js)"/)?.[1];

function staticClosure(roots) {
  const seen = new Set();
  const queue = [...roots];
  while (queue.length) {
    const name = queue.pop();
    if (seen.has(name)) continue;
    seen.add(name);
    for (const m of read(name).toString().matchAll(/(?:from|import)\s*"\.\/([^"]+\.js)"/g)) queue.push(`assets/${m[1]}`);
  }
  return [...seen];
}

function row(label, names) {
  let raw = 0;
  let br = 0;
  for (const n of names) {
    const data = read(n);
    raw += data.length;
    br += brotli(data);
  }
  console.log(`${label.padEnd(20)} ${String(names.length).padStart(3)} files ${String(raw).padStart(9)} B ${String(br).padStart(8)} B brotli`);
}

row('entry chunk', [entry]);
row('entry and preloads', [entry, ...preloads, ...headScripts]);
if (app) row('first load', [...new Set([...preloads, ...headScripts, ...staticClosure([entry, app])])]);
