// One slot through which the studio bar hands a question to the panel that can answer it.
import { useEffect, useRef } from 'react';

export type PanelHandler = (question: string) => Promise<unknown>;

let slot: PanelHandler | null = null;

export function usePanelAsk(handler: PanelHandler): void {
  const ref = useRef(handler);
  ref.current = handler;
  useEffect(() => {
    const mine: PanelHandler = (q) => (ref.current ? ref.current(q) : Promise.resolve(null));
    slot = mine;
    return () => {
      if (slot === mine) slot = null;
    };
  }, []);
}

export function askPanel(question: string): Promise<unknown> {
  return slot ? slot(question) : Promise.resolve(null);
}
