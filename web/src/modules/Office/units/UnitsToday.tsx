// A working person's own Office: Today (what needs them, projects' alerts, their teaching), Deadlines (every dated
// thing in a window with its source), Projects and Institute (the institution's systems and their own links).
import { lazy, Suspense, useEffect, useMemo, useState } from 'react';
import { currentLocale, translate, translateCount } from '../../../i18n/lang';
import { push } from '../../../frame/undo';
import { openUrl } from '../../../frame/core/window';
import { Button, Buttons, Dialog, EmptyLine, Loading, Said, Tabs, personKey, useStudio } from '../../../frame/kit3';
import { comingFor, useDeskRecord } from '../../../frame/desk';
import { translateCalendarName } from '../../../frame/wire/translate';
import { ensureUnitsMe, get, query, refusalText, unitPath, withLanguageQuery, type JoinRequest } from './api';
import { institutionOf, needsAddress, officeUnits, toRecheck, unitName, type UnitsMe } from './units';
import {
  addLink,
  arrangeRadar,
  dayDistance,
  meetingsNeedTarget,
  groupCounts,
  instituteSystems,
  linksKey,
  MAX_LINKS,
  needsYou,
  opensOutside,
  radarWindow,
  RADAR_GROUPS,
  readLinks,
  teachingDays,
  type CampusLink,
  type NeedItem,
  type PersonalLink,
  type Radar,
  type RadarItem,
  type RadarWindow,
  type Term,
} from './today';
import { CloseButton } from './dayParts';
import { useOfficeAccess } from './officeAccess';
import { pageView } from './officeNav';
import { go as goTo } from '../../../frame/nav';

// The timetable's today page of a unit, embedded on Today; it comes with the Office page's own code.
const TimetableToday = lazy(() => import('..').then((m) => ({ default: m.TimetablePage })));
import './officeDay.css';

import { localDay, type ProjectRow } from './UnitsProjects';

const openUnitPlace = (place: string, unit: string) => window.dispatchEvent(new CustomEvent('kelm-open-office-units', { detail: { place, unit } }));

// --- Today ---

export function UnitsToday() {
  const signedIn = useStudio((s) => s.signedIn);
  const desk = useDeskRecord(signedIn);
  const [me, setMe] = useState<UnitsMe | null | undefined>(undefined);
  const [needs, setNeeds] = useState<NeedItem[]>([]);
  const [meetingList, setMeetingList] = useState<unknown[]>([]);
  const [projects, setProjects] = useState<ProjectRow[]>([]);
  const [filter, setFilter] = useState<'all' | 'teaching' | 'admin' | 'projects' | 'timetable'>('all');
  const access = useOfficeAccess(me ?? null, me !== undefined);
  const today = localDay();

  useEffect(() => {
    let live = true;
    void ensureUnitsMe().then(async (m) => {
      if (!live) return;
      setMe(m);
      const units = officeUnits(m);
      // Secondary loads fail quietly to empty.
      const [requests, drafts, rooms, packs, list] = await Promise.all([
        Promise.all(units.map((u) => get<{ requests: JoinRequest[] }>(unitPath(u.slug, '/requests')).then((a) => ({ unit: u.slug, short: unitName(u), n: (a.requests ?? []).filter((r) => r.state === 'open' && r.mayAnswer && !r.mine).length }), () => ({ unit: u.slug, short: unitName(u), n: 0 })))),
        Promise.all(units.map((u) => get<{ drafts?: unknown[] }>(`/v1/agency/${encodeURIComponent(u.slug)}/mine`).then((a) => (Array.isArray(a?.drafts) ? a.drafts.length : 0), () => 0))),
        get<{ toAnswer?: unknown[] }>('/v1/rooms/mine').then((a) => (Array.isArray(a?.toAnswer) ? a.toAnswer.length : 0), () => 0),
        get<{ packs?: { state: string; forMe?: boolean }[] }>('/v1/units/handovers/mine').then((a) => (a.packs ?? []).filter((p) => p.forMe && p.state === 'open').length, () => 0),
        get<{ projects?: ProjectRow[] }>('/v1/office/projects').then((a) => a.projects ?? [], () => []),
      ]);
      if (!live) return;
      const extra = (m ?? {}) as { invitations?: unknown[]; moves?: unknown[]; requests?: { unit?: { slug?: string }; state: string; reason?: string }[]; meetings?: unknown[] };
      setNeeds(
        needsYou({
          requests,
          rechecks: toRecheck(m).length,
          addresses: needsAddress(m).length,
          invitations: extra.invitations?.length ?? 0,
          myRequests: (extra.requests ?? []).map((r) => ({ unit: r.unit?.slug ?? '', state: r.state, reason: r.reason })),
          meetings: extra.meetings?.length ?? 0,
          drafts: drafts.reduce((a, b) => a + b, 0),
          rooms,
          moves: extra.moves?.length ?? 0,
          packs,
        }),
      );
      setProjects(list);
      setMeetingList(extra.meetings ?? []);
    });
    return () => {
      live = false;
    };
  }, []);

  const teaching = useMemo(() => teachingDays(comingFor(desk, true), today), [desk, today]);
  if (me === undefined) return <Loading />;
  const alerts = projects.flatMap((p) => (p.alerts ?? []).map((a) => ({ ...a, project: p.title }))).sort((a, b) => a.days - b.days);
  const show = (what: string) => filter === 'all' || filter === what;
  const firstUnit = officeUnits(me)[0]?.slug ?? '';
  // Units whose timetable today page the person may open.
  const timetables = officeUnits(me).filter((u) => access?.find((a) => a.slug === u.slug)?.pages.includes('tt-today'));

  return (
    <section className="od-today" data-screen="today">
      <h1>{translate('ofc.t.title')}</h1>
      <Tabs
        label={translate('ofc.t.title')}
        value={filter}
        onChange={setFilter}
        tabs={(['all', 'teaching', 'admin', 'projects', ...(timetables.length ? (['timetable'] as const) : [])] as const).map((id) => ({ id, label: translate(`ofc.t.f.${id}`) }))}
      />
      {show('admin') && (
        <div className="od-block" data-block="needs">
          <h2>{translate('ofc.t.needs')}</h2>
          {needs.length === 0 ? (
            <EmptyLine>{translate('ofc.t.nothing')}</EmptyLine>
          ) : (
            <ul className="ou-list">
              {needs.map((n, i) => (
                <li key={i} data-need={n.kind}>
                  <button
                    type="button"
                    className="ou-row"
                    onClick={() => {
                      if (n.kind === 'wantJoin' && n.unit) openUnitPlace('joining', n.unit);
                      else if (n.kind === 'rooms') openUnitPlace('rooms', firstUnit);
                      else if (n.kind === 'drafts') openUnitPlace('agency', firstUnit);
                      else if (n.kind === 'packs') openUnitPlace('handovers', firstUnit);
                      else if (n.kind === 'meetings') {
                        const to = meetingsNeedTarget(meetingList, firstUnit);
                        window.dispatchEvent(new CustomEvent('kelm-open-office', { detail: { place: 'tt-meetings', ...to } }));
                      }
                    }}
                  >
                    {translateCount(`ofc.t.${n.kind}`, n.n, { n: n.n, unit: n.short ?? n.unit ?? '', reason: n.reason ?? '' })}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
      {show('projects') && (filter === 'projects' || alerts.length > 0) && (
        <div className="od-block" data-block="alerts">
          <h2>{translate('ofc.t.projects')}</h2>
          {alerts.length === 0 && <EmptyLine>{translate('ofc.t.noAlerts')}</EmptyLine>}
          <ul className="ou-list">
            {alerts.map((a, i) => (
              <li key={i}>
                {a.project} · {a.title ?? translate(`ofc.pj.alert.${a.kind}`)} · {a.days < 0 ? translateCount('ofc.pj.lateBy', -a.days, { n: -a.days }) : translateCount(dayDistance(today, a.date).key, a.days, { n: a.days })}
              </li>
            ))}
          </ul>
        </div>
      )}
      {show('teaching') && (
        <div className="od-block" data-block="teaching">
          <h2>{translate('ofc.t.day')}</h2>
          {teaching.today.length === 0 && <EmptyLine>{translate('ofc.t.noTeaching')}</EmptyLine>}
          <ul className="ou-list">
            {teaching.today.map((t, i) => (
              <li key={i}>
                {t.time || '—'} · {t.title}
              </li>
            ))}
          </ul>
          <h3>{translate('ofc.t.next')}</h3>
          <ul className="ou-list">
            {teaching.next.map((t, i) => (
              <li key={i}>
                {t.date} {t.time} · {t.title}
              </li>
            ))}
          </ul>
        </div>
      )}
      {show('timetable') &&
        timetables.map((u) => {
          const role = access?.find((a) => a.slug === u.slug)?.role;
          return (
            <div key={u.slug} className="od-block" data-block="timetable" data-unit={u.slug}>
              <Suspense fallback={<Loading />}>
                <TimetableToday place="tt-today" unit={u.slug} unitShort={unitName(u)} unitRole={role} embed="today" go={(id) => goTo(pageView(id, u, role ?? null) as never)} />
              </Suspense>
            </div>
          );
        })}
    </section>
  );
}

// --- Deadlines ---

export function Deadlines({ unit }: { unit: string }) {
  const today = localDay();
  const [kind, setKind] = useState<RadarWindow>('weeks');
  const [terms, setTerms] = useState<Term[] | null>(null);
  const [radar, setRadar] = useState<Radar | null>(null);
  const [group, setGroup] = useState('all');
  const [open, setOpen] = useState<RadarItem | null>(null);
  const [error, setError] = useState('');

  useEffect(() => {
    if (kind !== 'semester' || terms !== null) return;
    get<{ terms?: { start?: string; end?: string }[] }>(`/v1/office/${encodeURIComponent(unit)}/calendar`).then(
      (a) => setTerms((a.terms ?? []).map((t) => ({ from: t.start ?? '', to: t.end ?? '' }))),
      () => setTerms([]),
    );
  }, [kind, terms, unit]);
  const window_ = kind === 'weeks' || terms !== null ? radarWindow(kind, today, terms ?? []) : null;
  useEffect(() => {
    if (!window_) return;
    setRadar(null);
    get<Radar>(withLanguageQuery(`/v1/office/radar${query({ from: window_.from, to: window_.to, today })}`)).then(
      (r) => {
        setRadar({ from: r.from ?? window_.from, to: r.to ?? window_.to, items: r.items ?? [], sources: r.sources ?? {}, unknown: r.unknown ?? [], projects: r.projects });
        setError('');
      },
      (e) => setError(refusalText(e)),
    );
    // The window's ends are what a new load depends on.
  }, [window_?.from, window_?.to]); // eslint-disable-line react-hooks/exhaustive-deps

  const counts = useMemo(() => groupCounts(radar?.items ?? []), [radar]);
  const laid = useMemo(() => (radar ? arrangeRadar(radar.items, radar.from, group) : null), [radar, group]);

  const row = (i: RadarItem) => {
    const source = i.source ? radar?.sources[i.source] : undefined;
    return (
      <li key={i.id} data-item={i.id}>
        <button type="button" className="ou-row" onClick={() => setOpen(i)}>
          <span>
            <strong>{translateCalendarName(i.title)}</strong>
            <br />
            {[translate(`ofc.d.kind.${i.kind}`), i.time, i.end && i.end !== i.date ? translate('ofc.d.until', { day: i.end }) : '', i.courseTitle ?? i.projectTitle ?? i.placeName, i.who]
              .filter(Boolean)
              .join(' · ')}
            {source && (
              <>
                <br />
                {translate('ofc.d.source', { label: translateCalendarName(source.label), day: source.checked ?? '—' })}
              </>
            )}
          </span>
          <span>
            {source?.sample && <span className="ou-chip">{translate('ofc.r.sample')}</span>}
            {(source?.age === 'stale' || source?.age === 'old') && <span className="ou-chip">{translate(source.age === 'stale' ? 'ofc.r.stale' : 'ofc.r.old')}</span>}
          </span>
        </button>
      </li>
    );
  };

  return (
    <section className="od-deadlines" data-screen="deadlines">
      <h1>{translate('ofc.d.title')}</h1>
      <Tabs
        label={translate('ofc.d.window')}
        value={kind}
        onChange={setKind}
        tabs={[
          { id: 'weeks', label: translate('ofc.d.weeks') },
          { id: 'semester', label: translate('ofc.d.semester') },
        ]}
      />
      <Tabs label={translate('ofc.d.groups')} value={group} onChange={setGroup} tabs={['all', ...RADAR_GROUPS].map((g) => ({ id: g, label: translate('ofc.d.group', { group: translate(`ofc.d.g.${g}`), n: counts[g] ?? 0 }) }))} />
      {error && <Said ok={false}>{error}</Said>}
      {!radar && !error && <Loading />}
      {radar?.projects === 'unavailable' && <Said ok={false}>{translate('ofc.d.noProjects')}</Said>}
      {laid && (
        <>
          {laid.ongoing.length > 0 && (
            <div className="od-day" data-day="ongoing">
              <h2>{translate('ofc.d.ongoing')}</h2>
              <ul className="ou-list">{laid.ongoing.map(row)}</ul>
            </div>
          )}
          {laid.days.length === 0 && laid.ongoing.length === 0 && <EmptyLine>{translate('ofc.d.none')}</EmptyLine>}
          {laid.days.map((d) => {
            const dist = dayDistance(today, d.day);
            return (
              <div key={d.day} className="od-day" data-day={d.day}>
                <h2>
                  {new Date(`${d.day}T00:00:00Z`).toLocaleDateString(currentLocale(), { weekday: 'long', day: 'numeric', month: 'long', timeZone: 'UTC' })} · {translateCount(dist.key, dist.n, { n: dist.n })}
                </h2>
                <ul className="ou-list">{d.items.map(row)}</ul>
              </div>
            );
          })}
          {radar && radar.unknown.length > 0 && (
            <div className="od-day" data-day="unknown">
              <h2>{translate('ofc.d.unknown')}</h2>
              <ul className="ou-list">
                {radar.unknown.map((u, i) => (
                  <li key={i}>
                    {translate(`ofc.d.unk.${u.what}`)} · {u.title ?? u.projectTitle ?? u.institution ?? ''} · {translate('ofc.d.notKnown')}
                  </li>
                ))}
              </ul>
            </div>
          )}
        </>
      )}
      {open && (
        <Dialog title={translateCalendarName(open.title)} className="od-item">
          <p>
            {open.date}
            {open.time ? ` ${open.time}` : ''}
            {open.end && open.end !== open.date ? ` – ${open.end}` : ''}
          </p>
          {open.for && <p>{translate('ofc.d.for', { who: open.for })}</p>}
          {open.note && <p>{open.note}</p>}
          <Buttons>
            {open.source && radar?.sources[open.source]?.url && <Button onClick={() => void openUrl(radar.sources[open.source as string]?.url as string)}>{translate('ofc.r.open')}</Button>}
            <CloseButton onClose={() => setOpen(null)} />
          </Buttons>
        </Dialog>
      )}
    </section>
  );
}

// --- Institute ---

export function Institute() {
  const key = useStudio(() => personKey());
  const [me, setMe] = useState<UnitsMe | null>(null);
  const [links, setLinks] = useState<PersonalLink[]>([]);
  const [form, setForm] = useState({ name: '', url: '' });
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const storeKey = key ? linksKey(key.slice(0, key.indexOf(':')), key.slice(key.indexOf(':') + 1)) : null;

  useEffect(() => void ensureUnitsMe().then(setMe), []);
  useEffect(() => {
    try {
      setLinks(storeKey ? readLinks(localStorage.getItem(storeKey)) : []);
    } catch {
      setLinks([]);
    }
  }, [storeKey]);
  const keep = (next: PersonalLink[]) => {
    setLinks(next);
    try {
      if (storeKey) localStorage.setItem(storeKey, JSON.stringify(next));
    } catch {
      // kept for this page only
    }
  };
  const institution = institutionOf(me);
  const systems = instituteSystems(institution?.slug, (me?.memberships ?? []).filter((m) => m.state === 'active').map((m) => m.unit.slug));
  const openSystem = (l: CampusLink) => {
    if (opensOutside(l, institution?.slug)) return void openUrl(l.url);
    goTo({ kind: 'sealed', id: l.id, url: l.url, name: l.name });
  };

  return (
    <section className="od-institute" data-screen="institute">
      <h1>{translate('ofc.in.title', { name: institution?.name ?? '' })}</h1>
      {systems.length === 0 && <EmptyLine>{translate('ofc.in.none')}</EmptyLine>}
      <ul className="ou-list">
        {systems.map((l) => (
          <li key={l.id} data-system={l.id}>
            <button type="button" className="ou-row" onClick={() => void openSystem(l)}>
              <span>
                <strong>{l.name}</strong> · {new URL(l.url).host}
              </span>
              {l.campus && <span className="ou-chip">{translate(l.campus === true ? 'ofc.in.campus' : 'ofc.in.maybeCampus')}</span>}
            </button>
          </li>
        ))}
      </ul>
      <h2>{translate('ofc.in.mine')}</h2>
      <ul className="ou-list">
        {links.map((l) => (
          <li key={l.id} data-link={l.id} className="ou-row">
            <button type="button" className="od-linkbtn" onClick={() => void openUrl(l.url)}>
              {l.name}
            </button>
            <Button
              onClick={() => {
                const before = links;
                keep(links.filter((x) => x.id !== l.id));
                push(translate('ofc.in.removed', { name: l.name }), async () => keep(before));
              }}
            >
              {translate('ofc.r.remove')}
            </Button>
          </li>
        ))}
      </ul>
      <label className="ou-field">
        {translate('ofc.in.name')}
        <input name="link-name" value={form.name} maxLength={60} onChange={(e) => setForm({ ...form, name: e.target.value })} />
      </label>
      <label className="ou-field">
        {translate('ofc.in.address')}
        <input name="link-url" value={form.url} onChange={(e) => setForm({ ...form, url: e.target.value })} />
      </label>
      <Button
        disabled={links.length >= MAX_LINKS}
        onClick={() => {
          const next = addLink(links, form.name, form.url);
          if ('problem' in next) return setSaid({ ok: false, text: translate(next.problem) });
          keep(next);
          setForm({ name: '', url: '' });
          setSaid(null);
        }}
      >
        {translate('ofc.in.add')}
      </Button>
      {said && <Said ok={said.ok}>{said.text}</Said>}
    </section>
  );
}
