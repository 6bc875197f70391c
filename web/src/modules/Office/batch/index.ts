// My batch and Project rounds: a batch coordinator's page for one batch's term, and every batch's rounds.
import './officeBatch.css';
import { loadWords } from '../../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('office');

export { BatchPlace, errText, type BatchPlaceProps, type Receipt as BatchReceipt } from './BatchPlace';
export { RoundsPlace } from './RoundsPlace';
export { takeHandOver, type HandOver } from './rules';
// Batch and visiting-day words the course lists and My days share
export { batchWords, daysWords, visitLineText } from './words';
export { monthName } from './rules';
