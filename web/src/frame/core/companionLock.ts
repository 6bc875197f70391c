// The owner check that unlocks the companion (src/system/companion_lock.cpp).
import { call } from './call';

export const qoviLockCheck = () => call<string>('qovi_lock_check');
export const qoviUnlock = (reason: string) => call<string>('qovi_unlock', { reason });
