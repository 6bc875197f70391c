export { Home } from './Home';
export { useSummaryReady, greetingKey, firstName } from './ready';
export { resumeCard, splitByTerm, type HomeCourse } from './summary';
