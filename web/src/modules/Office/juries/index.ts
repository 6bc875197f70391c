// Juries: planning and sending a stage presentation, its hand-ins, jury days and notes, and the juror's own panels.
import './juries.css';
import { loadWords } from '../../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('office');

export { JuriesPlace } from './JuriesPlace';
export { JurorPlace } from './JurorPlace';
export { DayScreen } from './DayScreen';
export { JuryView } from './JuryView';
export { juries } from './api';
export * from './plan';
export { sampleJuries, refusedStatus, type JurySampleData } from './sampleJuries';
export { StudentJuryCard } from './StudentJuryCard';

// What this module offers other screens, loaded for them by the App.
declare module '../../../frame/parts' {
  interface Parts {
    StudentJuryCard: typeof import('./StudentJuryCard').StudentJuryCard;
  }
}
