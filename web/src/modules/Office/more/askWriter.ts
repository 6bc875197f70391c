// A teacher's ask about a course is written in the studio bar: the course card marks it as being written about and
// opens the bar to the timetable coordinator; the bar's send reads the weeks from the words and tells the card.
import { createStore, onPersonReset } from '../../../frame/kit3';
import { translate } from '../../../i18n/lang';
import type { About, Receipt } from '../../../frame/bar';
import { studioBar } from '../../../frame/bar';
import { $ } from '../model';
import type { MyCourse } from './myCourses';
import { weeksFromText, weeksInWords } from './weeks';

const ASK_REF = 'ask:';

/** The course being written about: its term, its subject line and the term's last week for reading weeks. */
export interface AskWriting {
  id: string;
  term: string;
  subject: string;
  last: number;
}
/** An ask the bar sent, for the card's receipt (its Undo takes the ask back). */
export interface AskSent {
  id: string;
  answer: unknown;
  n: number;
}

export const askStore = createStore<{ writing: AskWriting | null; sent: AskSent | null }>({ writing: null, sent: null });
onPersonReset(() => askStore.set({ writing: null, sent: null }));

/** The subject of an ask: the code (or title), " · " and the weeks in words. */
export const askSubject = (c: Pick<MyCourse, 'code' | 'title' | 'weeks'>): string => `${c.code || c.title} · ${weeksInWords(c.weeks)}`;

/** What the bar writes about: the subject, with the reference that marks it as an ask about that course. */
export const askAbout = (w: AskWriting): About => ({ label: w.subject, kind: 'office', ref: `${ASK_REF}${w.id}` });

/** The course an ask in the bar is about, or null for any other subject. */
export const askedCourse = (about: About | null | undefined): string | null =>
  about?.ref?.startsWith(ASK_REF) && about.ref.length > ASK_REF.length ? about.ref.slice(ASK_REF.length) : null;

/** Marks the course as being written about and opens the bar's writer to the coordinator about it. */
export function startAsk(w: AskWriting): void {
  askStore.set({ writing: w });
  studioBar.ops.write({ about: askAbout(w), to: 'ttc' });
}

/** Ends the writing: the mark goes and the bar no longer writes about the course. */
export function endAsk(): void {
  const about = studioBar.about();
  if (askedCourse(about)) studioBar.ops.unselect();
  askStore.set({ writing: null });
}

/** Sends the bar's words as an ask about the course: the weeks read from them, in the term being written about. */
export async function sendAsk(course: string, words: string, head: string): Promise<Receipt> {
  const w = askStore.get().writing;
  const mine = w?.id === course ? w : null;
  const text = words.trim();
  const answer = await $.ask(course, weeksFromText(text, mine?.last || 60), text, mine?.term || undefined);
  askStore.set({ writing: null, sent: { id: course, answer, n: Date.now() } });
  return { t: translate('os.my.changeAsked'), s: translate('os.my.changeAskedSub', { head }) };
}
