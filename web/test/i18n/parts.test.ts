import { describe, expect, it } from 'vitest';

// Every screen family keeps its words in a catalogue part of its own, and the parts are merged into one catalogue
// per language. A key written in two parts with two texts would silently show one screen the other's words.
const modules = import.meta.glob('../../src/i18n/**/*.ts', { eager: true }) as Record<string, Record<string, unknown>>;

function parts(lang: string): [string, Record<string, string>][] {
  const re = new RegExp(`(^|_)${lang}$`);
  const out: [string, Record<string, string>][] = [];
  for (const [file, mod] of Object.entries(modules)) {
    for (const [name, value] of Object.entries(mod)) {
      if (re.test(name) && value && typeof value === 'object' && !Array.isArray(value)) out.push([`${file.replace(/^.*i18n\//, '')}:${name}`, value as Record<string, string>]);
    }
  }
  return out;
}

describe('catalogue parts', () => {
  it.each(['EN', 'HI', 'TA', 'TE'])('in %s never give one key two texts', (lang) => {
    const seen = new Map<string, { part: string; text: string }>();
    const clashes: string[] = [];
    const all = parts(lang);
    expect(all.length).toBeGreaterThan(3);
    for (const [part, words] of all) {
      for (const [key, text] of Object.entries(words)) {
        const before = seen.get(key);
        if (before && before.text !== text) clashes.push(`${key}: ${before.part} / ${part}`);
        else if (!before) seen.set(key, { part, text });
      }
    }
    expect(clashes).toEqual([]);
  });
});
