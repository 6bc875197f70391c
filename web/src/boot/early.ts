// The start's first two questions to the core, asked as soon as the page runs, while the screens' scripts are
// still loading; the start routine takes the answers once.
import { isLanguage, loadLanguage } from '../i18n/lang';

interface Early {
  state: Promise<unknown>;
  signedIn: Promise<unknown>;
}

let asked: Early | null = null;

/** The two questions, as the core's client asks them (the boot stands below the client, which hands them in). */
export interface EarlyQuestions {
  state: () => Promise<unknown>;
  signedIn: () => Promise<unknown>;
}

/** Asks both; answers the state's promise, which the error reports read their environment from. */
export function askEarly(ask: EarlyQuestions): Promise<unknown> {
  asked = { state: ask.state(), signedIn: ask.signedIn() };
  // Whoever takes them handles a failure; one never taken is no error.
  asked.state.catch(() => { /* whoever takes the answer handles its failure */ });
  asked.signedIn.catch(() => { /* whoever takes the answer handles its failure */ });
  // A person who reads another language gets its words on the way too.
  asked.state.then((state) => {
    const lang = (state as { language?: unknown } | null)?.language;
    if (isLanguage(lang)) void loadLanguage(lang);
  }, () => { /* English stays until the language can be loaded */ });
  return asked.state;
}

/** The answers asked for at load, once; null when they were never asked or were already taken. */
export function takeEarly(): Early | null {
  const a = asked;
  asked = null;
  return a;
}
