// The aside panel that the frame carries over every screen: "kelm-aside" (Ctrl+; and the studio strip) opens and
// closes it while signed in, and the panel frame draws it.
import { useEffect } from 'react';
import { studioStore, useStudio } from '../../frame/kit3';
import { PanelFrame, panels, panelSlot, type Panels } from '../OwnApp';
import { Placeholder } from './routes';

const SLOT = panelSlot('aside');

/** Opens the panel when it is not open, else closes it; signed out, only closes it. */
export function toggleAside(signedIn: boolean, p: Panels = panels): void {
  const v = p.read(SLOT);
  if (!signedIn) {
    if (v) p.dispatch(SLOT, { t: 'close' });
    return;
  }
  if (!v) p.enter('aside', null, true);
  else p.dispatch(SLOT, { t: 'toggle' });
}

export function AsidePanel() {
  const signedIn = useStudio((s) => s.signedIn);
  useEffect(() => {
    const onAside = () => toggleAside(studioStore.get().signedIn);
    window.addEventListener('kelm-aside', onAside);
    return () => window.removeEventListener('kelm-aside', onAside);
  }, []);
  useEffect(() => {
    if (!signedIn) toggleAside(false);
  }, [signedIn]);
  return (
    <PanelFrame kind="aside">
      <Placeholder name="aside" />
    </PanelFrame>
  );
}
