// The Office places of the agency, the rules library and handovers, the person's own day and New accounts, by the
// place name a unit route carries.
import type { ReactNode } from 'react';
import { Agency } from './Agency';
import { Handovers } from './Handovers';
import { NewAccounts } from './NewAccounts';
import { RulesLibrary } from './RulesLibrary';
import { Deadlines, Institute, UnitsToday } from './UnitsToday';
import { Projects } from './UnitsProjects';

export const DAY_PLACES = ['agency', 'rules', 'handovers', 'today', 'deadlines', 'projects', 'institute', 'newaccounts'] as const;

export function officeDayScreen(place: string, unit: string): ReactNode | null {
  switch (place) {
    case 'agency':
      return <Agency key={unit} unit={unit} />;
    case 'rules':
      return <RulesLibrary key={unit} unit={unit} />;
    case 'handovers':
      return <Handovers key={unit} unit={unit} />;
    case 'today':
      return <UnitsToday />;
    case 'deadlines':
      return <Deadlines key={unit} unit={unit} />;
    case 'projects':
      return <Projects />;
    case 'institute':
      return <Institute />;
    case 'newaccounts':
      return <NewAccounts />;
    default:
      return null;
  }
}
