// The companion (Qovi): the week pages screen and its pure parts.
export { QoviPage, type QoviPageProps } from './QoviPage';
// The AI map of a course design, drawn on the teachers' course pages.
export { AiCourseDesignMap } from './AiMap';
