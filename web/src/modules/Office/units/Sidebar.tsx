// The sidebar in Office mode (the unit's office, the switcher to the person's other Office units and the unit's
// setup, the places with their tabs) and the guard that keeps a route to what the person's role opens.
import { useEffect, useState, type ReactNode } from 'react';
import { translate } from '../../../i18n/lang';
import { Icon, Loading, type View, type ViewTo } from '../../../frame/kit3';
import { go, goInstead } from '../../../frame/nav';
import { get, unitPath, type JoinRequest } from './api';
import { accessReads, useOfficeAccess, useUnitsMe } from './officeAccess';
import { chosenUnit, officeMenu, pageView, roleIn, routeAllowed } from './officeNav';
import { officeUnits, unitName } from './units';

const PLACE_ICONS: Record<string, string> = {
  today: 'home', agency: 'team', batch: 'folder', timetable: 'calendar', calendar: 'calendar', rooms: 'panel',
  load: 'library', people: 'team', projects: 'folder', rules: 'library', setup: 'settings',
};

/** The unit slug and page id a view of the Office stands on, if any. */
export function officeRoute(view: View): { unit: string; page: string } | null {
  if (view.kind !== 'office' && view.kind !== 'officeunits') return null;
  return { unit: typeof view.unit === 'string' ? view.unit : '', page: String(view.place ?? '') };
}

/** How many joining requests wait in a unit the person answers for; 0 for others. */
function useWaiting(unit: string, answers: boolean): number {
  const [n, setN] = useState(0);
  useEffect(() => {
    if (!unit || !answers) {
      setN(0);
      return;
    }
    let live = true;
    const read = () =>
      void get<{ requests?: JoinRequest[] }>(unitPath(unit, '/requests')).then(
        (a) => live && setN((a?.requests ?? []).filter((r) => (r.state ?? 'open') === 'open').length),
        () => live && setN(0),
      );
    read();
    window.addEventListener('kelm-units-requests', read);
    return () => {
      live = false;
      window.removeEventListener('kelm-units-requests', read);
    };
  }, [unit, answers]);
  return n;
}

export function OfficeSidebar({ view, choose }: { view: View; choose: (v: View) => void }) {
  const { me, loaded } = useUnitsMe();
  const access = useOfficeAccess(me, loaded);
  const here = officeRoute(view);
  const unit = chosenUnit(me, here?.unit);
  const role = unit ? roleIn(me, unit.slug) : null;
  const waiting = useWaiting(unit?.slug ?? '', role === 'head' || role === 'office');
  const mine = access?.find((a) => a.slug === unit?.slug) ?? null;
  const menu = officeMenu(mine);
  const others = officeUnits(me).filter((u) => u.slug !== unit?.slug);
  const open = (page: string) => unit && choose(pageView(page, unit, role) as View);
  const isHere = (page: string) => here?.page === page && (here.unit === unit?.slug || !here.unit);
  return (
    <div className="ou-side" data-office-side={unit?.slug ?? ''} data-office-read={accessReads()}>
      <h2 className="side-head">{unit ? translate('onav.group', { short: unitName(unit) }) : translate('onav.mine')}</h2>
      {(others.length > 0 || menu.setup.length > 0) && (
        <details className="ou-switch">
          <summary className="side-item">{translate('onav.switch')}</summary>
          {others.map((u) => (
            <button type="button" key={u.slug} className="side-item" data-switch={u.slug} onClick={() => choose({ kind: 'officeunits', place: 'rooms', unit: u.slug })}>
              {translate('onav.open', { short: unitName(u) })}
            </button>
          ))}
          {menu.setup.map((t) => (
            <button type="button" key={t.tab} className="side-item" data-setup={t.tab} onClick={() => open(t.page)}>
              {translate(`onav.t.setup.${t.tab}`)}
            </button>
          ))}
        </details>
      )}
      {loaded && !access && officeUnits(me).length > 0 && <Loading />}
      {menu.places.map((p) => {
        const inPlace = isHere(p.page) || p.tabs.some((t) => isHere(t.page));
        return (
          <div key={p.place} className="ou-side-place">
            <button type="button" data-office-place={p.place} className={`side-item${inPlace ? ' is-here' : ''}`} onClick={() => open(p.page)}>
              <Icon name={PLACE_ICONS[p.place] ?? 'folder'} /> {translate(`onav.p.${p.place}`)}
              {p.place === 'people' && waiting > 0 && <span className="ou-dot" role="img" aria-label={translate('onav.waiting', { n: waiting })} />}
            </button>
            {inPlace &&
              p.tabs.length > 1 &&
              p.tabs.map((t) => (
                <button type="button" key={t.tab} data-office-tab={t.tab} className={`side-item ou-side-tab${isHere(t.page) ? ' is-here' : ''}`} onClick={() => open(t.page)}>
                  {translate(`onav.t.${p.place}.${t.tab}`)}
                </button>
              ))}
          </div>
        );
      })}
    </div>
  );
}

/**
 * Draws a unit place only when the route's unit is one of the person's Office units and the place is theirs there;
 * otherwise says so. Without a unit in the route, the first Office unit is meant.
 */
export function OfficeGuard({ unit, place, children }: { unit: string; place: string; children: (unit: string) => ReactNode }) {
  const { me, loaded } = useUnitsMe();
  const access = useOfficeAccess(me, loaded);
  if (!loaded) return <Loading />;
  const all = officeUnits(me);
  // Without a unit in the route, someone with several Office units chooses one.
  if (!unit && all.length > 1)
    return (
      <section className="ou-choose" data-screen="office-choose-unit">
        <h1>{translate('onav.choose')}</h1>
        <ul className="ou-list">
          {all.map((u) => (
            <li key={u.slug}>
              <button type="button" className="ou-member" data-choose={u.slug} onClick={() => go({ kind: 'officeunits', place, unit: u.slug })}>
                {translate('onav.open', { short: unitName(u) })}
              </button>
            </li>
          ))}
        </ul>
      </section>
    );
  const chosen = unit || chosenUnit(me, undefined)?.slug || '';
  const known = officeUnits(me).find((u) => u.slug === chosen);
  if (known && !access) return <Loading />;
  const mine = access?.find((a) => a.slug === chosen) ?? null;
  if (!known || !routeAllowed(me, mine, chosen, place)) {
    const short = known ? unitName(known) : me?.units.find((u) => u.slug === chosen)?.short || chosen;
    return (
      <section className="ou-not-yours" data-screen="office-not-yours">
        <p role="status">{translate('onav.notYours', { short })}</p>
      </section>
    );
  }
  return <>{children(chosen)}</>;
}


/**
 * A timetable page reached as a unit place (an older address): the Office's timetable page draws it, in this view's
 * place.
 */
export function TimetableInstead({ page, unit }: { page: string; unit: string }) {
  const { me } = useUnitsMe();
  const known = officeUnits(me).find((u) => u.slug === unit) ?? null;
  useEffect(() => {
    if (known) goInstead(pageView(page, known, roleIn(me, known.slug)) as ViewTo);
  }, [known, me, page]);
  return <Loading />;
}
