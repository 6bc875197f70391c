// The brief beside the work in the panel frame, at the top of the room's side column: its controls (wider or back to
// the side, close), its width, and its own error boundary. The side column takes the frame's width while the brief
// is shown there, so the stage (and the panes laid over it) give way to it.
import type { ReactNode } from 'react';
import { PanelFrame, panels, panelSlot, usePanel, useScreenPanel, type Panels } from '../../frame/panels';

/** The room's side column's own width (LessonRoom.css). */
const SIDE_COLUMN = 320;

/** The side column's width while the room's brief is shown at the side or wide; null for the column's own. */
export function useBriefColumn(slug: string, p: Panels = panels): number | null {
  const v = usePanel(panelSlot('brief', slug), p);
  return v && (v.shown === 'side' || v.shown === 'wide') ? v.column : null;
}

export function BriefPanel({ slug, close, panels: p = panels, children }: { slug: string; close: () => void; panels?: Panels; children: ReactNode }) {
  // Until the person sizes it, the brief keeps the side column's own width, so the stage and the Easel keep theirs.
  // Closed by the panel keys (Escape, Ctrl+\), the brief is put away as by its own button.
  useScreenPanel('brief', slug, close, p, SIDE_COLUMN);
  return (
    <PanelFrame kind="brief" scope={slug} className="room-brief-frame" panels={p} act={(a) => (a.t === 'close' ? (close(), true) : false)}>
      {children}
    </PanelFrame>
  );
}
