// The calendar and the plan page as the shell routes them.
import { useState } from 'react';
import { go } from '../../frame/nav';
import { dayKey } from '../../frame/day';
import { CalendarPage } from './Calendar';
import { PlanDialog, PlanPage } from '../../frame/desk/Plan';
import { useClock } from '../../frame/desk/useDesk';

export function CalendarScreen() {
  const now = useClock();
  const [planDay, setPlanDay] = useState<string | null>(null);
  return (
    <>
      <CalendarPage now={now} back={() => go({ kind: 'home' })} openCourse={(slug) => go({ kind: 'room', slug })} planOn={setPlanDay} openPlanPage={() => go({ kind: 'plan' })} />
      {planDay && <PlanDialog draft={{ text: '', day: planDay, time: '' }} close={() => setPlanDay(null)} saved={() => setPlanDay(null)} />}
    </>
  );
}

export function PlanScreen() {
  return <PlanPage draft={{ text: '', day: dayKey(), time: '' }} back={() => go({ kind: 'calendar' })} saved={() => go({ kind: 'calendar' })} />;
}
