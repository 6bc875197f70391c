// Committees: the unit's meeting series and their numbering.
import './committees.css';

export { CommitteesPlace, type CommitteesProps, type CommitteesReceipt } from './Committees';
