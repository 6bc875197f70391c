// The bar inside a screen: a lesson room ("room") and a tool view ("tool") place the one studio bar inline, and a
// room shows the bar's answers in its side panel. The views are the StudioBar module's, which puts them here when it
// loads; while an inline bar is shown the page's own bar steps aside.
import { useEffect, type ComponentType } from 'react';
import { createStore, useStore } from '../kit3';

export type InlineWhere = 'room' | 'tool';

export const barViews = createStore<{
  Inline: ComponentType<{ where: InlineWhere }> | null;
  RoomAnswer: ComponentType<{ quiet: boolean }> | null;
  inline: number;
}>({ Inline: null, RoomAnswer: null, inline: 0 });

/** The studio bar inline in a screen. */
export function InlineBar({ where }: { where: InlineWhere }) {
  const Inline = useStore(barViews, (s) => s.Inline);
  useEffect(() => {
    barViews.set((s) => ({ inline: s.inline + 1 }));
    return () => barViews.set((s) => ({ inline: s.inline - 1 }));
  }, []);
  return Inline ? <Inline where={where} /> : null;
}

/** The bar's answer in a lesson room's side panel; quiet (one line until asked for) while the room's lecture plays. */
export function RoomBarAnswer({ playing = false }: { playing?: boolean }) {
  const RoomAnswer = useStore(barViews, (s) => s.RoomAnswer);
  return RoomAnswer ? <RoomAnswer quiet={playing} /> : null;
}
