import { describe, expect, it } from 'vitest';
import jsQR from 'jsqr';
import { QR_TOO_LONG, formatBits, penalty, qrMasked, qrSymbol } from '../../src/frame/qr';

/** Reads a symbol back as a phone would see it: 4 pixels a module, a quiet zone of 4 modules. */
function read(dark: Uint8Array, size: number): string | null {
  const scale = 4;
  const quiet = 4;
  const w = (size + 2 * quiet) * scale;
  const px = new Uint8ClampedArray(w * w * 4).fill(255);
  for (let r = 0; r < size; r++)
    for (let c = 0; c < size; c++)
      if (dark[r * size + c])
        for (let y = 0; y < scale; y++)
          for (let x = 0; x < scale; x++) {
            const at = (((r + quiet) * scale + y) * w + (c + quiet) * scale + x) * 4;
            px[at] = px[at + 1] = px[at + 2] = 0;
          }
  const found = jsQR(px, w, w);
  return found ? new TextDecoder().decode(new Uint8Array(found.binaryData)) : null;
}

const link = (bytes: number) => {
  const head = 'https://lessons.kelmtest.ac.in/c/';
  return bytes < head.length ? 'k'.repeat(bytes) : head + 'x'.repeat(bytes - head.length);
};

describe('QR codes', () => {
  it.each([
    [14, 1],
    [15, 2],
    [62, 4],
    [122, 7],
    [152, 8],
    [213, 10],
  ])('a link of %i bytes takes version %i and reads back in every mask', (bytes, version) => {
    const text = link(bytes);
    const all = qrMasked(text)!;
    expect(all.version).toBe(version);
    expect(all.size).toBe(17 + 4 * version);
    all.forms.forEach((form) => expect(read(form, all.size)).toBe(text));
  });

  it('keeps the mask of lowest penalty and reads back; Indian scripts survive as UTF-8', () => {
    const text = 'https://lessons.kelmtest.ac.in/walk/ಕೋಲಮ್-दीवार?t=9f3c';
    const sym = qrSymbol(text);
    if ('error' in sym) throw new Error(sym.error);
    const all = qrMasked(text)!;
    const scores = all.forms.map((f) => penalty(f, all.size));
    expect(scores[sym.mask]).toBe(Math.min(...scores));
    expect(scores.indexOf(Math.min(...scores))).toBe(sym.mask);
    expect(read(sym.dark, sym.size)).toBe(text);
  });

  it('refuses a link longer than version 10 holds', () => {
    expect(qrSymbol(link(214))).toEqual({ error: QR_TOO_LONG });
    expect(qrSymbol(link(300))).toEqual({ error: QR_TOO_LONG });
  });

  it('writes the standard format information for level M', () => {
    // level M, mask 0..7, from the QR Code standard's table
    expect([0, 1, 2, 3, 4, 5, 6, 7].map((m) => formatBits(m).toString(2).padStart(15, '0'))).toEqual([
      '101010000010010', '101000100100101', '101111001111100', '101101101001011',
      '100010111111001', '100000011001110', '100111110010111', '100101010100000',
    ]);
  });

  it('scores runs, equal blocks and balance as our penalty says', () => {
    // 5 × 5 all light: 10 runs of 5 (3 each), 16 equal 2 × 2 blocks (3 each), balance term 10 × (⌈250/25⌉ − 1) = 90
    expect(penalty(new Uint8Array(25), 5)).toBe(30 + 48 + 90);
  });
});
