// The course AI's proposals for the decision trail: one missed option, or one missed criterion. The AI never chooses;
// every answer, taken or declined, is recorded as a "suggest" fact of the Choose stage.
import { askConsentGate, askCourse, courseAssistants, englishLanguageName } from '../../frame/ask';
import { feelingsIn } from '../../frame/safeguards';
import { proposalLine } from './trail';

export const optionPrompt = (title: string, q: string, opts: readonly string[], lang: string): string =>
  withLanguage(
    [
      `A design student is making a decision for the brief "${title}".`,
      `The question: ${q.trim()}`,
      `The options they listed: ${opts.join('; ')}.`,
      'Suggest ONE more option they may have missed, as a short phrase of at most 15 words. Do not choose, rank, score or recommend any option. Reply with the option only.',
    ].join('\n'),
    lang,
  );

export const criterionPrompt = (q: string, opts: readonly string[], rows: readonly string[], lang: string): string =>
  withLanguage(
    [
      `A design student is weighing options for: ${q.trim()}`,
      `Options: ${opts.join('; ')}.`,
      `Their criteria: ${rows.length ? rows.join('; ') : 'none yet'}.`,
      'Name ONE criterion they may have missed, as at most 6 words. Do not score, rank, choose or recommend any option. Reply with the criterion only.',
    ].join('\n'),
    lang,
  );

function withLanguage(prompt: string, lang: string): string {
  return lang === 'en' ? prompt : `${prompt}\n\n(Answer in ${englishLanguageName(lang)}.)`;
}

/** What a request came to: a proposal, nothing to propose, or the words of why it was not asked or failed. */
export type Proposal = { kind: 'got'; text: string } | { kind: 'none' } | { kind: 'refused'; key: string } | { kind: 'failed'; text: string };

export interface AskDeps {
  gate: () => Promise<unknown>;
  assistants: (course: string) => Promise<{ assistants: { id: string }[] }>;
  ask: (course: string, question: unknown, onEvent: (e: { type: string; text?: string; error?: string }) => void) => Promise<void>;
}

export const realAsk: AskDeps = {
  gate: askConsentGate,
  assistants: courseAssistants,
  ask: (course, question, onEvent) => askCourse(course, question, onEvent, 'trail'),
};

/** Checks, asks and reads back one proposal; `checked` is the text that passes the care check. */
export async function askProposal(deps: AskDeps, course: string, checked: string, prompt: string): Promise<Proposal> {
  if (feelingsIn(checked)) return { kind: 'refused', key: 'dt13.ai.care' };
  if ((await deps.gate()) !== null) return { kind: 'refused', key: 'dt13.ai.consent' };
  let assistant: string | undefined;
  try {
    assistant = (await deps.assistants(course)).assistants[0]?.id;
  } catch (e) {
    return { kind: 'failed', text: e instanceof Error ? e.message : String(e) };
  }
  if (!assistant) return { kind: 'refused', key: 'dock.noAssistant' };
  let answer = '';
  let failed: string | null = null;
  try {
    await deps.ask(course, { assistant, messages: [{ role: 'user', content: prompt }] }, (e) => {
      if (e.type === 'delta' && e.text) answer += e.text;
      else if (e.type === 'error') failed = e.error ?? '';
    });
  } catch (e) {
    failed = e instanceof Error ? e.message : String(e);
  }
  if (failed !== null) return { kind: 'failed', text: failed };
  const text = proposalLine(answer);
  return text ? { kind: 'got', text } : { kind: 'none' };
}
