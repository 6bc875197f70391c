// The Office's screens around the board: My timetable, school setup's term data import and delegation, and the
// roles place with its claims and permission matrix.
import './officeMore.css';
import { studioStore } from '../../../frame/kit3';
import { forgetWrenna } from './wrenna';
import { loadWords } from '../../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('office');

export { MyCourses } from './MyTimetable';
export { MyTimetable } from './MyPage';
export { SetupPlace, TermDataImport } from './Setup';
export { RolesPlace, ClaimPanel } from './Roles';
export { weeksFromText, weeksInWords, weekListText } from './weeks';
export { ExamPanel } from './ExamPanel';
export { examWords } from './exams';
export { NewCourseMark } from './NewCourseMark';
export { StatusPanel } from './StatusPanel';
export { MyWeek } from './MyWeek';

declare module '../../../frame/parts' {
  interface Parts {
    OfficeMyWeek: typeof import('./MyWeek').MyWeek;
  }
}
export { WaysOutPanel, WrennaSwitch, type WaysOutReceipt } from './WaysOut';
export { askBus, findOffering, forgetWrenna, usable, wrennaState } from './wrenna';

// The assistant's cached state and pending ask belong to the signed-in person: they go at sign-out.
let wasSignedIn = studioStore.get().signedIn;
studioStore.subscribe(() => {
  const now = studioStore.get().signedIn;
  if (wasSignedIn && !now) forgetWrenna();
  wasSignedIn = now;
});
export { VisitingPlace } from './Visiting';
export { saveServerNamed } from './files';
export { RecordsPlace } from './Records';
export { NewCoursesPlace } from './NewCourses';
// Course lists, running courses, allotment and catalogue
export { ListsPlace } from './CourseLists';
export { RunningPlace } from './Running';
export { AllotmentPlace } from './Allotment';
export { CataloguePlace } from './Catalogue';
export { askNewCourses, takeNewCoursesAsk } from './allotment';
