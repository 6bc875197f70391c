// The start's first two questions to the core, asked as soon as the page runs, while the screens' scripts are
// still loading; the start routine takes the answers once.
import { invoke } from '../platform';
import { isLanguage, loadLanguage } from '../i18n/lang';

interface Early {
  state: Promise<unknown>;
  signedIn: Promise<unknown>;
}

let asked: Early | null = null;

/** Asks both; answers the state's promise, which the error reports read their environment from. */
export function askEarly(): Promise<unknown> {
  asked = { state: invoke('studio_state'), signedIn: invoke('auth_state') };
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
