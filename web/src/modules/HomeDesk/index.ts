// The Home desk: what is coming, the calendar, planning, the soon banner and what is asked of the person.
import '../../frame/desk/desk.css';
export { HomeDeskStrip, SoonBanner, AskedList, askedItems, type AskedItem } from './Desk';
export { CalendarPage, EventRow } from './Calendar';
export { CalendarScreen, PlanScreen } from './CalendarScreen';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    AskedList: typeof import('./Desk').AskedList;
    CalendarPage: typeof import('./Calendar').CalendarPage;
    HomeDeskStrip: typeof import('./Desk').HomeDeskStrip;
  }
}
