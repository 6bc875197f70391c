// The aside panel that the frame carries over every screen: "kelm-aside" (Ctrl+; and the studio strip) opens and
// closes it while signed in, and the panel frame draws the quick question beside the work in it.
import { useEffect } from 'react';
import { studioStore, useNav, useStudio, viewLabel, type View } from '../../frame/kit3';
import { PanelFrame, panels, panelSlot, type Panels } from '../OwnApp';
import { QuickQuestion } from '../AskPanel';
import { currentEnvironment } from './frameModel';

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

/** The course in front, which the quick question asks about: a course's room or page. */
export function courseInFront(view: View): string | null {
  return (view.kind === 'room' || view.kind === 'course') && typeof view.slug === 'string' && view.slug ? view.slug : null;
}

const openSource = (address: string) => window.dispatchEvent(new CustomEvent('kelm-open-lessons-at', { detail: address }));

export function AsidePanel() {
  const signedIn = useStudio((s) => s.signedIn);
  const state = useStudio((s) => s.state);
  const view = useNav((s) => s.view);
  const slug = courseInFront(view);
  const lessons = currentEnvironment(state)?.tools.find((t) => t.id === 'lessons');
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
      <QuickQuestion
        key={slug ?? ''}
        slug={slug}
        courseTitle={slug ? viewLabel(view) : undefined}
        site={(lessons?.start ?? '').replace(/\/+$/, '')}
        onOpenSource={openSource}
        onClose={() => panels.dispatch(SLOT, { t: 'close' })}
      />
    </PanelFrame>
  );
}
