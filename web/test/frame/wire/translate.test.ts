import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CATALOGUES, loadLanguage, setLanguage } from '../../../src/i18n/lang';
import {
  compileMatcher,
  matchersOf,
  matchText,
  rewriteDates,
  translateCalendarName,
  translateEventText,
  translateTitle,
  translateWord,
} from '../../../src/frame/wire/translate';

describe('the matchers of the server sentences', () => {
  it.each<[string, string, string, Record<string, string> | null]>([
    // placeholder n takes digits only
    ['Lab job {n} is {state}', 'Lab job 12 is ready', 'n,state', { n: '12', state: 'ready' }],
    ['Lab job {n} is {state}', 'Lab job twelve is ready', '', null],
    // the last placeholder takes as much as it can, line ends included; others as little
    ['{who} declined {title}: {why}', 'Ana declined A: B: too late\nsorry', 'who,title,why', { who: 'Ana', title: 'A', why: 'B: too late\nsorry' }],
    // the whole text must match
    ['{who} published {title}', 'Yesterday Ana published Chairs', 'who,title', { who: 'Yesterday Ana', title: 'Chairs' }],
    ['Feedback on {title} is back', 'Feedback on Chairs is back!', '', null],
  ])('%s against %j', (sentence, text, names, values) => {
    const m = compileMatcher('sw.ev.x', sentence);
    expect(m.names.join(',')).toBe(names || m.names.join(','));
    const found = m.pattern.exec(text);
    if (!values) {
      expect(found).toBeNull();
      return;
    }
    expect(Object.fromEntries(m.names.map((n, i) => [n, found![i + 1]]))).toEqual(values);
  });

  it('weighs a sentence by its fixed text and tries the heaviest first', () => {
    expect(compileMatcher('k', '{who} published {title}, due {due}').weight).toBe(' published , due '.length);
    const all = matchersOf();
    expect(all.map((m) => m.weight)).toEqual([...all.map((m) => m.weight)].sort((a, b) => b - a));
    expect(matchersOf()).toBe(all);
    expect(all.every((m) => /^sw\.(ev|n|t)\./.test(m.key))).toBe(true);
  });

  it.each<[string, string, string, string | null]>([
    ['Ana published Chairs, due Fri 12 Sep, 17:00', '', '', 'sw.ev.pubDue'],
    ['Ana published Chairs', '', '', 'sw.ev.pub'],
    // a message whose text looks like another sentence is only ever one of the three message sentences
    ['Ana published Chairs', 'message', '', null],
    ['Ana sent you a message: Ana published Chairs', 'message', '', 'sw.n.message'],
    ['Ana replied to Chairs', 'replied', '', 'sw.ev.replyNotice'],
    ['Feedback on Chairs', '', 'sw.t.', 'sw.t.feedbackOn'],
    ['Ana published Chairs', '', 'sw.t.', null],
  ])('%j (verb %j, prefix %j) is %s', (text, verb, prefix, key) => {
    expect(matchText(text, verb, prefix)?.key ?? null).toBe(key);
  });
});

describe('on a Hindi page', () => {
  beforeAll(async () => {
    await loadLanguage('hi');
    setLanguage('hi');
  });
  afterAll(() => setLanguage('en'));

  it('fills the longer due sentence in Hindi with the date in the Hindi locale', () => {
    const out = translateEventText('Ana published Chairs, due Fri 12 Sep, 17:00', 'published');
    const weekday = new Intl.DateTimeFormat('hi-IN', { weekday: 'short', timeZone: 'UTC' }).format(Date.UTC(2000, 0, 7));
    const month = new Intl.DateTimeFormat('hi-IN', { month: 'short', timeZone: 'UTC' }).format(Date.UTC(2000, 8, 1));
    expect(out).toBe(CATALOGUES.hi['sw.ev.pubDue']!.replace('{who}', 'Ana').replace('{title}', 'Chairs').replace('{due}', `${weekday} 12 ${month}, 17:00`));
  });

  it('translates known words in values and on their own, and leaves the rest as it came', () => {
    expect(translateEventText('Ana invited you to the group Community', 'group-invite')).toBe(CATALOGUES.hi['sw.ev.invited']!.replace('{who}', 'Ana').replace('{group}', CATALOGUES.hi['wire.community']!));
    expect(translateEventText('Juror', '')).toBe(CATALOGUES.hi['wire.role.juror']);
    expect(translateEventText('Something the catalogue never said', '')).toBe('Something the catalogue never said');
    expect(translateWord('Guest')).toBe(CATALOGUES.hi['wire.role.guest']);
    expect(translateWord('guest')).toBe('guest');
  });

  it('keeps the week name of an evidence-pack title and translates its prefix', () => {
    expect(translateTitle('Diziv av Irarar: evidence pack: Week 3 (Sep)')).toBe(`${CATALOGUES.hi['sw.f.pack']}: Week 3 (Sep)`);
    expect(translateTitle('Jury notes on Chairs')).toBe(CATALOGUES.hi['sw.t.juryNotesOn']!.replace('{title}', 'Chairs'));
  });

  it('names calendar entries in Hindi only on their exact English name', () => {
    expect(translateCalendarName('Winter vacation')).toBe('शीतकालीन अवकाश');
    expect(translateCalendarName('winter vacation')).toBe('winter vacation');
    expect(translateCalendarName('')).toBe('');
  });
});

describe('on other pages', () => {
  it('shows every text exactly as the server sent it on an English page', () => {
    setLanguage('en');
    for (const t of ['Ana published Chairs, due Fri 12 Sep, 17:00', 'Juror', 'Diziv av Irarar: evidence pack: W1']) {
      expect(translateEventText(t, 'published')).toBe(t);
      expect(translateTitle(t)).toBe(t);
      expect(translateWord(t)).toBe(t);
    }
  });

  it('keeps calendar names in English on a Tamil page', async () => {
    await loadLanguage('ta');
    setLanguage('ta');
    expect(translateCalendarName('Winter vacation')).toBe('Winter vacation');
    setLanguage('en');
  });
});

describe('dates in values', () => {
  it.each<[string, string]>([
    ['due 5 Mar', '5 Mar'],
    ['due Mon 5 Mar 2027, 09:30', 'Mon 5 Mar 2027, 09:30'],
    ['room 32 Mar', 'room 32 Mar'],
    ['0 Jan', '0 Jan'],
  ])('%j in en-GB reads %j', (value, want) => {
    expect(rewriteDates(value, 'en-GB')).toBe(value.startsWith('due ') ? `due ${want}` : want);
  });
});
