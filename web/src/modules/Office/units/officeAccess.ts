// The person record and each Office unit's access as screens hold them: page-wide caches read once, again when the
// memberships change (and on "kelm-office-me" for the agency), emptied at sign-out.
import { useEffect, useState } from 'react';
import { api } from '../../../frame/apiCore';
import { onPersonReset } from '../../../frame/kit3';
import { $ } from '../model';
import { ensureUnitsMe, unitsMe } from './api';
import { agencyGranted, roleIn, timetablePages, type OfficeAccess } from './officeNav';
import { officeUnits, type UnitsMe } from './units';

/** The record as a screen holds it; the first screen that needs it starts the load. */
export function useUnitsMe(): { me: UnitsMe | null; loaded: boolean } {
  const [state, setState] = useState(unitsMe);
  useEffect(() => {
    const on = () => setState(unitsMe());
    window.addEventListener('kelm-units-me', on);
    void ensureUnitsMe().then(on);
    return () => window.removeEventListener('kelm-units-me', on);
  }, []);
  return state;
}

let access: OfficeAccess[] | null = null;
let accessFor = '';
let reading: Promise<void> | null = null;
let generation = 0;
// How many reads have been told: the sidebar shows it, so whoever changed the person's roles can see the places drawn
// from the new read.
let told = 0;

export const accessReads = (): number => told;

/** The working memberships the access is read for; a change of them reads it again. */
const keyOf = (me: UnitsMe | null) => officeUnits(me).map((u) => `${u.slug}:${roleIn(me, u.slug) ?? ''}`).join(',');

export function readAccess(me: UnitsMe | null): Promise<void> {
  const mine = ++generation;
  accessFor = keyOf(me);
  reading = (async () => {
    const list = await Promise.all(
      officeUnits(me).map(async (u): Promise<OfficeAccess> => {
        const role = roleIn(me, u.slug) ?? 'faculty';
        const [tt, agency] = await Promise.all([
          $.meRaw(u.slug, false).then((r) => r?.me ?? null, () => null),
          api(`/v1/agency/${encodeURIComponent(u.slug)}/me`).catch(() => null),
        ]);
        return { slug: u.slug, role, ...timetablePages(role, tt), agency: agencyGranted(agency) };
      }),
    );
    if (mine !== generation) return;
    access = list;
    reading = null;
    told++;
    window.dispatchEvent(new Event('kelm-office-access'));
  })();
  return reading;
}

onPersonReset(() => {
  generation++;
  access = null;
  accessFor = '';
  reading = null;
});
if (typeof window !== 'undefined') window.addEventListener('kelm-office-me', () => void readAccess(unitsMe().me));

/** Each Office unit's access, read again whenever the working memberships change; null while being read. */
export function useOfficeAccess(me: UnitsMe | null, loaded: boolean): OfficeAccess[] | null {
  const [list, setList] = useState(access);
  useEffect(() => {
    const on = () => setList(access);
    window.addEventListener('kelm-office-access', on);
    if (loaded && (keyOf(me) !== accessFor || (!access && !reading))) {
      access = null;
      setList(null);
      void readAccess(me);
    } else on();
    return () => window.removeEventListener('kelm-office-access', on);
  }, [me, loaded]);
  return list;
}
