// Course preparation and creation: Prepare with its agent runs, proposals, sources and lecture text, draft lessons,
// backward design, the course review with its why lines, the course project, the new-course wizard and the Moodle
// import.
import './coursePrep.css';
import { loadWords } from '../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('coursePrep');

export { Prepare } from './Prepare';
export { DraftLessons } from './DraftLessons';
export { BackwardDesign } from './Design';
export { CourseReview } from './Review';
export { ProjectCard, Adaptable, MakeProject } from './Project';
export { NewCourse } from './NewCourse';
export { MoodleImport } from './MoodleImport';
export { preparationSummary, summarise, type PrepSummary } from './prep';
export { draftLessonsSummary, loadSeed, summaryWords, type DraftSummary } from './drafts';
export { designSummary, reviewSummary } from './summaries';
export { setWhyMode, whyMode, whyLine, useWhyMode } from './why';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    CoursePrepModule: typeof import('./index');
  }
}
