// The Office page: reads the caller's Office identity, decides which places they may open, and draws the place
// with a fresh controller each time the unit or the place changes.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { translate } from '../../../i18n/lang';
import { Loading, ErrorLine } from '../../../frame/kit3';
import { $, gate, setUnit, unitOfficeRoles, unitPlaces, whoOf, type OfficeMe, type OfficeState } from '../model';
import { useBarContext } from '../../../frame/bar';
import { officeBarContext } from './bar';
import { BoardPlace } from './Board';
import { moveKey } from './controller';
import { Inspector } from './DetailPanel';
import { CalendarPlace, LoadsPlace, TodayPlace, WhatIfPlace } from './Places';
import { ReviewPlace } from './Review';
import { useOffice, type C } from './useOffice';
import { MyTimetable, NewCoursesPlace, RecordsPlace, RolesPlace, SetupPlace, VisitingPlace, wrennaState } from '../more';
import { BatchPlace, RoundsPlace, takeHandOver } from '../batch';
import { CommitteesPlace } from '../committees';
import { MeetingsPlace } from '../meetings';
import { JuriesPlace, JurorPlace } from '../juries';
import { AllotmentPlace, askNewCourses, CataloguePlace, ListsPlace, RunningPlace, takeNewCoursesAsk } from '../more';
import './office.css';

/** Navigation ids and the places they open. */
export const PLACES = {
  'tt-today': 'today',
  'tt-board': 'board',
  'tt-whatif': 'whatif',
  'tt-calendar': 'calendar',
  'tt-allot': 'people',
  'tt-catalogue': 'catalogue',
  'tt-setup': 'setup',
  'tt-people': 'roles',
  'tt-review': 'review',
  'tt-loads': 'loads',
  'tt-lists': 'lists',
  'tt-running': 'running',
  'tt-batch': 'batch',
  'tt-rounds': 'rounds',
  'tt-meetings': 'meetings',
  'tt-committees': 'committees',
  'tt-visit': 'visit',
  'tt-juries': 'juries',
  'tt-jury': 'jury',
  'tt-records': 'records',
  'tt-my': 'mine',
} as const satisfies Record<string, string>;
const TITLES: Record<string, string> = { batch: 'tt.b.title', rounds: 'tt.b.roundsTab', meetings: 'tt.m.title', committees: 'tt.m.cm.title', visit: 'tt.vd.title', juries: 'tt.j.title', jury: 'tt.j.panelsTitle', records: 'tt.rec.title', mine: 'tt.t.mineTitle' };
export const placeTitle = (place: string): string => translate(TITLES[place] ?? `tt.p.${place}`);
export const navIdOf = (place: string): string => Object.entries(PLACES).find(([, p]) => p === place)?.[0] ?? `tt-${place}`;

/** The places of the unit the caller may open, as navigation ids. */
export function placesOf(me: OfficeMe, roles: string[], off = false): string[] {
  const who = whoOf(me);
  return unitPlaces(roles, {
    off,
    can: (cap) => gate(who, cap) === true,
    seat: me.juries?.juror === true || me.juries?.guide === true,
    lanes: me.coordLanes,
  });
}

/** The places a unit's timetable draws, by place name (the Office's own timetable page apart). */
type DrawnPlace = Exclude<(typeof PLACES)[keyof typeof PLACES], 'mine'>;

const SCREENS: Record<DrawnPlace, (c: C & { snapshot: NonNullable<C['snapshot']> }, meeting?: string) => ReactNode> = {
  today: (c) => <TodayPlace c={c} />,
  board: (c) => <BoardPlace c={c} />,
  calendar: (c) => <CalendarPlace c={c} />,
  review: (c) => <ReviewPlace c={c} />,
  whatif: (c) => <WhatIfPlace c={c} />,
  loads: (c) => <LoadsPlace c={c} />,
  setup: (c) => <SetupPlace me={c.snapshot.me} reload={() => void c.load()} say={c.say} go={c.go} data={c.L ? { cal: c.L.cal, sheet: c.L.A.sheet, audit: c.L.audit } : undefined} />,
  roles: (c) => <RolesPlace me={c.snapshot.me} narrow={c.narrow} />,
  visit: (c) => <VisitingPlace me={c.snapshot.me} />,
  catalogue: (c) => <CatalogueRoute c={c} />,
  records: (c) => <RecordsPlace me={c.snapshot.me} narrow={c.narrow} reload={() => void c.load()} />,
  batch: (c) => <BatchPlace me={c.snapshot.me} narrow={c.narrow} say={c.say} go={c.go} select={c.select} onTerm={c.chooseTerm} />,
  rounds: (c) => <RoundsPlace me={c.snapshot.me} onTerm={c.chooseTerm} />,
  committees: (c) => <CommitteesPlace unitShort={c.snapshot.me.dept.short} say={c.say} decisions={() => (askNewCourses(), c.go('catalogue'))} />,
  meetings: (c, meeting) => <MeetingsPlace unit={c.snapshot.me.dept.id} short={c.snapshot.me.dept.short} meeting={meeting} />,
  juries: (c) => <JuriesPlace me={c.snapshot.me} />,
  jury: (c) => <JurorPlace me={c.snapshot.me} />,
  // Course lists, running courses and the allotment
  people: (c) => (
    <AllotmentPlace
      people={c.L?.people ?? []}
      model={c.snapshot.model}
      data={c.snapshot.data}
      w={c.snapshot.w}
      sample={c.snapshot.sample}
      rosters={c.can('rosters')}
      select={c.select}
      inspectPerson={(name) => c.setInsp({ kind: 'person', name })}
      reload={c.load}
    />
  ),
  lists: (c) => (
    <ListsPlace
      me={c.snapshot.me}
      narrow={c.narrow}
      go={c.go}
      rolling={c.snapshot.insp?.kind === 'roll'}
      {...(c.nextTerm && c.can('term') === true ? { startTerm: () => c.setInsp({ kind: 'roll' }) } : {})}
    />
  ),
  running: (c) => <RunningPlace me={c.snapshot.me} narrow={c.narrow} />,
};

/** Whether the timetable draws a place of its own for this place name. */
export const drawnPlace = (place: string): place is DrawnPlace => Object.prototype.hasOwnProperty.call(SCREENS, place);

function Place({ c, meeting }: { c: C; meeting?: string }) {
  if (!c.snapshot) {
    if (c.err) return <ErrorLine>{translate('tt.o.loadErr', { e: c.err })}</ErrorLine>;
    return (
      <section>
        <h1>{translate('tt.mode')}</h1>
        <Loading />
      </section>
    );
  }
  // The page opens a place only once it is one of the person's, and every such place is drawn here.
  if (!drawnPlace(c.place)) return <NotYourPlace place={c.place} />;
  return SCREENS[c.place]({ ...c, snapshot: c.snapshot } as C & { snapshot: NonNullable<C['snapshot']> }, meeting);
}

function NotYourPlace({ place }: { place: string }) {
  return (
    <section>
      <h1>{placeTitle(place)}</h1>
      <p>{translate('tt.o.notYourPlace')}</p>
    </section>
  );
}

function CatalogueRoute({ c }: { c: C }) {
  const [asked] = useState(takeNewCoursesAsk);
  const s = c.snapshot!;
  return (
    <CataloguePlace
      data={s.data}
      w={s.w}
      questions={c.L?.questions ?? []}
      mayAnswer={s.me.can.office === true || s.me.roles.includes('head')}
      canNew={s.me.can.newcourses === true}
      askedNew={asked}
      newCourses={() => <NewCoursesPlace me={s.me} reload={() => void c.load()} />}
      reload={c.load}
    />
  );
}

function BoardRoot({ me, place, go, meeting }: { me: OfficeMe; place: string; go: (id: string) => void; meeting?: string }) {
  const c = useOffice(me, place, (p) => go(navIdOf(p)));
  const s = c.snapshot;
  // The bar offers the drafting assistant once its state is known.
  const [assistant, setAssistant] = useState(0);
  useEffect(() => {
    const un = wrennaState.sub(() => setAssistant((n) => n + 1));
    void wrennaState.refresh();
    return un;
  }, []);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the bar follows what it shows, not every new controller
  const bar = useMemo(() => officeBarContext(c), [s?.model, s?.sel, s?.insp, s?.prop, s?.readOnly, s?.drafts, c.clashOnly, c.narrow, assistant]);
  useBarContext(bar);
  // My batch handed an offering over to the board: it is selected once the board is drawn.
  const ready = !!c.snapshot;
  useEffect(() => {
    if (place !== 'board' || !ready) return;
    const off = takeHandOver()?.off;
    if (!off || !c.snapshot?.model.byId.has(off)) return;
    const frame = requestAnimationFrame(() => c.select(off));
    return () => cancelAnimationFrame(frame);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- taken once, when the board first has its model
  }, [place, ready]);
  // While a keyboard move runs, its keys come first, except while typing.
  useEffect(() => {
    if (!c.snapshot?.moving) return;
    const on = (e: KeyboardEvent) => {
      const t = e.target as HTMLElement | null;
      if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT' || t.getAttribute('role') === 'listbox')) return;
      if (t?.dataset.blk) return;
      if (moveKey(e.key, c)) e.preventDefault();
    };
    window.addEventListener('keydown', on, true);
    return () => window.removeEventListener('keydown', on, true);
  }, [c]);
  return (
    <div className={`tt-page${c.snapshot?.insp ? ' has-insp' : ''}`} data-place={place}>
      <div className="tt-main">
        <Place c={c} meeting={meeting} />
      </div>
      {c.snapshot && <Inspector c={c} />}
    </div>
  );
}

export interface TimetablePageProps {
  place: string;
  unit: string;
  unitRole?: string;
  unitShort: string;
  go: (id: string) => void;
  embed?: string;
  /** A meeting the meetings place opens at once. */
  meeting?: string;
}

export function TimetablePage({ place: navId, unit, unitRole, unitShort, go, embed, meeting }: TimetablePageProps) {
  const place: string = (PLACES as Record<string, string>)[navId] ?? navId;
  const [st, setSt] = useState<OfficeState | null>(null);
  useEffect(() => {
    setUnit(unit);
    let live = true;
    const read = () => void $.me(unit).then((s) => live && setSt(s), () => live && setSt({ kind: 'none', claim: null }));
    read();
    window.addEventListener('kelm-office-me', read);
    return () => ((live = false), window.removeEventListener('kelm-office-me', read));
  }, [unit]);
  // One person record per read: the board loads the Office anew for a new record, so a page drawn again for another
  // reason (the sidebar's reads, the units) must hand it the same one.
  const mine = useMemo(() => {
    if (st?.kind !== 'ok') return { me: null, roles: [] };
    const roles = unitOfficeRoles(st.me, unitRole);
    return { me: { ...st.me, roles, role: (roles[0] as OfficeMe['role']) ?? st.me.role } as OfficeMe, roles };
  }, [st, unitRole]);
  if (!st) {
    if (embed) return null;
    return (
      <section>
        <h1>{placeTitle(place)}</h1>
        <p>{unitShort}</p>
        <Loading />
      </section>
    );
  }
  if (embed && st.kind !== 'ok') return null;
  if (st.kind === 'off') {
    const office = unitRole === 'head' || unitRole === 'office';
    return (
      <section>
        <h1>{translate('tt.p.setup')}</h1>
        <p>{translate(office ? 'tt.o.offOffice' : 'tt.o.offOther', { short: unitShort })}</p>
      </section>
    );
  }
  if (st.kind === 'none')
    return (
      <section>
        <h1>{placeTitle(place)}</h1>
        <p>{translate('tt.o.noPart', { short: unitShort })}</p>
      </section>
    );
  const { me, roles } = mine;
  if (!me) return null;
  // A teacher's own page needs no Office place of its own: every member with a timetable role reaches it.
  if (place === 'mine') return <MyTimetable key={unit} me={me} unit={unit} board={() => <BoardRoot me={me} place="board" go={go} />} />;
  if (!placesOf(me, roles).includes(navIdOf(place)) || !drawnPlace(place)) return embed ? null : <NotYourPlace place={place} />;
  return <BoardRoot key={`${unit}|${place}`} me={me} place={place} go={go} meeting={meeting} />;
}
