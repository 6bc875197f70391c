export { LockGate } from './LockGate';
export { LockRow } from './LockRow';
export { lockMessage, howText } from './words';
