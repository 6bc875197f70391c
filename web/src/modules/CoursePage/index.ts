// The course page family: the course page with its outline, credit, publishing, teachers and class code; the course
// papers; the weekly audio overviews; and the students' join box.
export { CoursePageScreen, ClassCodeBox, JoinBox } from './CoursePage';
export { PapersScreen } from './Papers';
export { AudioScreen } from './Audio';
export { audioSummary, papersSummary } from './summaries';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    CoursePageModule: typeof import('./index');
    JoinBox: typeof import('./CoursePage').JoinBox;
  }
}
