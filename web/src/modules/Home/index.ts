export { Home } from './Home';
export { useSummaryReady, greetingKey, firstName } from './ready';
export { resumeCard, splitByTerm, type HomeCourse } from './summary';
// The caller's timetable units, for My timetable's unit chooser
