// The Updates group of This computer: how fresh the update feed is, and a check on request.
import { useEffect, useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import type { UpdateOffer } from './banner';
import { checkUpdate, updateFreshness } from '../../frame/core/updates';

export interface Freshness {
  state?: string;
  expires?: number | null;
  floor?: string | null;
  belowFloor?: boolean;
}

export function freshnessText(f: Freshness): string {
  if (f.belowFloor) return translate('upd.floor', { v: f.floor ?? '' });
  if (f.state === 'stale') return translate('upd.stale', { date: new Date((f.expires ?? 0) * 1000).toLocaleDateString(currentLocale()) });
  if (f.state === 'refused') return translate('upd.refused');
  return '';
}

export function UpdatesGroup({ version }: { version: string }) {
  const [fresh, setFresh] = useState('');
  const [check, setCheck] = useState('');
  useEffect(() => {
    let live = true;
    updateFreshness<Freshness>().then(
      (f) => live && setFresh(freshnessText(f ?? {})),
      () => { /* the freshness line stays empty until the page is opened again */ },
    );
    return () => {
      live = false;
    };
  }, []);
  const checkNow = async () => {
    setCheck(translate('yp.checking'));
    try {
      const offer = await checkUpdate<UpdateOffer>();
      setCheck(offer ? translate('upd.ready', { v: offer.version }) : translate('yp.newest', { v: version }));
    } catch (err) {
      setCheck(err instanceof Error ? err.message : String(err));
    }
  };
  const note = [fresh, check || translate('yp.updatesNote', { b: translate('upd.install') })].filter(Boolean).join(' ');
  return (
    <section className="set-group" aria-label={translate('yp.updates')}>
      <h2 className="set-gtitle">{translate('yp.updates')}</h2>
      <div className="set-row">
        <span className="set-label">{`Kelm Studio ${version}`}</span>
        <button type="button" className="pane-btn" data-act="check-now" onClick={() => void checkNow()}>
          {translate('yp.checkNow')}
        </button>
        <p className="set-note" data-note="updates">
          {note}
        </p>
      </div>
    </section>
  );
}
