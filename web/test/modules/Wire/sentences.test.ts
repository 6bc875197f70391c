import { beforeAll, describe, expect, it } from 'vitest';
import { CATALOGUES, loadLanguage } from '../../../src/i18n/lang';
import { KNOWN_WORDS } from '../../../src/frame/wire/translate';

const placeholders = (s: string) => [...s.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
const SENTENCE = /^sw\.(ev|n|t)\./;

describe('the server sentences in every catalogue', () => {
  beforeAll(async () => {
    for (const id of ['hi', 'ta', 'te'] as const) await loadLanguage(id);
  });

  it('holds the 32 known sentences, among them the two the server is known to write', () => {
    const keys = Object.keys(CATALOGUES.en).filter((k) => SENTENCE.test(k));
    expect(keys).toHaveLength(32);
    expect(CATALOGUES.en['sw.ev.pub']).toBe('{who} published {title}');
    expect(CATALOGUES.en['sw.n.message']).toBe('{who} sent you a message: {subject}');
  });

  it.each(['hi', 'ta', 'te'] as const)('has each sentence and known word in %s with the same placeholders', (id) => {
    const keys = [...Object.keys(CATALOGUES.en).filter((k) => SENTENCE.test(k)), ...Object.values(KNOWN_WORDS)];
    for (const k of keys) {
      const text = CATALOGUES[id][k];
      expect(text, `${id} ${k}`).toBeTruthy();
      expect(text, `${id} ${k}`).not.toBe(CATALOGUES.en[k]);
      expect(placeholders(text!), `${id} ${k}`).toEqual(placeholders(CATALOGUES.en[k]!));
    }
  });
});
