// The teacher's lifted lines on their growing page, each with a way to take it back out.
import { useEffect, useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { COMPANION_ERRORS, companionClient } from './companion';
import { dateFormat } from './dates';
import { loadGrowing, takeBackOut, type GrowingLines } from './growing';
import { ErrorLine } from '../../frame/kit3';
import { errorText } from '../../frame/apiCore';

export function LiftedLinesPanel() {
  const [page, setPage] = useState<GrowingLines | null>(null);
  const [said, setSaid] = useState('');
  const [error, setError] = useState('');
  useEffect(() => {
    let live = true;
    loadGrowing(companionClient).then(
      (p) => live && setPage(p),
      () => live && setPage(null),
    );
    return () => void (live = false);
  }, []);

  async function takeOut(id: string): Promise<void> {
    if (!page) return;
    setError('');
    try {
      setPage(await takeBackOut(companionClient, page, id));
      setSaid(translate('studio7.lift.undone'));
    } catch (e) {
      setError(translate('qovi.saveFail', { e: errorText(e, COMPANION_ERRORS) }));
    }
  }

  if (!page?.lines.length)
    return (
      <p role="status" style={{ position: 'absolute', width: 1, height: 1, overflow: 'hidden', clip: 'rect(0 0 0 0)' }}>
        {said}
      </p>
    );
  return (
    <section className="qovi-box qovi-growing" aria-label={translate('studio7.fromQovi')}>
      <h2>{translate('studio7.fromQovi')}</h2>
      <p className="set-note">{translate('studio7.fromQoviSub')}</p>
      <ul className="qovi-lines">
        {page.lines.map((l) => (
          <li key={l.id}>
            <p>{l.text}</p>
            <small>{dateFormat(currentLocale(), { day: 'numeric', month: 'short', year: 'numeric' }).format(l.at)}</small>{' '}
            <button type="button" className="pane-btn" onClick={() => void takeOut(l.id)}>
              {translate('studio7.takeOut')}
            </button>
          </li>
        ))}
      </ul>
      {error && <ErrorLine>{error}</ErrorLine>}
      <p role="status">{said}</p>
    </section>
  );
}
