export { LockGate } from './LockGate';
export { LockRow } from './LockRow';
export { driveClock, lockClock, away, back, unlock, checkClock, isLocked, resetClock, lockSetting, storeLockSetting, AWAY_LIMIT } from './clock';
export { lockMessage, howText } from './words';
