// The calendar page: a month grid or a week of hours, the legend, the month as a list, and the plan editor host.
import { useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { Page } from '../../frame/Page';
import { Icon, Loading, Pills, ErrorLine } from '../../frame/kit3';
import { dayKey } from '../../frame/day';
import { addDays, dayDate, dayLabel, dayOrder, isOwnPlan, itemColour, kindLabel, monthGrid, PLAN_EDIT, timeLabel, weekStart, type ComingItem } from '../../frame/desk/desk';
import { PlanEditorHost } from '../../frame/desk/Plan';
import { useRange } from '../../frame/desk/useDesk';

export const VIEW_KEY = 'kelm-cal-view';
type CalView = 'month' | 'week';

function readView(): CalView {
  try {
    return localStorage.getItem(VIEW_KEY) === 'week' ? 'week' : 'month';
  } catch {
    return 'month';
  }
}

export interface CalendarProps {
  now: Date;
  back: () => void;
  openCourse: (slug: string, thing?: unknown) => void;
  planOn: (day: string) => void;
  openPlanPage: () => void;
}

const locale = () => currentLocale() || 'en-IN';

/** Opens an item: one's own plan goes to its editor, anything with a course to that course. */
export function openItem(item: ComingItem, openCourse: CalendarProps['openCourse']): (() => void) | undefined {
  if (isOwnPlan(item)) return () => window.dispatchEvent(new CustomEvent(PLAN_EDIT, { detail: item }));
  if (item.course) return () => openCourse(item.course, item.thing);
  return undefined;
}

function Chip({ item, openCourse }: { item: ComingItem; openCourse: CalendarProps['openCourse'] }) {
  const open = openItem(item, openCourse);
  const tip = [item.title, kindLabel(item), item.courseTitle, item.time ? timeLabel(item.time) : ''].filter(Boolean).join(' · ');
  const body = (
    <>
      {item.time && <span className="hd-chip-time">{timeLabel(item.time)}</span>} {item.title}
    </>
  );
  const style = { borderColor: itemColour(item) };
  const cls = `hd-chip${item.own ? ' is-own' : ''}`;
  return open ? (
    <button type="button" className={cls} style={style} title={tip} onClick={open} data-item={item.id}>
      {body}
    </button>
  ) : (
    <span className={cls} style={style} title={tip} data-item={item.id}>
      {body}
    </span>
  );
}

export function EventRow({ item, showDay, now, openCourse }: { item: ComingItem; showDay: boolean; now: Date; openCourse: CalendarProps['openCourse'] }) {
  const open = openItem(item, openCourse);
  const when = showDay ? dayLabel(item.date, item.time, now) : item.time ? timeLabel(item.time) : translate('hd.allDay');
  const content = (
    <>
      <span className="hd-dot" style={{ background: itemColour(item) }} />
      <b>{item.title}</b>
      <small>
        {when} · {kindLabel(item)} · {item.own ? translate('hd.onlyYou') : item.courseTitle}
      </small>
    </>
  );
  return (
    <li className="hd-row" data-item={item.id}>
      {open ? (
        <button type="button" onClick={open}>
          {content}
        </button>
      ) : (
        content
      )}
    </li>
  );
}

export function CalendarPage(props: CalendarProps) {
  const { now } = props;
  const today = dayKey(now);
  const [view, setViewState] = useState<CalView>(readView);
  const [month, setMonth] = useState({ y: now.getFullYear(), m: now.getMonth() });
  const [week, setWeek] = useState(() => weekStart(now));
  const setView = (v: CalView) => {
    setViewState(v);
    try {
      localStorage.setItem(VIEW_KEY, v);
    } catch {
      // the choice then lasts only while the page is shown
    }
  };
  const grid = monthGrid(month.y, month.m);
  const range = view === 'month' ? grid : { start: week, days: 7 };
  const { loading, items } = useRange(range.start, range.days);
  const move = (step: number) =>
    view === 'month' ? setMonth(({ y, m }) => ({ y: m + step < 0 ? y - 1 : m + step > 11 ? y + 1 : y, m: (m + step + 12) % 12 })) : setWeek((w) => addDays(w, 7 * step));
  const goToday = () => {
    setMonth({ y: now.getFullYear(), m: now.getMonth() });
    setWeek(weekStart(now, true));
  };
  const heading =
    view === 'month'
      ? new Date(month.y, month.m, 1).toLocaleDateString(locale(), { month: 'long', year: 'numeric' })
      : `${dayDate(week).toLocaleDateString(locale(), { day: 'numeric', month: 'short' })} – ${dayDate(addDays(week, 6)).toLocaleDateString(locale(), { day: 'numeric', month: 'short', year: 'numeric' })}`;
  const byDay = new Map<string, ComingItem[]>();
  for (const it of dayOrder(items ?? [])) byDay.set(it.date, [...(byDay.get(it.date) ?? []), it]);
  const legend: ComingItem[] = [];
  for (const it of items ?? []) if (!it.own && !legend.some((l) => l.course === it.course)) legend.push(it);
  const days = Array.from({ length: range.days }, (_, i) => addDays(range.start, i));
  const weekdays = days.slice(0, 7).map((d) => dayDate(d).toLocaleDateString(locale(), { weekday: 'short' }));
  const monthItems = dayOrder((items ?? []).filter((it) => dayDate(it.date).getMonth() === month.m && dayDate(it.date).getFullYear() === month.y));

  return (
    <Page title={translate('h3.calendar')} back={{ label: translate('side.home'), onClick: props.back }}>
      <div className="hd-cal" data-view={view}>
        <div className="hd-bar">
          <h2 className="hd-heading">{heading}</h2>
          <button type="button" className="pane-btn" aria-label={translate('hd.earlier')} title={translate('hd.earlier')} onClick={() => move(-1)}>
            <Icon name="prev" />
          </button>
          <button type="button" className="pane-btn" onClick={goToday}>
            {translate('desk.today')}
          </button>
          <button type="button" className="pane-btn" aria-label={translate('hd.later')} title={translate('hd.later')} onClick={() => move(1)}>
            <Icon name="chevron" />
          </button>
          <Pills label={translate('hd.view')} value={view} onChange={setView} options={[{ id: 'month', label: translate('hd.monthView') }, { id: 'week', label: translate('hd.weekView') }]} />
          <button type="button" className="primary" onClick={props.openPlanPage}>
            + {translate('hd.planSomething')}
          </button>
        </div>
        <ul className="hd-legend">
          {legend.map((l) => (
            <li key={l.course}>
              <span className="hd-dot" style={{ background: itemColour(l) }} /> {l.courseTitle || l.course}
            </li>
          ))}
          <li>
            <span className="hd-dot is-own" style={{ background: 'var(--line-strong)' }} /> {translate('hd.yourPlanOnly')}
          </li>
        </ul>
        {loading && <Loading />}
        {!loading && items === null && (
          <ErrorLine className="hd-error">
            {translate('desk.calError')}
          </ErrorLine>
        )}
        {view === 'month' ? (
          <>
            <div className="hd-month" role="grid">
              {weekdays.map((w) => (
                <div key={w} className="hd-wd" role="columnheader">
                  {w}
                </div>
              ))}
              {days.map((d) => {
                const date = dayDate(d);
                const long = date.toLocaleDateString(locale(), { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
                return (
                  <div key={d} role="gridcell" data-day={d} className={`hd-cell${date.getMonth() !== month.m ? ' is-out' : ''}${d === today ? ' is-today' : ''}`}>
                    <span className="hd-num">{date.getDate()}</span>
                    <button type="button" className="hd-plus" aria-label={translate('h3.planOn', { day: long })} title={translate('hd.planSomething')} onClick={() => props.planOn(d)}>
                      +
                    </button>
                    {(byDay.get(d) ?? []).map((it) => (
                      <Chip key={it.id} item={it} openCourse={props.openCourse} />
                    ))}
                  </div>
                );
              })}
            </div>
            <section className="hd-aslist">
              <h2 className="set-label">{translate('h3.asList', { month: new Date(month.y, month.m, 1).toLocaleDateString(locale(), { month: 'long' }) })}</h2>
              {monthItems.length === 0 ? (
                <p className="v3-empty">{translate('h3.nothingMonth')}</p>
              ) : (
                <ul>
                  {monthItems.map((it) => (
                    <EventRow key={it.id} item={it} showDay now={now} openCourse={props.openCourse} />
                  ))}
                </ul>
              )}
            </section>
          </>
        ) : (
          <WeekView days={days} today={today} now={now} byDay={byDay} openCourse={props.openCourse} />
        )}
        <p className="set-note">{translate('desk.calNote')}</p>
        <PlanEditorHost />
      </div>
    </Page>
  );
}

const HOUR_PX = 48;

function WeekView({ days, today, now, byDay, openCourse }: { days: string[]; today: string; now: Date; byDay: Map<string, ComingItem[]>; openCourse: CalendarProps['openCourse'] }) {
  const nowHours = (now.getHours() * 60 + now.getMinutes()) / 60 - 8;
  return (
    <div className="hd-week">
      <div className="hd-wk-head">
        <span />
        {days.map((d) => (
          <span key={d} className={d === today ? 'is-today' : ''}>
            {dayDate(d).toLocaleDateString(locale(), { weekday: 'short' })} {dayDate(d).getDate()}
          </span>
        ))}
      </div>
      <div className="hd-wk-allday">
        <span>{translate('hd.allDay')}</span>
        {days.map((d) => (
          <div key={d} data-day={d}>
            {(byDay.get(d) ?? []).filter((it) => !it.time).map((it) => (
              <Chip key={it.id} item={it} openCourse={openCourse} />
            ))}
          </div>
        ))}
      </div>
      <div className="hd-wk-body" style={{ height: 12 * HOUR_PX }}>
        <div className="hd-hours">
          {Array.from({ length: 12 }, (_, i) => (
            <span key={i} style={{ top: i * HOUR_PX }}>
              {timeLabel(`${String(8 + i).padStart(2, '0')}:00`)}
            </span>
          ))}
        </div>
        {days.map((d) => (
          <div key={d} className="hd-wk-col" data-day={d}>
            {(byDay.get(d) ?? [])
              .filter((it) => it.time)
              .map((it) => {
                const [h, m] = it.time.split(':').map(Number);
                const top = Math.max(0, (h! * 60 + m!) / 60 - 8) * HOUR_PX;
                return (
                  <div key={it.id} className="hd-wk-item" style={{ top }}>
                    <Chip item={it} openCourse={openCourse} />
                  </div>
                );
              })}
            {d === today && nowHours >= 0 && nowHours <= 12 && <div className="hd-now" style={{ top: nowHours * HOUR_PX }} />}
          </div>
        ))}
      </div>
    </div>
  );
}
