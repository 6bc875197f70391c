// What a delegation of publishing truly allows. The platform lead's column publishes inside a delegation by the
// role table; the office's does not, so a delegation to the office lets it publish only where the server's own
// answer (`can.publish`) allows it, and the words must not promise more.
import { CAPS_TABLE, type Delegation, type OfficeMe } from '../model';
import { daysAfter } from './dates';

export const inForce = (d: Delegation, today: string): boolean => d.from <= today && today <= d.until;

/** The catalogue key for the current delegation's line, as the caller can know it. */
export function delegationKey(d: Delegation, me: Pick<OfficeMe, 'role' | 'can'>): string {
  const byTable = (CAPS_TABLE.publish as Record<string, string>)[d.to] === 'deleg';
  if (byTable) return 'om.dg.mayPublish';
  // Only the office itself hears the server's answer for the office.
  if (me.role === d.to) return me.can.publish === true ? 'om.dg.mayPublish' : 'om.dg.siteRefuses';
  return 'om.dg.needsSite';
}

/** The default form: from the server's today to seven days after it. */
export const defaultDates = (today: string): { from: string; until: string } => ({ from: today, until: daysAfter(today, 7) });
