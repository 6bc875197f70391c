// The wire: the inbox, a course's wire, thing pages and held feedback; and the translation of server texts.
export { WireView, InboxView } from './Wire';
export { ThingPage } from './ThingPage';
export { isTodo, readInbox, type InboxItem } from './inbox';
export { translateEventText, translateTitle, translateWord, translateCalendarName } from './translate';
export { handinsToReturn, heldTexts, holdText, unholdText } from './thing';
