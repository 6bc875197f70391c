// The Home desk: what is coming, the calendar, planning, the soon banner and what is asked of the person.
import './desk.css';
export { HomeDeskStrip, SoonBanner, AskedList, askedItems } from './Desk';
export { CalendarPage, EventRow } from './Calendar';
export { CourseTiles, TermRows, UnsetTermRows, type TermCourse } from './TermRows';
export { CalendarScreen, PlanScreen } from './CalendarScreen';
export { useClock, useDeskRecord } from './useDesk';
export { PlanDialog, PlanPage, PlanEditor, PlanEditorHost } from './Plan';
export { loadHome, loadRange, planService, lessonTitle, soonItem, itemColour, dayLabel, timeLabel, kindLabel, courseColour, openCritRoom, termName, eventState, soonLive, comingFor, byWhen, LIVE_KINDS, type EventState, type ComingItem, type HomeRecord } from './desk';
