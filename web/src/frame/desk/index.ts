// The desk's record that Home, the sidebar's places, the studio bar and the crit room share: what is coming, the
// clock, plans and their dialog, the term's course tiles.
import './desk.css';
export { CourseTiles, TermRows, UnsetTermRows, type TermCourse } from './TermRows';
export { useClock, useDeskRecord } from './useDesk';
export { PlanDialog, PlanPage, PlanEditor, PlanEditorHost } from './Plan';
export { loadHome, loadRange, planService, lessonTitle, soonItem, itemColour, dayLabel, timeLabel, kindLabel, courseColour, openCritRoom, termName, eventState, soonLive, comingFor, byWhen, LIVE_KINDS, type EventState, type ComingItem, type HomeRecord } from './desk';
