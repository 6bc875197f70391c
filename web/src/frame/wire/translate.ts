// Server texts in the page's language: the server words its events, notices and titles from the English catalogue's
// sentences, so a text is matched back to its sentence, its values pulled out and translated, and the sentence of
// the page's language filled with them. A text that matches nothing is shown as it came.
import { CATALOGUES, currentLanguage, currentLocale, translate } from '../../i18n/lang';
import { CALENDAR_HI } from './calendarNames';

export interface Matcher {
  key: string;
  names: string[];
  pattern: RegExp;
  weight: number;
}

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const SOURCE = /^sw\.(ev|n|t)\./;

export function compileMatcher(key: string, sentence: string): Matcher {
  const pieces = sentence.split(/\{(\w+)\}/);
  const names: string[] = [];
  let source = '^';
  let weight = 0;
  pieces.forEach((piece, i) => {
    if (i % 2 === 0) {
      source += escape(piece);
      weight += piece.length;
      return;
    }
    names.push(piece);
    const last = i === pieces.length - 2 && pieces[pieces.length - 1] === '';
    source += piece === 'n' ? '(\\d+)' : last ? '([\\s\\S]+)' : '([\\s\\S]+?)';
  });
  return { key, names, pattern: new RegExp(source + '$'), weight };
}

const compiled = new WeakMap<Record<string, string>, Matcher[]>();

/** The matchers of a catalogue's source sentences, heaviest first; compiled once per catalogue. */
export function matchersOf(catalogue: Record<string, string> = CATALOGUES.en): Matcher[] {
  let m = compiled.get(catalogue);
  if (!m) {
    m = Object.entries(catalogue)
      .filter(([key]) => SOURCE.test(key))
      .map(([key, sentence]) => compileMatcher(key, sentence))
      .sort((a, b) => b.weight - a.weight);
    compiled.set(catalogue, m);
  }
  return m;
}

// For these verbs the text is always one of the three message sentences.
const MESSAGE_VERBS = new Set(['message', 'replied', 'sent']);
const MESSAGE_KEYS = new Set(['sw.n.message', 'sw.ev.replyNotice', 'sw.ev.crit']);

export function matchText(text: string, verb = '', prefix = '', matchers: Matcher[] = matchersOf()): { key: string; values: Record<string, string> } | null {
  const onlyMessages = MESSAGE_VERBS.has(verb);
  for (const m of matchers) {
    if (prefix && !m.key.startsWith(prefix)) continue;
    if (onlyMessages && !MESSAGE_KEYS.has(m.key)) continue;
    const found = m.pattern.exec(text);
    if (!found) continue;
    const values: Record<string, string> = {};
    m.names.forEach((name, i) => (values[name] = found[i + 1]!));
    return { key: m.key, values };
  }
  return null;
}

export const KNOWN_WORDS: Record<string, string> = {
  'Diziv av Irarar: evidence pack': 'sw.f.pack',
  'Hand in your evidence pack from Kelm Studio (the course room, My proof). Choose the moments that show your making, write a line on each, and include at least one dead end.':
    'sw.f.packBody',
  'Diziv av Irarar': 'pom.teach',
  Course: 'sw.l.course',
  Library: 'side.library',
  Message: 'mac20.k.message',
  Brief: 'mac20.k.brief',
  Report: 'sw.l.report',
  Bug: 'sw.l.bug',
  Beta: 'beta.chip',
  Community: 'wire.community',
  TA: 'wire.role.ta',
  Juror: 'wire.role.juror',
  'Alumni reviewer': 'wire.role.alumni',
  'Lab staff': 'wire.role.lab',
  Guest: 'wire.role.guest',
};
const known = (s: string): string | null => (Object.hasOwn(KNOWN_WORDS, s) ? translate(KNOWN_WORDS[s]!) : null);

const WEEKDAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const DATE = new RegExp(`\\b(?:(${WEEKDAYS.join('|')}) )?(\\d{1,2}) (${MONTHS.join('|')})(?: (\\d{4}))?(, \\d{2}:\\d{2})?\\b`, 'g');

/** Every English date in a value rewritten in the locale: weekday and day, short month, year, time unchanged. */
export function rewriteDates(value: string, locale: string = currentLocale()): string {
  return value.replace(DATE, (whole, weekday: string | undefined, day: string, month: string, year: string | undefined, time: string | undefined) => {
    const d = Number(day);
    if (d < 1 || d > 31) return whole;
    const m = MONTHS.indexOf(month);
    const monthName = new Intl.DateTimeFormat(locale, { month: 'short', timeZone: 'UTC' }).format(Date.UTC(2000, m, 1));
    let out = `${d} ${monthName}${year ? ` ${year}` : ''}`;
    if (weekday) {
      // 3 Jan 2000 was a Monday.
      const name = new Intl.DateTimeFormat(locale, { weekday: 'short', timeZone: 'UTC' }).format(Date.UTC(2000, 0, 3 + WEEKDAYS.indexOf(weekday)));
      out = `${name} ${out}`;
    }
    return out + (time ?? '');
  });
}

const translateValue = (v: string) => rewriteDates(known(v) ?? v);

function fill(key: string, values: Record<string, string>): string {
  const done: Record<string, string> = {};
  for (const [name, v] of Object.entries(values)) done[name] = translateValue(v);
  return translate(key, done);
}

export function translateEventText(text: string, verb = ''): string {
  if (!text || currentLanguage() === 'en') return text ?? '';
  const found = matchText(text, verb);
  if (found) return fill(found.key, found.values);
  return known(text) ?? text;
}

const PACK = 'Diziv av Irarar: evidence pack: ';

export function translateTitle(title: string): string {
  if (!title || currentLanguage() === 'en') return title ?? '';
  const word = known(title);
  if (word !== null) return word;
  if (title.startsWith(PACK)) return `${translate('sw.f.pack')}: ${title.slice(PACK.length)}`;
  const found = matchText(title, '', 'sw.t.');
  return found ? fill(found.key, found.values) : title;
}

export function translateWord(text: string): string {
  if (!text || currentLanguage() === 'en') return text ?? '';
  return known(text) ?? text;
}

const CALENDARS: Partial<Record<string, Record<string, string>>> = { hi: CALENDAR_HI };

export function translateCalendarName(text: string): string {
  if (!text) return '';
  const table = CALENDARS[currentLanguage()];
  return table && Object.hasOwn(table, text) ? table[text]! : text;
}
