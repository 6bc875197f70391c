// The place pages of the sidebar.
import './places.css';
export { MyStudio, latelyCaught } from './MyStudio';
export { Noticeboard, NoticeStrip } from './Noticeboard';
export { loadNotices, cachedNotices, type Notice } from './notices';
export { Learn, wishJoin } from './Learn';
export { Live } from './Live';
export { Make } from './Make';
export { NoticeSheet } from './NoticeSheet';
// The person's pins as the evidence pack and the portfolio read them

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    NoticeStrip: typeof import('./Noticeboard').NoticeStrip;
  }
}
