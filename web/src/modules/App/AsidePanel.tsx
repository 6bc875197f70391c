// The aside panel that the frame carries over every screen: "kelm-aside" (Ctrl+; and the studio strip) opens and
// closes it while signed in, and the panel frame draws the quick question in it.
import { useEffect, useRef } from 'react';
import { studioStore, useNav, useStudio } from '../../frame/kit3';
import { openLessonsAt } from '../../frame/nav';
import { PanelFrame, panels, panelSlot, type Panels } from '../../frame/panels';
import { QuickQuestion, useAsideToggle } from '../AskPanel';
import { siteBase } from '../../frame/siteAddress';
import { courseInFront } from '../../frame/askMounts';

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
  const names = useStudio((s) => s.courseNames);
  const state = useStudio((s) => s.state);
  const view = useNav((s) => s.view);
  // Every flip of the toggle is one "kelm-aside"; signing out flips it off and closes the panel.
  const [open] = useAsideToggle(signedIn);
  const seen = useRef(open);
  useEffect(() => {
    if (seen.current === open) return;
    seen.current = open;
    toggleAside(studioStore.get().signedIn);
  }, [open]);
  useEffect(() => {
    if (!signedIn) toggleAside(false);
  }, [signedIn]);
  const slug = courseInFront(view);
  return (
    <PanelFrame kind="aside">
      <QuickQuestion
        slug={slug}
        courseTitle={slug ? (names[slug] ?? slug) : undefined}
        site={siteBase(state)}
        onOpenSource={openLessonsAt}
        onClose={() => panels.dispatch(SLOT, { t: 'close' })}
      />
    </PanelFrame>
  );
}
