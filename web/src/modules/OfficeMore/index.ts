// The Office's screens around the board: My timetable, school setup's term data import and delegation, and the
// roles place with its claims and permission matrix.
import './officeMore.css';

export { MyTimetable, MyCourses } from './MyTimetable';
export { SetupPlace, TermDataImport } from './Setup';
export { RolesPlace, ClaimPanel } from './Roles';
export { weeksFromText, weeksInWords, weekListText } from './weeks';
export { ExamPanel } from './ExamPanel';
export { NewCourseMark } from './NewCourseMark';
export { StatusPanel } from './StatusPanel';
