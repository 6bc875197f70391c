// With the sample data only: a note saying so and a choice of whom the Office is seen as; choosing raises the window
// event on which the page reads the identity again.
import { useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { sampleOffice, type OfficeMe } from '../model';
import { StatusPanel } from '../more';
import type { C } from './useOffice';

/** The sample roles offered, each with its words: the unit's own role names where it has them. */
export function lookAsChoices(roleName: (r: string) => string, hasCoordinator: boolean): { role: string; label: string }[] {
  return [
    ...['head', 'office', 'lead', 'viewer'].map((role) => ({ role, label: roleName(role) })),
    { role: 'leadNoHead', label: translate('tt.la.leadNoHead') },
    ...(hasCoordinator ? [{ role: 'coord', label: roleName('coord') }] : []),
    { role: 'faculty', label: translate('tt.la.faculty') },
    { role: 'student', label: translate('tt.la.student') },
    { role: 'off', label: translate('tt.la.off') },
  ];
}

export function LookAs({ c }: { c: C }) {
  const s = c.snapshot;
  const [now, setNow] = useState<string | null>(null);
  useEffect(() => {
    if (!s?.sample) return;
    let live = true;
    void sampleOffice().then((m) => live && setNow(m.lookingAs()));
    return () => {
      live = false;
    };
  }, [s?.sample]);
  if (!s?.sample || now === null) return null;
  const choices = lookAsChoices(s.w.roleName, s.data.sheet.coordinators.length > 0);
  return (
    <p role="note" className="tt-lookas" data-look-as>
      {translate('tt.la.note')}{' '}
      <label>
        {translate('tt.la.lookAs')}{' '}
        <select
          value={now}
          onChange={(e) => {
            const role = e.target.value;
            setNow(role);
            void sampleOffice().then((m) => m.lookAs(role));
          }}
        >
          {choices.map((x) => (
            <option key={x.role} value={x.role}>
              {x.label}
            </option>
          ))}
        </select>
      </label>
    </p>
  );
}

/** Where Office today shows the Office status panel. */
export function StatusPanelPlace({ me, go }: { me: OfficeMe; go: (place: string) => void }) {
  return <StatusPanel me={me} go={go} />;
}
