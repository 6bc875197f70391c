// The Office's unit places (members and joining, rooms and booking), the units model and the booking rules.
import { go } from '../../../frame/nav';

export { OfficeUnitsPage } from './OfficeUnitsPage';
export * from './units';
export * from './booking';
export { loadUnitsMe, ensureUnitsMe, resetUnitsMe, unitsMe, refusalText } from './api';

// Other parts of the page (and the studio's own tests) ask for a unit place by event.
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-open-office-units', (e) => {
    const d = (e as CustomEvent<unknown>).detail as { place?: unknown; unit?: unknown } | null;
    if (!d || typeof d.place !== 'string' || !d.place || typeof d.unit !== 'string' || !d.unit) return;
    go({ kind: 'officeunits', place: d.place, unit: d.unit });
  });
}

// The Office's sidebar and route guard, and the accounts, join and heads pages of the You menu
export { OfficeSidebar, OfficeGuard } from './Sidebar';
export { AccountsScreen } from './Accounts';
export { readUnitsMe, officeMenu, routeAllowed, chosenUnit, pageView } from './officeNav';
// Agency, rules library, handovers, the person's own day and New accounts (a unit is optional for the last four).
import { DAY_PLACES } from './officeDayPlaces';
import { loadWords } from '../../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('office');
export { officeDayScreen, DAY_PLACES } from './officeDayPlaces';
export { signupReview, knownReview, mayReview, waitingApplications, resetSignupReview, joinAddress } from './newAccounts';
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-open-office-units', (e) => {
    const d = (e as CustomEvent<unknown>).detail as { place?: unknown; unit?: unknown } | null;
    if (!d || !(DAY_PLACES as readonly unknown[]).includes(d.place) || (d.unit !== undefined && typeof d.unit !== 'string')) return;
    go({ kind: 'officeunits', place: d.place as string, unit: (d.unit as string | undefined) ?? '' });
  });
}

// What this module offers other screens, loaded for them by the App.
declare module '../../../frame/parts' {
  interface Parts {
    OfficeUnitsModule: typeof import('./index');
  }
}
