// What runs for the shell page's whole life behind the screens: the notice planner and the companion lock clock.
import { useEffect, useRef } from 'react';
import { currentWindow } from '../../../platform';
import { navStore, studioStore, useStudio } from '../../../frame/kit3';
import { go } from '../../../frame/nav';
import { useDeskRecord } from '../../../frame/desk';
import { driveClock } from '../../../frame/lockClock';
import { startPlanner, type Planner, type PlannerInputs } from './planner';
import type { DateItem, InboxItem, Target } from './plan';

function listOf<T>(v: unknown, field: string): T[] | null {
  if (Array.isArray(v)) return v as T[];
  const inner = v && typeof v === 'object' ? (v as Record<string, unknown>)[field] : undefined;
  return Array.isArray(inner) ? (inner as T[]) : null;
}

export function openTarget(t: Target): void {
  if (t.to === 'crit') navStore.set({ critOpen: t });
  else if (t.to === 'room') go({ kind: 'room', slug: t.slug ?? '' });
  else if (t.to === 'live') go({ kind: 'place', id: 'live' });
  else go({ kind: 'wire', ...(t.slug ? { slug: t.slug } : {}), ...(t.thing ? { thing: t.thing } : {}) });
}

/**
 * The planner's view of the page: the desk record read here, which follows every change of the desk, else the one the
 * studio holds until the first read is in.
 */
function inputs(record: unknown): PlannerInputs {
  const s = studioStore.get();
  const desk = record ?? s.desk;
  return { signedIn: s.signedIn, dates: listOf<DateItem>(desk, 'coming') ?? [], inbox: listOf<InboxItem>(s.inbox, 'items') };
}

export function PageServices() {
  const planner = useRef<Planner | null>(null);
  const signedIn = useStudio((s) => s.signedIn);
  const desk = useStudio((s) => s.desk);
  const inbox = useStudio((s) => s.inbox);
  const record = useDeskRecord(signedIn);
  const latest = useRef<unknown>(record);
  latest.current = record;
  useEffect(() => {
    planner.current = startPlanner(openTarget, inputs(latest.current));
    const stopClock = driveClock((cb) => {
      let off: (() => void) | null = null;
      let gone = false;
      void currentWindow()
        .onFocusChanged(cb)
        .then((f) => (gone ? f() : (off = f)));
      return () => {
        gone = true;
        off?.();
      };
    });
    return () => {
      planner.current?.stop();
      stopClock();
    };
  }, []);
  useEffect(() => planner.current?.update(inputs(record)), [signedIn, desk, inbox, record]);
  return null;
}
