// QR codes for links handed to a phone: the UTF-8 bytes in byte mode at level M, in the smallest version from 1 to 10
// that holds them. The library encodes (codewords, Reed-Solomon blocks, patterns); the mask is chosen here by our
// penalty, which leaves finder-like patterns out, so that every screen draws the same symbol for the same link.
import qrcode from 'qrcode-generator';

export const QR_TOO_LONG = 'too long for a QR code here';
const MOST_VERSION = 10;
const MOST_BYTES = 213; // what version 10 holds at level M in byte mode

export interface QrSymbol {
  version: number;
  size: number;
  mask: number;
  /** size × size, row by row, 1 for a dark module. */
  dark: Uint8Array;
}

const ALIGN: number[][] = [[], [], [6, 18], [6, 22], [6, 26], [6, 30], [6, 34], [6, 22, 38], [6, 24, 42], [6, 26, 46], [6, 28, 50]];

const MASKS: ((i: number, j: number) => boolean)[] = [
  (i, j) => (i + j) % 2 === 0,
  (i) => i % 2 === 0,
  (_i, j) => j % 3 === 0,
  (i, j) => (i + j) % 3 === 0,
  (i, j) => (Math.floor(i / 2) + Math.floor(j / 3)) % 2 === 0,
  (i, j) => ((i * j) % 2) + ((i * j) % 3) === 0,
  (i, j) => (((i * j) % 2) + ((i * j) % 3)) % 2 === 0,
  (i, j) => (((i + j) % 2) + ((i * j) % 3)) % 2 === 0,
];

/** Modules that belong to finders, separators, timing, alignment, format and version information. */
function functionModules(version: number, n: number): Uint8Array {
  const f = new Uint8Array(n * n);
  const box = (r0: number, c0: number, h: number, w: number) => {
    for (let r = r0; r < r0 + h; r++) for (let c = c0; c < c0 + w; c++) if (r >= 0 && c >= 0 && r < n && c < n) f[r * n + c] = 1;
  };
  box(0, 0, 9, 9); // finder, separator and format information, top left
  box(0, n - 8, 9, 8);
  box(n - 8, 0, 8, 9);
  box(6, 0, 1, n);
  box(0, 6, n, 1);
  const centres = ALIGN[version]!;
  for (const r of centres)
    for (const c of centres) {
      if ((r === 6 && c === 6) || (r === 6 && c === centres.at(-1)) || (r === centres.at(-1) && c === 6)) continue;
      box(r - 2, c - 2, 5, 5);
    }
  if (version >= 7) {
    box(0, n - 11, 6, 3);
    box(n - 11, 0, 3, 6);
  }
  return f;
}

/** The 15 format bits for level M and a mask: BCH(15,5) with generator 1335, masked with 21522. */
export function formatBits(mask: number): number {
  const data = (0b00 << 3) | mask; // level M
  let rem = data << 10;
  for (let bit = 14; bit >= 10; bit--) if ((rem >> bit) & 1) rem ^= 1335 << (bit - 10);
  return ((data << 10) | rem) ^ 21522;
}

/** Where the format bits go: bit i at its two places. */
function formatPlaces(n: number, i: number): [[number, number], [number, number]] {
  const vertical: [number, number] = i < 6 ? [i, 8] : i < 8 ? [i + 1, 8] : [n - 15 + i, 8];
  const horizontal: [number, number] = i < 8 ? [8, n - i - 1] : i < 9 ? [8, 15 - i] : [8, 15 - i - 1];
  return [vertical, horizontal];
}

function readMask(dark: Uint8Array, n: number): number {
  let bits = 0;
  for (let i = 0; i < 15; i++) {
    const [[r, c]] = formatPlaces(n, i);
    if (dark[r * n + c]) bits |= 1 << i;
  }
  for (let m = 0; m < 8; m++) if (formatBits(m) === bits) return m;
  throw new Error('unreadable format information');
}

/** The Part of our rules that judges a mask: long runs, equal 2 × 2 blocks and the balance of dark and light. */
export function penalty(dark: Uint8Array, n: number): number {
  let p = 0;
  for (let line = 0; line < n; line++) {
    for (const byRow of [true, false]) {
      let run = 1;
      for (let k = 1; k <= n; k++) {
        const same = k < n && dark[byRow ? line * n + k : k * n + line] === dark[byRow ? line * n + k - 1 : (k - 1) * n + line];
        if (same) run++;
        else {
          if (run >= 5) p += 3 + (run - 5);
          run = 1;
        }
      }
    }
  }
  for (let r = 0; r + 1 < n; r++)
    for (let c = 0; c + 1 < n; c++) {
      const v = dark[r * n + c];
      if (v === dark[r * n + c + 1] && v === dark[(r + 1) * n + c] && v === dark[(r + 1) * n + c + 1]) p += 3;
    }
  const total = n * n;
  let count = 0;
  for (const v of dark) count += v;
  return p + 10 * (Math.ceil(Math.abs(20 * count - 10 * total) / total) - 1);
}

function encoded(bytes: Uint8Array): { version: number; n: number; dark: Uint8Array } | null {
  if (bytes.length > MOST_BYTES) return null;
  // The library reads one byte per character: hand it the UTF-8 bytes so that any script survives.
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  for (let version = 1; version <= MOST_VERSION; version++) {
    const qr = qrcode(version as TypeNumber, 'M');
    try {
      qr.addData(text, 'Byte');
      qr.make();
    } catch {
      continue; // does not fit this version
    }
    const n = qr.getModuleCount();
    const dark = new Uint8Array(n * n);
    for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) dark[r * n + c] = qr.isDark(r, c) ? 1 : 0;
    return { version, n, dark };
  }
  return null;
}

/** The symbol with a given mask applied to its data modules and that mask's format information. */
function withMask(raw: Uint8Array, fn: Uint8Array, n: number, mask: number): Uint8Array {
  const out = raw.slice();
  for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) if (!fn[r * n + c] && MASKS[mask]!(r, c)) out[r * n + c]! ^= 1;
  const bits = formatBits(mask);
  for (let i = 0; i < 15; i++) for (const [r, c] of formatPlaces(n, i)) out[r * n + c] = (bits >> i) & 1;
  out[(n - 8) * n + 8] = 1; // the dark module
  return out;
}

/** Every masked form of `text`'s symbol (for checking), or null when it does not fit version 10. */
export function qrMasked(text: string): { version: number; size: number; forms: Uint8Array[] } | null {
  const e = encoded(new TextEncoder().encode(text));
  if (!e) return null;
  const { version, n, dark } = e;
  const fn = functionModules(version, n);
  const used = readMask(dark, n);
  const raw = dark.slice();
  for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) if (!fn[r * n + c] && MASKS[used]!(r, c)) raw[r * n + c]! ^= 1;
  return { version, size: n, forms: MASKS.map((_, m) => withMask(raw, fn, n, m)) };
}

/** `text`'s QR symbol, or the refusal for text that needs more than version 10. */
export function qrSymbol(text: string): QrSymbol | { error: string } {
  const all = qrMasked(text);
  if (!all) return { error: QR_TOO_LONG };
  let best = 0;
  let low = Infinity;
  all.forms.forEach((form, m) => {
    const p = penalty(form, all.size);
    if (p < low) {
      low = p;
      best = m;
    }
  });
  return { version: all.version, size: all.size, mask: best, dark: all.forms[best]! };
}
