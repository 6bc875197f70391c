// The one sentence every Library screen shows for a failure text of the core or the server.
import { translate } from '../../i18n/lang';

const CODE_KEYS: Record<string, string> = {
  'lib-offline': 'lib.e.offline',
  'lib-no-grant': 'lib.e.noGrant',
  'lib-not-asked': 'lib.e.notAsked',
  'lib-not-verified': 'lib.e.notVerified',
  'lib-not-ready': 'lib.e.notReady',
  'lib-term-ended': 'lib.e.termEnded',
  'lib-not-teacher': 'lib.e.notTeacher',
  'lib-ai-consent': 'lib.e.aiConsent',
  'lib-not-listed': 'lib.e.notListed',
  'lib-older': 'lib.e.older',
  'lib-no-key': 'lib.e.noKey',
  'lib-busy': 'lib.e.busy',
  'lib-no-brief': 'lib.e.noBrief',
  'lib-no-course': 'lib.e.noCourse',
  'lib-not-student': 'lib.e.notStudent',
  'lib-outside': 'lib.e.outside',
  'lib-ask-pending': 'lib.e.askPending',
  'lib-not-shown': 'ft14.libNotShown',
  'lib-ask-wait': 'lib.e.askWait',
};

const CODED = /^\[(lib-[a-z-]+)\]/;

/** The catalogue key of the sentence for a failure (an ApiError, an Error or the core's text). */
export function libErrorKey(error: unknown): string {
  const text = String(error).replace(/^Error:\s*/, '');
  if (text === 'signed-out') return 'lib.e.signedOut';
  const code = CODED.exec(text)?.[1];
  if (code && CODE_KEYS[code]) return CODE_KEYS[code];
  if (text.includes('could not reach') || text.includes('could not be fetched')) return 'lib.e.offline';
  if (text.toLowerCase().includes('words have changed')) return 'lib.e.words';
  return 'lib.e.other';
}

export const libError = (error: unknown): string => translate(libErrorKey(error));
