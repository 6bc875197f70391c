// Which places of a unit's Office a caller may open, from their Office roles and what they are allowed.
import { ROLE_ORDER, type OfficeMe } from './model';

const OFFICE_ROLES = ['head', 'ttc', 'office', 'coord', 'lead'];

/** The caller's Office roles in order of precedence, with the unit role when it is an Office one. */
export function unitOfficeRoles(me: Pick<OfficeMe, 'roles'>, unitRole?: string): string[] {
  const held = new Set([...me.roles, ...(unitRole === 'head' || unitRole === 'office' ? [unitRole] : [])]);
  return ROLE_ORDER.filter((r) => held.has(r));
}

export interface PlaceFacts {
  /** The unit has no term data yet. */
  off: boolean;
  /** Whether the caller may use a capability (the combined permission check). */
  can: (cap: string) => boolean;
  /** The caller sits on a jury. */
  seat: boolean;
  /** The batches the caller coordinates. */
  lanes?: string[];
}

/** The navigation ids the caller may open, in the order the Office lists them. */
export function unitPlaces(roles: string[], f: PlaceFacts): string[] {
  const has = (r: string) => roles.includes(r);
  if (f.off) return has('head') || has('office') ? ['tt-setup'] : [];
  if (roles.some((r) => OFFICE_ROLES.includes(r))) {
    const batch = has('coord') && f.can('batch');
    const notOfficeOnly = roles.some((r) => OFFICE_ROLES.includes(r) && r !== 'office');
    const keep: [string, boolean][] = [
      ['tt-today', true],
      ['tt-batch', batch],
      ['tt-juries', batch && f.can('juries')],
      ['tt-lists', f.can('plan')],
      ['tt-board', true],
      ['tt-whatif', notOfficeOnly],
      ['tt-calendar', true],
      ['tt-rounds', f.can('roundsRead')],
      ['tt-allot', true],
      ['tt-running', f.can('running')],
      ['tt-catalogue', true],
      ['tt-setup', f.can('setupRead') || f.can('import') || has('head') || has('office') || has('lead')],
      ['tt-people', true],
      ['tt-review', notOfficeOnly],
      ['tt-loads', has('head') || has('ttc') || f.can('loads')],
      ['tt-visit', f.can('visit')],
      ['tt-meetings', f.can('meetings')],
      ['tt-committees', f.can('committeesRead')],
      ['tt-jury', f.seat],
      ['tt-records', f.can('records')],
    ];
    return keep.filter(([, ok]) => ok).map(([id]) => id);
  }
  if (has('viewer')) return ['tt-board', 'tt-calendar'];
  return [...(f.can('meetings') ? ['tt-meetings'] : []), ...(f.seat ? ['tt-jury'] : [])];
}
