// The joining cover: until the person has joined, nothing else can be used. In Tamil or Telugu the English words
// that count stand beside the built-in draft translation, which is for reading only.
import { useId, useState } from 'react';
import { consentErrorWords, joinInTwoColumns, JOIN_DRAFTS, sendConsent, type ConsentState, type ConsentWords } from '../consent';
import { ConsentWordsView } from './ConsentCard';
import { currentLanguage, translate } from '../../i18n/lang';
import { openLessonsAt } from '../nav';
import { ErrorLine } from '../kit3';

export interface JoinCoverProps {
  state: ConsentState;
  /** The new state after joining; it ends the cover. */
  onJoined: (state: ConsentState) => void;
  /** Not now: the studio's own sign-out. */
  onNotNow: () => void;
}

function openOnSite(page: string, path: string): void {
  let address: string;
  try {
    address = new URL(path, page).href;
  } catch {
    return;
  }
  openLessonsAt(address);
}

function Draft({ lang }: { lang: 'ta' | 'te' }) {
  const d = JOIN_DRAFTS[lang];
  const words: ConsentWords = { lang, purpose: 'join', title: d.title, lead: d.lead, items: d.items, facts: [], body: '', never: d.never, check: d.check, fp: '' };
  return (
    <div className="is-draft" lang={lang}>
      <ConsentWordsView words={words} />
      <p>
        <i>{d.check}</i>
      </p>
    </div>
  );
}

export function JoinCover({ state, onJoined, onNotNow }: JoinCoverProps) {
  const [ticked, setTicked] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const id = useId();
  const words: ConsentWords | null = state.join;
  const lang = currentLanguage();
  const two = joinInTwoColumns(words, lang) ? (lang as 'ta' | 'te') : null;

  const join = async () => {
    if (!words) return;
    setBusy(true);
    setError('');
    try {
      onJoined(await sendConsent({ purpose: 'join', answer: 'yes', fp: words.fp }));
    } catch (e) {
      setError(consentErrorWords(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="consent-cover" role="dialog" aria-modal="true" aria-labelledby={`${id}-t`}>
      <h1 id={`${id}-t`}>{words?.title || JOIN_DRAFTS.en.title}</h1>
      <div className={two ? 'consent-columns' : undefined}>
        <div>
          {two && <p className="consent-col-h">{JOIN_DRAFTS[two].counts}</p>}
          {words && <ConsentWordsView words={{ ...words, title: '' }} />}
        </div>
        {two && (
          <div>
            <p className="consent-col-h">{JOIN_DRAFTS[two].draft}</p>
            <Draft lang={two} />
          </div>
        )}
      </div>
      <p>
        <button type="button" className="link" onClick={() => openOnSite(state.page, '/privacy-policy/')}>
          {translate('cs.privacy')}
        </button>{' '}
        ·{' '}
        <button type="button" className="link" onClick={() => openOnSite(state.page, '/about/terms/')}>
          {translate('cs.terms')}
        </button>
      </p>
      <label>
        <input type="checkbox" checked={ticked} onChange={(e) => setTicked(e.target.checked)} /> {words?.check}
      </label>
      {error && <ErrorLine>{error}</ErrorLine>}
      <div className="v3-btns">
        <button type="button" className="pane-btn is-primary" disabled={!ticked || busy || !words} onClick={() => void join()}>
          {translate('cs.continue')}
        </button>
        <button type="button" className="pane-btn" onClick={onNotNow}>
          {translate('askc.notNow')}
        </button>
      </div>
      <p>{translate('cs.notNowDesk')}</p>
    </div>
  );
}
