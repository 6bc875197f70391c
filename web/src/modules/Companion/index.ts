// The companion (Qovi): the week pages screen and its pure parts.
export { QoviPage, type QoviPageProps } from './QoviPage';
// The teacher's companion, and the lifted lines panel of the growing page
export { TeachingPages, type TeachingPagesProps } from './TeachingPages';
export { LiftedLinesPanel } from './GrowingPanel';
