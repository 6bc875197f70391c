// The Ask consent card: the server's words, Turn on Ask or Not now; the answer is sent with the words' fingerprint.
import { useEffect, useState } from 'react';
import { consentErrorWords, sendConsent, type ConsentWords } from '../consent';
import { rememberAskAnswer } from '../ask';
import { translate } from '../../i18n/lang';
import { ErrorLine } from '../kit3';

export function ConsentWordsView({ words }: { words: ConsentWords }) {
  return (
    <div className="consent-words">
      {words.title && <strong>{words.title}</strong>}
      {words.lead && <p>{words.lead}</p>}
      {words.items.length > 0 && (
        <ul>
          {words.items.map(([label, text], i) => (
            <li key={i}>
              <b>{label}</b> {text}
            </li>
          ))}
        </ul>
      )}
      {words.facts.length > 0 && (
        <dl>
          {words.facts.map(([term, text], i) => (
            <div key={i}>
              <dt>{term}</dt>
              <dd>{text}</dd>
            </div>
          ))}
        </dl>
      )}
      {words.body && <p>{words.body}</p>}
      {words.never && <p>{words.never}</p>}
    </div>
  );
}

/** Shown while a question waits for the Ask consent; `onYes` runs once Ask is on and the kept question may go. */
export function AskConsentCard({ card, onYes, openPage }: { card: { words: ConsentWords | null; page: string } | null; onYes: () => void; openPage?: (address: string) => void }) {
  if (!card) return null;
  return <ConsentQuestion words={card.words} page={card.page} onYes={onYes} openPage={openPage} />;
}

function ConsentQuestion({ words, page, onYes, openPage }: { words: ConsentWords | null; page: string; onYes: () => void; openPage?: (address: string) => void }) {
  const [said, setSaid] = useState<'no' | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  // A new question brings the card back with its buttons, even after a no.
  useEffect(() => setSaid(null), [words, page]);
  const answer = async (yes: boolean) => {
    setBusy(true);
    setError('');
    try {
      await sendConsent({ purpose: 'ask-abroad', answer: yes ? 'yes' : 'no', fp: words?.fp ?? '' });
      rememberAskAnswer(yes ? 'yes' : 'no');
      if (yes) onYes();
      else setSaid('no');
    } catch (e) {
      setError(consentErrorWords(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="ask-consent" aria-label={translate('askc.title')}>
      {words ? <ConsentWordsView words={words} /> : <strong>{translate('askc.title')}</strong>}
      {said === 'no' ? (
        <p role="status">
          {translate('askc.off')}{' '}
          {page && openPage && (
            <button type="button" className="link" onClick={() => openPage(page)}>
              {translate('cs.mine')}
            </button>
          )}
        </p>
      ) : (
        <div className="v3-btns">
          <button type="button" className="pane-btn is-primary" disabled={busy} onClick={() => void answer(true)}>
            {translate('askc.on')}
          </button>
          <button type="button" className="pane-btn" disabled={busy} onClick={() => void answer(false)}>
            {translate('askc.notNow')}
          </button>
        </div>
      )}
      {error && <ErrorLine>{error}</ErrorLine>}
    </section>
  );
}
