// The lock's words: how this computer checks it is the owner, and what each answer of the check means.
import { translate } from '../../i18n/lang';
import { thisPlatform, type Platform } from '../../frame/platformName';
import { qoviLockCheck, qoviUnlock } from '../../frame/core/companionLock';

const HOW: Record<Platform, string> = { mac: 'sys11.howMac', windows: 'sys11.howWin', linux: 'sys11.howLinux' };

export const howText = (p: Platform = thisPlatform()) => translate(HOW[p]);

const WORDS: Record<string, string> = {
  'not-set-up': 'sys11.lockNotSetUp',
  policy: 'sys11.lockPolicy',
  'no-device': 'sys11.lockNoDevice',
  busy: 'sys11.lockBusy',
  cancel: 'sys11.lockCancel',
  failed: 'sys11.lockFailed',
};

export function lockMessage(word: string): string {
  return translate(WORDS[word] ?? 'sys11.lockNone', { how: howText() });
}

const CHECK_WORDS = new Set(['available', 'not-set-up', 'policy', 'no-device', 'busy']);

export async function lockCheck(): Promise<string> {
  try {
    const w = await qoviLockCheck();
    return typeof w === 'string' && CHECK_WORDS.has(w) ? w : 'unsupported';
  } catch {
    return 'unsupported';
  }
}

export async function askOwner(reason: string): Promise<string> {
  try {
    const w = await qoviUnlock(reason);
    return typeof w === 'string' ? w : 'failed';
  } catch {
    return 'failed';
  }
}

/** Answers after which the lock stays as it was. */
export const KEEPS = new Set(['cancel', 'busy', 'failed']);
