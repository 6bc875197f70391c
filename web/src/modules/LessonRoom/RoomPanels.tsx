// The room's Easel and its lecture played in the page, each drawn in the panel frame but kept in its place in the
// room (LessonRoom.css), so the panes the core lays over the stage keep their rectangles. The Easel's panel state is
// the room's view: closed is watch, beside the stage is side, filling the room's work area is make.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { PanelFrame, panels, panelSlot, usePanel, type PanelAction, type PanelView, type PanelWindowRequest, type Panels } from '../../frame/panels';
import { readArrangement, withEaselView, writeArrangement } from '../../frame/desk/arrangement';
import { viewOfEasel, type RoomView } from './views';

export interface EaselPanelState {
  /** The view the Easel's panel stands in. */
  view: RoomView;
  /** Moves the Easel's panel to a view, and keeps the choice in the room's arrangement. */
  setView: (view: RoomView) => void;
  panel: PanelView | null;
}

/** Enters the room's Easel panel in the view the room opened with; the view follows the panel from then on. */
export function useEaselPanel(slug: string, environment: string, opened: RoomView, p: Panels = panels): EaselPanelState {
  const slot = panelSlot('easel', slug);
  const panel = usePanel(slot, p);
  const view = viewOfEasel(panel?.state, opened);
  const [start] = useState(() => ({ view: opened, width: readArrangement(environment, slug).easelWidth }));
  useLayoutEffect(() => {
    p.enter('easel', slug, true, 'side');
    // The width the person left the Easel at in this room; the model clamps it to what the window allows.
    p.startWidth(slot, start.width);
    if (start.view === 'watch') p.setStateDirect(slot, 'closed');
    else if (start.view === 'make') p.dispatch(slot, { t: 'full' });
    return () => p.leave(slot);
  }, [slug, slot, start, p]);

  // The room has no wide Easel: a panel reopened by the panel keys into the kind's wide state sits beside the stage.
  const state = panel?.state;
  useLayoutEffect(() => {
    if (state === 'wide') p.setStateDirect(slot, 'side');
  }, [state, slot, p]);

  const keep = useCallback((v: RoomView) => writeArrangement(environment, slug, withEaselView(readArrangement(environment, slug), v)), [environment, slug]);
  const setView = useCallback(
    (to: RoomView) => {
      const now = p.read(slot)?.state;
      if (to === 'watch') p.dispatch(slot, { t: 'setState', to: 'closed' });
      else if (to === 'side') p.dispatch(slot, { t: 'setState', to: 'side' });
      else if (now !== 'full') {
        // Filling the work area from beside the stage, so that leaving it comes back there.
        if (now !== 'side' && now !== 'wide') p.dispatch(slot, { t: 'setState', to: 'side' });
        p.dispatch(slot, { t: 'full' });
      }
      keep(to);
    },
    [slot, p, keep],
  );

  // A view changed by the frame's controls or the panel keys is kept as the room's own buttons keep theirs.
  const shown = useRef(view);
  useEffect(() => {
    if (shown.current === view) return;
    shown.current = view;
    keep(view);
  }, [view, keep]);
  const width = panel?.model.width;
  useEffect(() => {
    if (typeof width !== 'number') return;
    const a = readArrangement(environment, slug);
    if (a.easelWidth !== width) writeArrangement(environment, slug, { ...a, easelWidth: width });
  }, [width, environment, slug]);

  return { view, setView, panel };
}

interface EaselPanelProps {
  slug: string;
  view: RoomView;
  setView: (view: RoomView) => void;
  /** A window too narrow for the Easel beside the stage: it only fills the work area or is closed. */
  narrow: boolean;
  own: () => PanelWindowRequest | null;
  panels?: Panels;
  children: ReactNode;
}

/** The Easel's frame: its close goes back to watching, its full control moves between make and side. */
export function EaselPanel({ slug, view, setView, narrow, own, panels: p = panels, children }: EaselPanelProps) {
  const act = (a: PanelAction): boolean => {
    if (a.t === 'close') setView('watch');
    else if (a.t === 'full') setView(view === 'make' ? 'side' : 'make');
    else return false;
    return true;
  };
  return (
    <PanelFrame kind="easel" scope={slug} className="room-easel-frame" panels={p} act={act} own={own} mask={narrow ? { wider: false, full: false } : { wider: false }}>
      {children}
    </PanelFrame>
  );
}

/** Whether the room's lecture fills the room's work area. */
export function useLectureFull(slug: string, p: Panels = panels): boolean {
  return usePanel(panelSlot('lecture', slug), p)?.state === 'full';
}

/** The lecture played in the page, framed in the stage for as long as the room plays it there; it cannot be closed. */
export function LecturePanel({ slug, own, panels: p = panels, children }: { slug: string; own: () => PanelWindowRequest | null; panels?: Panels; children: ReactNode }) {
  const slot = panelSlot('lecture', slug);
  useLayoutEffect(() => {
    p.enter('lecture', slug, true);
    const release = p.keepOpen(slot);
    return () => {
      release();
      p.leave(slot);
    };
  }, [slug, slot, p]);
  return (
    <PanelFrame kind="lecture" scope={slug} className="room-lecture-frame" panels={p} own={own} mask={{ close: false, wider: false }}>
      {children}
    </PanelFrame>
  );
}
