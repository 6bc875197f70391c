// Caught moments as the person's studio lists them: their cards and states, and the notes kept as moments.
export { keepNote, personMoments } from './pages';
export { momentLabel, momentState, readShown, STATE_LABEL, type ShownMoment } from './model';
export { openMoment, takeIntoEasel } from './open';
