export { LockGate } from './LockGate';
export { LockRow } from './LockRow';
export { lockMessage, howText } from './words';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    LockRow: typeof import('./LockRow').LockRow;
  }
}
