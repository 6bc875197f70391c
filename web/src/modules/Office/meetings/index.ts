// The Office's meetings: the list, planning, a meeting's page with its agenda, record and minutes.
import './meetings.css';
import { loadWords } from '../../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('office');

export { MeetingsPlace } from './Meetings';
export { meetingOrder, todoOrder, agendaItems, perms } from './rules';
export { meetingTodos } from './todos';
export { RoomSelect } from './RoomSelect';
