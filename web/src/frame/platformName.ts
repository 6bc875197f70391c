// Which kind of computer the studio runs on, as the settings' words name it.
import { isMac } from '../platform';

export type Platform = 'mac' | 'windows' | 'linux';

export function thisPlatform(): Platform {
  if (isMac) return 'mac';
  const ua = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  return /Windows/.test(ua) ? 'windows' : 'linux';
}
