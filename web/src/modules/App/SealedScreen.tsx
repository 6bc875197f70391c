// An institute system sealed in its own view over the tool slot, in the panel frame (its controls, a window of its
// own with the notice while it is there, its own error boundary), with the strip that acts on it: back, reload, open
// in the browser and close. The core lays the sealed view over the slot wherever the frame puts it; leaving the view
// brings the shell page forward again (the frame's native-front hook), and closing ends the sealed view. Loaded when
// first shown, with the panel frame.
import './sealed.css';
import { useEffect, useRef, useState, type ComponentType } from 'react';
import { listen } from '../../platform';
import { translate } from '../../i18n/lang';
import { errorText } from '../../frame/apiCore';
import { ErrorLine, navStore, type View } from '../../frame/kit3';
import { go, reopen } from '../../frame/nav';
import { openUrl } from '../../frame/core/window';
import { sealedClose, sealedNav, sealedOpen } from '../../frame/core/sealed';
import { PanelFrame, panels, useScreenPanel, windowRequests, type Panels } from '../../frame/panels';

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

type SystemProps = { id: string; start: string; name: string; at: string; close: () => void };

/** `system` draws the strip and the slot (a test gives its own). */
export function SealedScreen({ view, panels: p = panels, system: System = SealedSystem }: { view: View; panels?: Panels; system?: ComponentType<SystemProps> }) {
  const id = typeof view.id === 'string' ? view.id : '';
  const url = typeof view.url === 'string' ? view.url : '';
  const name = typeof view.name === 'string' && view.name ? view.name : translate('fr.k.sealed');
  const [at, setAt] = useState(url);

  useEffect(() => {
    if (!id || !url) return;
    let live = true;
    setAt(url);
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
  const close = () => {
    void sealedClose(id).catch(quiet);
    if (from) reopen(from);
    else go({ kind: 'home' });
  };

  // The panel closed by the panel keys (Escape from the side, Ctrl+\) closes the system as its own button does.
  useScreenPanel('sealed', id || null, close, p);

  return (
    <PanelFrame
      kind="sealed"
      scope={id || null}
      title={name}
      className="sealed-frame"
      panels={p}
      own={() => (id && at ? windowRequests.sealed(id, name, at) : null)}
      act={(a) => (a.t === 'close' ? (close(), true) : false)}
      // In its own window the system is that window's: the view over the slot goes.
      onWindow={() => void sealedClose(id).catch(quiet)}
    >
      <System id={id} start={at} name={name} at={at} close={close} />
    </PanelFrame>
  );
}

/** The strip and the slot the sealed view lies over; it opens the view when drawn (again after its own window). */
function SealedSystem({ id, start, name, at, close }: SystemProps) {
  const [error, setError] = useState('');
  const first = useRef(start);
  useEffect(() => {
    if (!id || !first.current) return;
    let live = true;
    setError('');
    sealedOpen(id, first.current).catch((e: unknown) => live && setError(translate('ofc.in.cantOpen', { e: errorText(e) })));
    return () => void (live = false);
  }, [id]);
  return (
    <section className="v3 v3room is-tool" aria-label={name} data-screen="sealed" data-sealed={id}>
      <div className="v3room-strip" role="toolbar" aria-label={name}>
        <div className="v3room-name">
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
        <button type="button" className="pane-btn" data-act="close" onClick={close}>
          {translate('ag.close')}
        </button>
      </div>
      {error && <ErrorLine>{error}</ErrorLine>}
      <div className="v3room-whole" ref={markSlot} />
    </section>
  );
}
