// Writes dist/third-party.json: the open-source parts inside the app (the pages' npm packages) and those the
// core links (Debian packages), with the licence texts that came with each.
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync, mkdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const out = resolve(web, '..', 'dist', 'third-party.json');
const LICENCE_FILE = /^(licen[cs]e|copying|notice|authors|patents)([.-].*)?$/i;

const MIT = `Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated documentation files (the "Software"), to deal in the Software without restriction, including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.`;

function readJson(p) {
  return JSON.parse(readFileSync(p, 'utf8'));
}

function licenceOf(pkg) {
  if (typeof pkg.license === 'string') return pkg.license;
  if (pkg.license && typeof pkg.license.type === 'string') return pkg.license.type;
  if (Array.isArray(pkg.licenses)) return pkg.licenses.map((l) => l.type ?? l).join(' OR ');
  return 'see its files';
}

function textsIn(dir) {
  const texts = [];
  for (const f of readdirSync(dir).sort()) {
    const p = join(dir, f);
    if (LICENCE_FILE.test(f) && statSync(p).isFile()) texts.push({ file: f, text: readFileSync(p, 'utf8') });
  }
  return texts;
}

// Production dependencies only, each found the way Node finds it from the package that needs it (a nested copy
// first, then the folders above), so a package that carries its own version of a dependency lists that one too.
function findPackage(name, fromDir) {
  for (let dir = fromDir; ; dir = dirname(dir)) {
    const candidate = join(dir, 'node_modules', name);
    if (existsSync(join(candidate, 'package.json'))) return candidate;
    if (dir === web || dirname(dir) === dir) return null;
  }
}

function npmParts() {
  const root = readJson(join(web, 'package.json'));
  const seen = new Map();
  const visited = new Set();
  const queue = Object.keys(root.dependencies ?? {}).map((name) => [name, web]);
  while (queue.length) {
    const [name, fromDir] = queue.shift();
    const dir = findPackage(name, fromDir);
    if (!dir) throw new Error(`third-party: ${name} is not installed`);
    if (visited.has(dir)) continue;
    visited.add(dir);
    const pkg = readJson(join(dir, 'package.json'));
    const key = `${name}@${pkg.version}`;
    if (!seen.has(key)) {
      seen.set(key, {
        kind: 'npm',
        name,
        version: pkg.version,
        licence: licenceOf(pkg),
        from: `https://www.npmjs.com/package/${name}`,
        texts: textsIn(dir),
      });
    }
    queue.push(...Object.keys(pkg.dependencies ?? {}).map((dep) => [dep, dir]));
  }
  return [...seen.values()].sort((a, b) => a.name.localeCompare(b.name) || a.version.localeCompare(b.version));
}

// The Debian packages the core links, by the binary package whose doc folder carries the copyright file.
const CORE = [
  ['libwebkit2gtk-4.1-0', 'webkit2gtk', 'LGPL-2.1-or-later AND BSD-2-Clause'],
  ['libgtk-3-0', 'gtk+3.0', 'LGPL-2.1-or-later'],
  ['libsoup-3.0-0', 'libsoup3', 'LGPL-2.1-or-later'],
  ['libglib2.0-0', 'glib2.0', 'LGPL-2.1-or-later'],
  ['libsecret-1-0', 'libsecret', 'LGPL-2.1-or-later'],
  ['libsodium23', 'libsodium', 'ISC'],
  ['nlohmann-json3-dev', 'nlohmann-json3', 'MIT'],
  ['libcurl4', 'curl', 'curl'],
  ['libasio-dev', 'asio', 'BSL-1.0'],
  ['libbrotli1', 'brotli', 'MIT'],
  ['libicu72', 'icu', 'Unicode-DFS-2016'],
];

function debianVersion(pkg) {
  try {
    return execFileSync('dpkg-query', ['-W', '-f=${Version}', pkg], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return '';
  }
}

function coreParts() {
  return CORE.map(([pkg, source, licence]) => {
    const copyright = `/usr/share/doc/${pkg}/copyright`;
    const texts = existsSync(copyright) ? [{ file: 'copyright', text: readFileSync(copyright, 'utf8') }] : [];
    return { kind: 'debian', name: pkg, version: debianVersion(pkg), licence, from: `https://packages.debian.org/source/bookworm/${source}`, texts };
  });
}

const npm = npmParts();
const core = coreParts();
const file = { made: new Date().toISOString().slice(0, 10), npm: npm.length, debian: core.length, mit: MIT, parts: [...npm, ...core] };
mkdirSync(dirname(out), { recursive: true });
writeFileSync(out, JSON.stringify(file));
console.log(`third-party.json: ${npm.length} npm packages, ${core.length} Debian packages`);
