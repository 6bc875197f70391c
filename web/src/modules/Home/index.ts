export { Home } from './Home';
export { useSummaryReady, greetingKey, firstName } from './ready';
