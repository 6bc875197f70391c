// Committees: the unit's meeting series and their numbering.
import './committees.css';
import { loadWords } from '../../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('office');

export { CommitteesPlace, type CommitteesProps, type CommitteesReceipt } from './Committees';
