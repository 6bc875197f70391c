// An institute system sealed in its own view over the tool slot, with the strip that acts on it: back, reload, open
// in the browser, its own window and close. The core lays the sealed view over the slot; leaving the view brings
// the shell page forward again (the frame's native-front hook), and closing ends the sealed view.
import { useEffect, useState } from 'react';
import { listen } from '../../platform';
import { translate } from '../../i18n/lang';
import { errorText } from '../../frame/apiCore';
import { ErrorLine, navStore, type View } from '../../frame/kit3';
import { go, reopen } from '../../frame/nav';
import { openUrl } from '../../frame/core/window';
import { sealedClose, sealedNav, sealedOpen } from '../../frame/core/sealed';
import { openPanelWindow, windowRequests } from '../../frame/panels/panelWindows';

/** The system's id and address after a "sealed-at" event: the core sends [id, address]. */
export function sealedAt(payload: unknown, id: string): string | null {
  if (!Array.isArray(payload) || payload.length < 2) return null;
  const [who, at] = payload as unknown[];
  return who === id && typeof at === 'string' ? at : null;
}

function markSlot(el: HTMLDivElement | null): void {
  el?.setAttribute('data-tool-slot', '');
}

const quiet = () => { /* a sealed view that is gone needs neither */ };

export function SealedScreen({ view }: { view: View }) {
  const id = typeof view.id === 'string' ? view.id : '';
  const url = typeof view.url === 'string' ? view.url : '';
  const name = typeof view.name === 'string' && view.name ? view.name : translate('fr.k.sealed');
  const [at, setAt] = useState(url);
  const [error, setError] = useState('');

  useEffect(() => {
    if (!id || !url) return;
    let live = true;
    setAt(url);
    setError('');
    sealedOpen(id, url).catch((e: unknown) => live && setError(translate('ofc.in.cantOpen', { e: errorText(e) })));
    const off = listen('sealed-at', (e) => {
      const next = sealedAt(e.payload, id);
      if (live && next) setAt(next);
    });
    return () => {
      live = false;
      void off.then((f) => f(), quiet);
    };
  }, [id, url]);

  // Closing goes back to where the system was opened from (the Office's Institute place).
  const [from] = useState<View | null>(() => navStore.get().hist.back.at(-1) ?? null);
  const leave = () => (from ? reopen(from) : go({ kind: 'home' }));
  const close = () => {
    void sealedClose(id).catch(quiet);
    leave();
  };
  const inWindow = () => {
    void sealedClose(id).catch(quiet);
    void openPanelWindow(windowRequests.sealed(id, name, at)).then((ok) => ok && leave());
  };

  return (
    <section className="v3 v3room is-tool" aria-label={name} data-screen="sealed" data-sealed={id}>
      <div className="v3room-strip" role="toolbar" aria-label={name}>
        <div className="v3room-name">
          <strong>{name}</strong>
          <p className="v3room-state" data-sealed-at="">{at}</p>
        </div>
        <button type="button" className="pane-btn" onClick={() => void sealedNav(id, 'back').catch(quiet)}>
          {translate('ofc.in.back')}
        </button>
        <button type="button" className="pane-btn" onClick={() => void sealedNav(id, 'reload').catch(quiet)}>
          {translate('ofc.in.reload')}
        </button>
        <button type="button" className="pane-btn" onClick={() => void openUrl(at).catch(quiet)}>
          {translate('ofc.in.browser')}
        </button>
        <button type="button" className="pane-btn" onClick={inWindow}>
          {translate('ns.ownWindow')}
        </button>
        <button type="button" className="pane-btn" data-act="close" onClick={close}>
          {translate('ag.close')}
        </button>
      </div>
      {error && <ErrorLine>{error}</ErrorLine>}
      <div className="v3room-whole" ref={markSlot} />
    </section>
  );
}
