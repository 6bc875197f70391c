// The strip that offers a newer version and installs it when the person asks: saves first, unsaved work confirmed.
import { useEffect, useReducer, useState } from 'react';
import { translate } from '../../i18n/lang';
import { flushSaves } from '../../frame/saves';
import { confirmLeave } from '../../frame/dirty';
import { dismissUpdates, joinChecks, lastOffer } from './banner';
import { installUpdate } from '../../frame/core/updates';

export function UpdateBanner() {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [installing, setInstalling] = useState(false);
  const [error, setError] = useState('');
  useEffect(() => joinChecks(redraw), []);
  const offer = lastOffer();
  if (!offer) return null;
  const install = async () => {
    await flushSaves();
    if (!(await confirmLeave())) return;
    setInstalling(true);
    setError('');
    try {
      await installUpdate();
    } catch (err) {
      setInstalling(false);
      setError(err instanceof Error ? err.message : String(err));
    }
  };
  const text = installing ? translate('upd.installing') : error ? translate('upd.failed', { e: error }) : translate('upd.ready', { v: offer.version });
  return (
    <div className="v3-band update-banner" role="status">
      <span>{text}</span>
      {!installing && (
        <>
          <button type="button" className="pane-btn primary" data-act="update-install" onClick={() => void install()}>
            {translate('upd.install')}
          </button>
          <button type="button" className="pane-btn" onClick={dismissUpdates}>
            {translate('upd.later')}
          </button>
          {offer.notes && (
            <details className="update-notes">
              <summary>{translate('upd.whatsNew')}</summary>
              <p>{offer.notes}</p>
            </details>
          )}
        </>
      )}
    </div>
  );
}
