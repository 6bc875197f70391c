// The place pages of the sidebar.
import './places.css';
export { MyStudio, latelyCaught } from './MyStudio';
export { eventState, pinPath, LIVE_KINDS, type EventState } from './live';
export { Noticeboard, NoticeStrip } from './Noticeboard';
export { loadNotices, cachedNotices, type Notice } from './notices';
export { Learn, wishJoin } from './Learn';
export { Live } from './Live';
export { Make } from './Make';
export { NoticeSheet } from './NoticeSheet';
// The person's pins as the evidence pack and the portfolio read them
export { readPins, type Pin } from './pins';
