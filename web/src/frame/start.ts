// The studio's start routine and language change, shared by the shell page and the own-app frame.
import { browserLanguage, isLanguage, loadLanguage, setLanguage, type LanguageId } from '../i18n/lang';
import { setErrorEnvironment } from '../boot/reporter';
import { fromStudioState, studioStore } from './kit3';
import { storedComfort } from './Looks';
import { takeEarly } from '../boot/early';
import { authState } from './core/signin';
import { setSiteLanguage } from './core/siteLanguage';
import { setLanguage as coreSetLanguage } from './core/studio';
import { studioState } from './core/studioState';
import { api } from './apiCore';

export async function startStudio(): Promise<Record<string, unknown>> {
  const early = takeEarly();
  const state = (await (early?.state ?? studioState())) as Record<string, unknown>;
  if (!state || typeof state !== 'object') throw new Error('studio_state: no answer');
  const lang: LanguageId = isLanguage(state.language) ? state.language : browserLanguage();
  await loadLanguage(lang);
  setLanguage(lang);
  setSiteLanguage(lang).catch(() => { /* the page shows the language already; the core's copy follows at the next change */ });
  if (typeof state.environment === 'string') setErrorEnvironment(state.environment);
  studioStore.set(fromStudioState(state, lang));
  // A quick command: waiting for it lets the first drawing already know whether someone is signed in.
  const signedIn = await (early?.signedIn ?? authState()).catch(() => false);
  studioStore.set({ signedIn: signedIn === true });
  return state;
}

export async function changeLanguage(lang: LanguageId): Promise<void> {
  await loadLanguage(lang);
  setLanguage(lang);
  studioStore.set({ lang });
  coreSetLanguage(lang).catch(() => { /* the page shows the language already; the core's copy follows at the next change */ });
  setSiteLanguage(lang).catch(() => { /* the page shows the language already; the core's copy follows at the next change */ });
  if (studioStore.get().signedIn) {
    api('/v1/comfort', { method: 'POST', body: { settings: storedComfort() ?? {}, lang } }).catch(() => { /* the comfort settings are kept on this computer; the server's copy follows at the next change */ });
  }
  window.dispatchEvent(new Event('kelm-desk-changed'));
}

/** Redraws a screen whenever the language or its catalogue changes. */
export { onLanguageChange } from '../i18n/lang';
