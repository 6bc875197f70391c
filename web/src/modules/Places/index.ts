// The place pages of the sidebar.
import './places.css';
export { MyStudio, latelyCaught } from './MyStudio';
export { eventState, pinPath, LIVE_KINDS, type EventState } from './live';
