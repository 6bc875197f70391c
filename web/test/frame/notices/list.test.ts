import { describe, expect, it } from 'vitest';
import { filterParts, noTextNote, parseLicenceFile, partId, toggleOpen, coreCount, type Part } from '../../../src/frame/notices/list';

const part = (name: string, licence: string, texts: Part['texts'] = []): Part => ({ kind: 'npm', name, version: '1.0.0', licence, from: 'https://www.npmjs.com/package/' + name, texts });
const parts = [part('react', 'MIT'), part('serde', 'MIT OR Apache-2.0'), part('zlib-ish', 'Zlib'), part('both', 'MIT/Apache-2.0'), part('odd', 'see its files')];

describe('licence list', () => {
  it.each([
    ['mit apache', ['serde', 'both']],
    ['  ', ['react', 'serde', 'zlib-ish', 'both', 'odd']],
    ['REACT', ['react']],
    ['nothing-like-this', []],
  ])('query %j', (q, names) => expect(filterParts(parts, q).map((p) => p.name)).toEqual(names));

  it('tells which note a part without texts gets', () => {
    expect(noTextNote(part('both', 'MIT/Apache-2.0'))).toBe('mit');
    expect(noTextNote(part('odd', 'see its files'))).toBe('none');
    expect(noTextNote(part('lower', 'mit'))).toBe('none');
    expect(noTextNote(part('t', 'MIT', [{ file: 'LICENSE', text: 'x' }]))).toBeNull();
  });

  it('keeps one row open', () => {
    let open: string | null = null;
    open = toggleOpen(open, partId(parts[0]!));
    open = toggleOpen(open, partId(parts[1]!));
    expect(open).toBe('npm:serde@1.0.0');
    expect(toggleOpen(open, 'npm:serde@1.0.0')).toBeNull();
  });

  it('reads the file and its core count as stated', () => {
    const f = parseLicenceFile({ made: '2026-01-01', npm: 264, debian: 314, mit: 'M', parts });
    expect(f && coreCount(f)).toBe(314);
    expect(parseLicenceFile({ parts: 'no' })).toBeNull();
  });
});
