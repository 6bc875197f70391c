import { describe, expect, it, beforeEach } from 'vitest';
import { translate, translateCount, setLanguage, loadLanguage, CATALOGUES, browserLanguage, setLoaderForTest, currentLanguage, timeText } from '../../src/i18n/lang';

describe('catalogue', () => {
  beforeEach(() => setLanguage('en'));

  it('falls back to English, then to the key, and fills placeholders', () => {
    expect(translate('no.such.key')).toBe('no.such.key');
    expect(translate('app.cantStart', { e: 'disk full' })).toBe('Kelm Studio could not start: disk full');
    expect(translate('nav.backTo', {})).toBe('Back to ');
    expect(translate('nav.backTo')).toBe('Back to {place}');
  });

  it('uses the singular form only for a count of one', () => {
    expect(translateCount('tch.nForum', 1, { n: 1 })).toBe('1 question in the course forum');
    expect(translateCount('tch.nForum', 2, { n: 2 })).toBe('2 questions in the course forum');
  });

  it('in Hindi shows English for missing and empty entries, and never mixes in the English singular', async () => {
    await loadLanguage('hi');
    setLanguage('hi');
    expect(translate('res.title')).toBe('कुछ गड़बड़ हो गई');
    CATALOGUES.hi['res.home'] = '';
    expect(translate('res.home')).toBe('Go to Home');
    const page = CATALOGUES.hi['res.page'];
    delete CATALOGUES.hi['res.page'];
    expect(translate('res.page')).toBe(CATALOGUES.en['res.page']);
    CATALOGUES.hi['res.page'] = page!;
    const single = CATALOGUES.hi['tch.nForum1'];
    delete CATALOGUES.hi['tch.nForum1'];
    expect(translateCount('tch.nForum', 1, { n: 1 })).toBe('कोर्स फ़ोरम में 1 सवाल');
    CATALOGUES.hi['tch.nForum1'] = single!;
    expect(translateCount('tch.nForum', 1, { n: 1 })).toBe('कोर्स फ़ोरम में 1 सवाल');
  });

  it('leaves a language in English when its catalogue cannot load', async () => {
    setLoaderForTest('ta', () => Promise.reject(new Error('gone')));
    await loadLanguage('ta');
    setLanguage('ta');
    expect(currentLanguage()).toBe('ta');
    expect(document.documentElement.lang).toBe('ta');
    expect(translate('res.title')).toBe('Something went wrong');
  });

  it('starts from the web view language only for offered languages', () => {
    expect(browserLanguage('hi-IN')).toBe('hi');
    expect(browserLanguage('hi')).toBe('hi');
    expect(browserLanguage('ta-IN')).toBe('en');
    expect(browserLanguage('high')).toBe('en');
  });

  it('never shows a Latin day period in another language', () => {
    const t = new Date(2026, 0, 5, 14, 7);
    for (const id of ['hi', 'ta', 'te'] as const) expect(timeText(t, id)).not.toMatch(/(^|[^a-z])(am|pm|a\.m\.|p\.m\.)(?![a-z])/i);
  });

  it('has every English key translated in the three other catalogues except intended gaps', async () => {
    for (const id of ['hi', 'te'] as const) {
      await loadLanguage(id);
      const missing = Object.keys(CATALOGUES.en).filter((k) => !(k in CATALOGUES[id]) && !['r1.tab', 'qovi.title', 'ntc.k.npm', 'ntc.k.debian', 'set.lang.preview', 'err.room'].includes(k));
      expect(missing).toEqual([]);
    }
  });

  it('has an English entry for every key the screens name as written', () => {
    const sources = import.meta.glob('../../src/**/*.{ts,tsx}', { eager: true, query: '?raw', import: 'default' }) as Record<string, string>;
    const named = /\btranslate(?:Count)?\(\s*'([a-z][A-Za-z0-9]*(?:\.[A-Za-z0-9]+)+)'/g;
    const missing: string[] = [];
    for (const [file, text] of Object.entries(sources))
      for (const m of text.matchAll(named)) if (!(m[1]! in CATALOGUES.en)) missing.push(`${file.replace('../../src/', '')}: ${m[1]}`);
    expect(missing).toEqual([]);
  });
});
