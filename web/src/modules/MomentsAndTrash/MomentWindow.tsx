// The Moments page's list drawn as a window: a person may hold thousands of moments, and only the rows in view (and
// a few either side) are in the page. Arrow keys, Home and End move between rows, bringing the next one into view.
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { observeElementRect, useVirtualizer } from '@tanstack/react-virtual';

export type WindowEntry = { kind: 'head'; key: string; label: string } | { kind: 'row'; key: string };

const HEAD_PX = 44;
// Until the list has a laid-out height (a page still hidden), a screenful is drawn.
const UNLAID_PX = 900;
const ROW_PX = 64;
const MOVES: Record<string, (at: number, rows: number[]) => number | undefined> = {
  ArrowDown: (at, rows) => rows.find((i) => i > at),
  ArrowUp: (at, rows) => rows.findLast((i) => i < at),
  Home: (_at, rows) => rows[0],
  End: (_at, rows) => rows[rows.length - 1],
};

export function MomentWindow({ entries, row, label }: { entries: WindowEntry[]; row: (index: number) => ReactNode; label: string }) {
  const scroller = useRef<HTMLDivElement>(null);
  const focusNext = useRef<number | null>(null);
  const estimate = (i: number) => (entries[i]?.kind === 'head' ? HEAD_PX : ROW_PX);
  const v = useVirtualizer({
    count: entries.length,
    getScrollElement: () => scroller.current,
    estimateSize: estimate,
    // An entry not laid out yet keeps its estimate rather than collapsing to nothing.
    measureElement: (el) => el.getBoundingClientRect().height || estimate(Number((el as HTMLElement).dataset.index)),
    getItemKey: (i) => entries[i]?.key ?? i,
    overscan: 8,
    useFlushSync: false,
    initialRect: { width: 0, height: UNLAID_PX },
    observeElementRect: (instance, cb) => observeElementRect(instance, (rect) => cb(rect.height > 0 ? rect : { width: rect.width, height: UNLAID_PX })),
  });
  const rowCount = entries.reduce((n, e) => n + (e.kind === 'row' ? 1 : 0), 0);

  // A row asked for by a key press is focused once it is drawn.
  useEffect(() => {
    const want = focusNext.current;
    if (want === null) return;
    const el = scroller.current?.querySelector<HTMLElement>(`[data-index="${want}"] .mt-press`);
    if (el) {
      focusNext.current = null;
      el.focus({ preventScroll: true });
    }
  });

  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const move = MOVES[e.key];
    const at = (e.target as HTMLElement).closest<HTMLElement>('[data-index]');
    if (!move || !at || !(e.target as HTMLElement).classList.contains('mt-press')) return;
    const rows = entries.flatMap((x, i) => (x.kind === 'row' ? [i] : []));
    const next = move(Number(at.dataset.index), rows);
    if (next === undefined) return;
    e.preventDefault();
    focusNext.current = next;
    v.scrollToIndex(next, { align: 'auto' });
    scroller.current?.querySelector<HTMLElement>(`[data-index="${next}"] .mt-press`)?.focus({ preventScroll: true });
  };

  let rowsBefore = 0;
  const firstIndex = v.getVirtualItems()[0]?.index ?? 0;
  for (let i = 0; i < firstIndex; i++) if (entries[i]?.kind === 'row') rowsBefore++;
  return (
    <div ref={scroller} className="mt-scroll" onKeyDown={onKey}>
      <div className="mt-window" role="list" aria-label={label} style={{ height: v.getTotalSize() }}>
        {v.getVirtualItems().map((item) => {
          const entry = entries[item.index]!;
          const position = entry.kind === 'row' ? ++rowsBefore : 0;
          return (
            <div
              key={item.key}
              data-index={item.index}
              ref={v.measureElement}
              className="mt-slot"
              style={{ transform: `translateY(${item.start}px)` }}
              {...(entry.kind === 'row' ? { role: 'listitem', 'aria-setsize': rowCount, 'aria-posinset': position } : { role: 'presentation' })}
            >
              {entry.kind === 'head' ? <h2 className="set-label mt-head">{entry.label}</h2> : row(item.index)}
            </div>
          );
        })}
      </div>
    </div>
  );
}
