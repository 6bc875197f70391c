import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { CATALOGUES, loadAllWords, loadLanguage, setLanguage, type LanguageId } from '../../../../src/i18n/lang';
import { CHECK_KINDS, DONE_KINDS, checkText, sendBlockedWhy, type CheckItem } from '../../../../src/modules/Office/board/checks';

// One item of every kind the server's check list holds, with the English row each must read as.
const ROWS: [CheckItem, string][] = [
  [{ k: 'lists', agreed: 2, of: 4, waiting: ['M1 ID', 'M1 AN'] }, 'Course lists: 2 of 4 batches agreed. Waiting: M1 ID, M1 AN.'],
  [{ k: 'teacher', codes: ['DE 704'] }, 'No teacher named: DE 704.'],
  [{ k: 'clash', n: 1 }, '1 clash not settled or accepted.'],
  [{ k: 'clash', n: 3 }, '3 clashes not settled or accepted.'],
  [
    { k: 'accepted', n: 2, list: [{ a: 'DE 612', b: 'DE 801', accepted: 'share' }, { a: { code: 'DE 611' }, b: { code: 'DE 611' }, accepted: 'coteacher' }] },
    '2 clashes accepted with a note: DE 612 / DE 801: Both batches agree to share the week; DE 611: A co-teacher will be named for that week.',
  ],
  [{ k: 'room', codes: ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'] }, 'No room yet: a, b, c, d, e, f, g, h and 2 more.'],
  [{ k: 'jury', n: 3, of: 9 }, 'No exam set yet for 3 of 9 courses (end-sem, a jury week, or none).'],
  [
    { k: 'exam', list: [{ kind: 'batch', week: 15, group: 'B3', codes: ['DE 611', 'DE 612'] }, { kind: 'teacher', week: 15, who: 'Teacher Two', codes: ['DE 602', 'DE 801'] }] },
    'Exam checks: W15: B3 has two juries at once: DE 611, DE 612; W15: Teacher Two is in two juries: DE 602, DE 801.',
  ],
  [
    { k: 'notApproved', list: [{ title: 'Design for Repair', committee: 'DUGC' }, { title: 'Craft Futures', committee: 'confirm' }] },
    'Not approved by the committee, so drop or replace: Design for Repair (DUGC), Craft Futures (committee to confirm).',
  ],
  [
    { k: 'tenure', people: [{ name: 'Teacher Five', until: '2026-10-31', week: 13 }] },
    'Tenure ends during the term: Teacher Five (2026-10-31, before W13). The office renews it, or someone else teaches.',
  ],
  [{ k: 'tenure', n: 1 }, "1 teacher's tenure ends during the term."],
  [{ k: 'code', titles: ['Design for Repair'] }, 'No Dorvik code yet, so students cannot register: Design for Repair.'],
  [
    { k: 'approval', list: [{ title: 'Design for Repair', committee: 'DUGC', state: 'waiting' }, { title: 'Craft Futures', committee: 'DPGC', state: 'returned', note: 'Fewer credits' }] },
    'Waiting for the committee: Design for Repair (DUGC), Craft Futures (DPGC, returned “Fewer credits”).',
  ],
  [{ k: 'asks', n: 2 }, '2 asks not answered yet.'],
  [{ k: 'replied', n: 1 }, '1 teacher has not confirmed their weeks.'],
  [
    { k: 'booking', n: 1, list: [{ place: 'Studio 5', at: '2026-10-05', code: 'DE 801' }] },
    "1 room booking meets the draft's rooms (the published timetable wins; it gets a warning): Studio 5 2026-10-05 (DE 801).",
  ],
];

const W = (n: number) => `W${n}`;

describe('the check list words', () => {
  beforeAll(async () => {
    await loadAllWords();
    await Promise.all((['hi', 'ta', 'te'] as const).map(loadLanguage));
  });
  afterEach(() => setLanguage('en'));

  it.each(ROWS)('reads %o in English', (item, text) => {
    expect(checkText(item, false, W)).toBe(text);
  });

  it('has a row for every kind the server sends, and a done text for the kinds that have one', () => {
    expect(new Set(ROWS.map(([i]) => i.k))).toEqual(new Set(CHECK_KINDS));
    expect(checkText({ k: 'clash' }, true)).toBe('No clashes left.');
    expect(checkText({ k: 'booking' }, true)).toBe('Done.');
    expect(checkText({ k: 'somethingNew' })).toBe('somethingNew');
  });

  // Every word a check row or done text uses is in each of the four catalogues, in that language.
  const KEYS = [
    ...new Set(
      [
        ...CHECK_KINDS.map((k) => `tt.ck.${k}`).filter((k) => k !== 'tt.ck.notApproved' && k !== 'tt.ck.tenure' && k !== 'tt.ck.exam'),
        'tt.ck.exam', 'tt.ck.tenure', 'tt.ck.tenureOne', 'tt.ck.tenureN', 'tt.nc.ck.notApproved', 'tt.nc.ck.returned', 'tt.nc.ck.confirm', 'tt.ck.more',
        ...DONE_KINDS.map((k) => `tt.ck.done.${k}`),
      ],
    ),
  ];
  it.each(['en', 'hi', 'ta', 'te'] as LanguageId[])('every check word is in the %s catalogue', (lang) => {
    for (const key of KEYS) expect(CATALOGUES[lang][key], `${lang} ${key}`).toBeTruthy();
    if (lang !== 'en') for (const key of KEYS) if (key !== 'tt.ck.tenureOne') expect(CATALOGUES[lang][key], `${lang} ${key}`).not.toBe(CATALOGUES.en[key]);
  });

  it.each(['hi', 'ta', 'te'] as LanguageId[])('every kind reads in %s without a bare code or an English sentence', (lang) => {
    setLanguage(lang);
    for (const [item, english] of ROWS) {
      const text = checkText(item, false, W);
      expect(text, item.k).not.toBe(english);
      expect(text, item.k).not.toMatch(/\btt\.|\{[a-z]+\}/);
    }
  });
});

describe('why the draft cannot be sent to the Head', () => {
  const checks = (gated: boolean) => ({ gated, blockers: [{ k: 'tenure', n: 2 }, { k: 'clash', n: 1 }], warnings: [], done: [] });
  it.each([
    [{ sent: '2026-08-20 10:00:00', checks: null, changes: 1 }, 'Already with the Head. Changes after this go with it.'],
    [{ sent: null, checks: checks(true), changes: 1 }, "Not yet: 2 teachers' tenure ends during the term; 1 clash not settled or accepted"],
    [{ sent: null, checks: checks(false), changes: 1 }, ''],
    [{ sent: null, checks: { gated: false, blockers: [], warnings: [], done: [] }, changes: 0 }, 'The draft has no changes yet.'],
  ])('%o', (o, why) => {
    expect(sendBlockedWhy({ head: 'Head', gateWords: '', ...o })).toBe(why);
  });
});
