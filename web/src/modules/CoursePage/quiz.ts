// A lesson's multiple-choice quiz as the editor holds it: the choice rules and the checks before saving.

export interface Choice {
  text: string;
  correct: boolean;
}

export interface Question {
  id?: string;
  title: string;
  clarifications: string;
  choices: Choice[];
}

export const MAX_QUESTIONS = 50;
export const MIN_CHOICES = 2;
export const MAX_CHOICES = 8;
export const TITLE_MAX = 500;
export const CLARIFY_MAX = 4000;
export const CHOICE_MAX = 300;

const text = (v: unknown) => (typeof v === 'string' ? v : '');

export function readQuiz(v: unknown): Question[] {
  const qs = (v as { questions?: unknown } | null)?.questions;
  if (!Array.isArray(qs)) return [];
  return qs
    .filter((q) => q && typeof q === 'object')
    .map((q: Record<string, unknown>) => ({
      ...(typeof q.id === 'string' || typeof q.id === 'number' ? { id: String(q.id) } : {}),
      title: text(q.title),
      clarifications: text(q.clarifications),
      choices: Array.isArray(q.choices) ? q.choices.map((c: Record<string, unknown>) => ({ text: text(c?.text), correct: c?.correct === true })) : [],
    }));
}

/** A new question: two empty choices, the first correct. */
export const newQuestion = (): Question => ({ title: '', clarifications: '', choices: [{ text: '', correct: true }, { text: '', correct: false }] });

/** Marking a choice correct unmarks the others. */
export function markCorrect(q: Question, index: number): Question {
  return { ...q, choices: q.choices.map((c, i) => ({ ...c, correct: i === index })) };
}

/** Removing a choice (never below two); removing the correct one marks the first. */
export function removeChoice(q: Question, index: number): Question {
  if (q.choices.length <= MIN_CHOICES) return q;
  const wasCorrect = q.choices[index]?.correct === true;
  const choices = q.choices.filter((_, i) => i !== index);
  return wasCorrect ? markCorrect({ ...q, choices }, 0) : { ...q, choices };
}

export function addChoice(q: Question): Question {
  return q.choices.length >= MAX_CHOICES ? q : { ...q, choices: [...q.choices, { text: '', correct: false }] };
}

/** Swaps an item with its neighbour; the list as it was when that is not possible. */
export function moveItem<T>(items: T[], index: number, up: boolean): T[] {
  const to = up ? index - 1 : index + 1;
  if (index < 0 || index >= items.length || to < 0 || to >= items.length) return items;
  const next = [...items];
  [next[index], next[to]] = [next[to]!, next[index]!];
  return next;
}

/** What is wrong with a question, as message keys; none when it can be saved. */
export function questionProblems(q: Question): string[] {
  const p: string[] = [];
  if (!q.title.trim()) p.push('csx.q.noTitle');
  if (q.choices.length < MIN_CHOICES) p.push('csx.q.fewChoices');
  if (q.choices.some((c) => !c.text.trim())) p.push('csx.q.emptyChoice');
  if (q.choices.filter((c) => c.correct).length !== 1) p.push('csx.q.oneCorrect');
  return p;
}

/** Whether the quiz as a whole can be saved. */
export function quizProblems(qs: Question[]): string[] {
  const p = qs.length > MAX_QUESTIONS ? ['csx.q.tooMany'] : [];
  return qs.some((q) => questionProblems(q).length > 0) ? [...p, 'csx.q.fixFirst'] : p;
}

/** The quiz as sent: every question trimmed, existing ones keeping their id. */
export function quizBody(qs: Question[]): { questions: Question[] } {
  return {
    questions: qs.map((q) => ({
      ...(q.id !== undefined ? { id: q.id } : {}),
      title: q.title.trim().slice(0, TITLE_MAX),
      clarifications: q.clarifications.trim().slice(0, CLARIFY_MAX),
      choices: q.choices.map((c) => ({ text: c.text.trim().slice(0, CHOICE_MAX), correct: c.correct })),
    })),
  };
}
