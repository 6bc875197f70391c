// The teacher's companion pages: the names held back from the AI, the teaching feelings check, the weeks offered, the
// text file, and deleting every teaching page the store holds.
import { feelingsIn, plainText, type Feelings } from '../../frame/safeguards';
import { pagesFileName, type Invoke } from './companion';
import type { WeekPage } from './weekPage';
import { isWeekName } from './weeks';

export const TEACH_KIND = 'teach';
const NOTES_ROOM = '_notes';

// Whole words in English; the other scripts as written (their words take endings).
const SELF_EN = ['i', "i'm", 'im', "i've", "i'd", 'i am', 'me', 'myself'];
const SELF_OTHER = ['मैं', 'मुझे', 'मुझसे', 'मुझको', 'हूँ', 'हूं', 'நான்', 'எனக்கு', 'என்னால்', 'నేను', 'నాకు', 'నన్ను'];
const STUDENT_EN = ['student', 'students', 'class', 'classmates', 'learner', 'learners', 'team', 'teams', 'group', 'groups', 'them', 'they', 'a student', 'some', 'two', 'three', 'few', 'both'];
const STUDENT_OTHER = ['छात्र', 'विद्यार्थी', 'स्टूडेंट', 'कक्षा', 'क्लास', 'उन्हें', 'उनको', 'टीम', 'மாணவ', 'வகுப்பு', 'அவர்கள', 'విద్యార్థ', 'తరగతి', 'వారిని', 'వాళ్ళ'];
const TALK_EN = ['quiet', 'silent', 'speak', 'spoke', 'talk', 'draw them in', 'draw him in', 'draw her in', 'include', 'involve', 'participat\\w*', 'engag\\w*', 'join in', 'take part', 'crit', 'jury', 'discussion', 'feedback', 'lesson', 'lecture', 'class', 'pace', 'group work', 'pin-up', 'pinup'];
const TALK_OTHER = ['चुप', 'बोल', 'शामिल', 'भाग ले', 'हिस्सा', 'क्रिट', 'जूरी', 'चर्चा', 'कक्षा', 'क्लास', 'அமைதி', 'பேச', 'பங்கேற்', 'மௌனம', 'నిశ్శబ్ద', 'మాట్లాడ', 'పాల్గొన'];

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
function words(en: readonly string[], other: readonly string[]): RegExp {
  const english = en.map((w) => w.split(/(\\w\*)/).map((p) => (p === '\\w*' ? p : escape(p))).join(''));
  return new RegExp(`(?:(?<![a-z0-9'])(?:${english.join('|')})(?![a-z0-9']))|(?:${other.map(escape).join('|')})`, 'u');
}
const SELF = words(SELF_EN, SELF_OTHER);
const STUDENTS = words(STUDENT_EN, STUDENT_OTHER);
const TEACHING_TALK = words(TALK_EN, TALK_OTHER);

/** The feelings check, except that distress about students or the class, not about the teacher, is teaching talk. */
export function teachingFeelings(text: string): Feelings | null {
  const feel = feelingsIn(text);
  if (feel !== 'distress') return feel;
  const plain = plainText(text);
  return STUDENTS.test(plain) && !SELF.test(plain) ? null : feel;
}

export function aboutStudentsOrTeaching(text: string): boolean {
  if (teachingFeelings(text) !== null) return false;
  const plain = plainText(text);
  return STUDENTS.test(plain) || TEACHING_TALK.test(plain);
}

export interface TeachingNames {
  students: string[];
  colleagues: string[];
  ready: boolean;
}

function nameForms(person: unknown): string[] {
  const p = person && typeof person === 'object' ? (person as Record<string, unknown>) : {};
  const out: string[] = [];
  if (typeof p.name === 'string') {
    const name = p.name.replace(/\s+/g, ' ').trim();
    if (name.length >= 2) out.push(name);
    const first = (name.split(' ')[0] ?? '').replace(/[.,]$/, '');
    if (first.length >= 2) out.push(first);
  }
  for (const v of [p.username, p.user]) if (typeof v === 'string' && v.trim().length >= 2) out.push(v.trim());
  return out;
}

const byLength = (names: Iterable<string>) => [...new Set(names)].sort((a, b) => b.length - a.length || (a < b ? -1 : a > b ? 1 : 0));

/** The names from each taught course's people answer (null for a failed one); ready only when every class list came. */
export function teachingNames(answers: readonly unknown[]): TeachingNames {
  const students: string[] = [];
  const colleagues: string[] = [];
  let ready = answers.length > 0;
  for (const a of answers) {
    const r = a && typeof a === 'object' ? (a as Record<string, unknown>) : null;
    if (!r || !Array.isArray(r.students)) {
      ready = false;
      continue;
    }
    for (const s of r.students) students.push(...nameForms(s));
    for (const c of Array.isArray(r.instructors) ? r.instructors : []) colleagues.push(...nameForms(c));
  }
  return { students: byLength(students), colleagues: byLength(colleagues), ready };
}

/** The kept moments of the courses taught (never the notes room). */
export function teachingMoments<M extends { room: string; kept: unknown }>(moments: readonly M[], taught: readonly string[]): M[] {
  return moments.filter((m) => m.room !== NOTES_ROOM && taught.includes(m.room));
}

export type DeleteAllResult = { left: string[]; unlisted: boolean };

/**
 * Forgets every teaching page: those the store lists as well as those in memory, so pages that failed to load go
 * too. Says which weeks stayed, and whether the store's list could not be read.
 */
export async function deleteAllTeaching(invoke: Invoke, inMemory: readonly string[]): Promise<DeleteAllResult> {
  const keys = new Set(inMemory);
  let unlisted = false;
  try {
    const listed = await invoke<unknown>('qovi_items', { kind: TEACH_KIND });
    for (const p of Array.isArray(listed) ? listed : []) {
      const key = p && typeof p === 'object' ? (p as Record<string, unknown>).key : undefined;
      if (typeof key === 'string') keys.add(key);
    }
  } catch {
    unlisted = true;
  }
  const left: string[] = [];
  for (const key of [...keys].sort()) {
    try {
      await invoke('qovi_item_forget', { kind: TEACH_KIND, key });
    } catch {
      left.push(key);
    }
  }
  return { left, unlisted };
}

/** The teaching pages as a text file of the teacher's own lines, oldest week first, with CR LF line ends. */
export function teachingText(pages: readonly WeekPage[], t: (key: string) => string, weekLabel: (week: string) => string, dateText: (ms: number) => string): string {
  const out = [t('studio7.fileTitle'), t('qovi.fileNote'), ''];
  for (const page of [...pages].filter((p) => isWeekName(p.week) && p.lines.length).sort((a, b) => (a.week < b.week ? -1 : 1))) {
    out.push(`${weekLabel(page.week)} (${page.week})`);
    for (const l of page.lines) out.push(`  ${dateText(l.at)}: ${l.text}`);
    out.push('');
  }
  return out.join('\r\n');
}

export const teachingFileName = (now: Date): string => pagesFileName(now, 'qovi-teaching-');
