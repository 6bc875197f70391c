import { describe, expect, it, vi } from 'vitest';

// The English catalogue at start holds the frame's words and every part not given to a screen family; a family's
// parts join it when the family's module loads. Each case takes a fresh copy of the catalogue module (the test set-up
// loads every family into the shared one).
type Lang = typeof import('../../src/i18n/lang');
const fresh = async (): Promise<Lang> => {
  vi.resetModules();
  return import('../../src/i18n/lang');
};

const parts = import.meta.glob('../../src/i18n/*.ts', { eager: true }) as Record<string, Record<string, unknown>>;
function englishKeys(file: string): string[] {
  const m = parts[`../../src/i18n/${file}.ts`] ?? {};
  return Object.entries(m).flatMap(([name, table]) => (name.endsWith('_EN') && table && typeof table === 'object' ? Object.keys(table) : []));
}
const partNames = Object.keys(parts)
  .map((f) => f.replace(/^.*\/(\w+)\.ts$/, '$1'))
  .filter((name) => englishKeys(name).length > 0);

describe('word families', () => {
  it('load every part at start that no family names, and a family part only with its family', async () => {
    const lang = await fresh();
    const familyOf = new Map(Object.entries(lang.FAMILY_PARTS).flatMap(([family, ps]) => Object.keys(ps).map((p) => [p, family] as const)));
    expect(partNames.length).toBeGreaterThan(10);
    const startKeys = new Set(Object.keys(lang.CATALOGUES.en));
    // A part spread into a family's part (the timetable's page and places words) travels with that family.
    const familyKeys = new Set([...familyOf.keys()].flatMap(englishKeys));
    for (const name of partNames) {
      const keys = englishKeys(name);
      const family = familyOf.get(name) ?? (keys.every((k) => familyKeys.has(k)) ? 'within' : undefined);
      if (!family) expect(keys.filter((k) => !startKeys.has(k)), name).toEqual([]);
      else expect(keys.filter((k) => startKeys.has(k)).length, name).toBeLessThan(keys.length);
    }
    await lang.loadAllWords();
    for (const name of partNames) expect(englishKeys(name).filter((k) => !(k in lang.CATALOGUES.en)), name).toEqual([]);
  }, 60_000);

  it('loads a family once, tells the pages, and shows its words', async () => {
    const lang = await fresh();
    const key = englishKeys('coursePrep').find((k) => !(k in lang.CATALOGUES.en))!;
    expect(lang.translate(key)).toBe(key);
    const told = vi.fn();
    lang.onLanguageChange(told);
    const first = lang.loadWords('coursePrep');
    expect(lang.loadWords('coursePrep')).toBe(first);
    expect(lang.wordsLoaded('coursePrep')).toBe(false);
    await first;
    expect(lang.wordsLoaded('coursePrep')).toBe(true);
    expect(told).toHaveBeenCalledTimes(1);
    expect(lang.translate(key)).not.toBe(key);
  });

  // A screen family's module resolves only once its words are in, whoever imports it.
  it.each([
    ['CoursePrep', 'coursePrep', () => import('../../src/modules/CoursePrep')],
    ['Meetings', 'office', () => import('../../src/modules/Office/meetings')],
    ['OfficeUnits', 'office', () => import('../../src/modules/Office/units')],
    ['EvidencePack', 'proof', () => import('../../src/modules/EvidencePack')],
  ] as const)('%s brings the %s words with it', async (_, family, load) => {
    const lang = await fresh();
    expect(lang.wordsLoaded(family)).toBe(false);
    await load();
    const again = await import('../../src/i18n/lang');
    expect(again.wordsLoaded(family)).toBe(true);
  }, 60_000);
});
