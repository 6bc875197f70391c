// The teacher's start controls of a course: a class activity (what, when, who, about what) and the charrette, each
// with its running panel; the charrette chip of a course room and the running charrettes across courses.
import './activities.css';
import { lazy, Suspense, useEffect, useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { confirmDialog, Empty, useStudio, ErrorLine } from '../../frame/kit3';
import { pulse, PULSE_EVENT } from '../../frame/pulse';
import { activities, activityCalls, ACT_ERRORS, readCharrette, type StartBody } from './api';
import { useActivity, usePlay, useSecondClock } from './hooks';
import { TeacherButtons, useRun } from './teacher';
import { charretteLate, charretteLeft, clockText, isOpen, secondsLeft, type ActivityKind, type Charrette } from './rules';
import { errorText } from '../../frame/apiCore';

const KINDS: ActivityKind[] = ['sketch', 'corpse', 'words', 'jugaad', 'kolam', 'walk'];
const LIVE_MINUTES = [5, 10, 15, 20, 30];
const CHARRETTE_MINUTES = [15, 30, 45, 60, 90, 120, 180];
const SKETCH_MINUTES = 6;

const isoDay = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const dayLabel = (d: Date) => d.toLocaleDateString(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short' });

/** The days an anytime activity may stay open until: today to 59 days ahead. */
export function lastDays(today: Date): { value: string; label: string }[] {
  return Array.from({ length: 60 }, (_, i) => {
    const d = new Date(today.getFullYear(), today.getMonth(), today.getDate() + i);
    return { value: isoDay(d), label: dayLabel(d) };
  });
}

/** The start body of the form as it stands. */
export function startBody(f: { kind: ActivityKind; mode: 'live' | 'anytime'; minutes: number; until: string; group: 'class' | 'teams' | 'mixed'; object: string }): StartBody {
  const live = f.mode === 'live';
  return { kind: f.kind, mode: f.mode, minutes: live ? (f.kind === 'sketch' ? SKETCH_MINUTES : f.minutes) : null, until: live ? null : f.until, group: f.group, object: f.object.trim() };
}

const openView = (slug: string) => window.dispatchEvent(new CustomEvent('kelm-activity-open', { detail: slug }));

export function ActivityStart({ slug }: { slug: string }) {
  const { cached, reread } = useActivity(slug);
  const a = cached?.answer.activity ?? null;
  const skew = cached?.skew ?? 0;
  const running = !!a && isOpen(a, Date.now(), skew);
  const now = useSecondClock(running && a?.mode === 'live');
  const days = lastDays(new Date());
  const [kind, setKind] = useState<ActivityKind>('sketch');
  const [mode, setMode] = useState<'live' | 'anytime'>('live');
  const [minutes, setMinutes] = useState(10);
  const [until, setUntil] = useState(days[7]!.value);
  const [group, setGroup] = useState<'class' | 'teams' | 'mixed'>('class');
  const [object, setObject] = useState('');
  const [error, setError] = useState('');
  const { busy, run } = useRun(setError, reread);

  if (running && a) {
    return (
      <div className="act-start is-running" data-act="running">
        <b>
          {translate(`act.k.${a.kind}`)} · {a.object}
        </b>
        <p data-act="clock">{a.mode === 'live' ? translate('act.left', { left: clockText(secondsLeft(a.end, now, skew)) }) : translate('act.openUntil', { day: dayLabel(new Date(a.end * 1000)) })}</p>
        {a.groups && a.groups.length > 0 && <p className="v3-sub">{a.groups.map((g) => g.name).join(', ')}</p>}
        <div className="v3-btns">
          <button type="button" className="primary" data-act="open" onClick={() => openView(slug)}>
            {translate('act.openIt')}
          </button>
          <TeacherButtons slug={slug} activity={a} onError={setError} reread={reread} />
        </div>
        {error && <ErrorLine>{error}</ErrorLine>}
      </div>
    );
  }

  const ready = object.trim().length > 0;
  return (
    <form
      className="act-start"
      data-act="start-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (ready && !busy) void run(() => activityCalls.start(slug, startBody({ kind, mode, minutes, until, group, object })));
      }}
    >
      <fieldset>
        <legend>{translate('act.what')}</legend>
        {KINDS.map((k) => (
          <label key={k} className="act-kind">
            <input type="radio" name={`act-kind-${slug}`} value={k} checked={kind === k} onChange={() => setKind(k)} /> <b>{translate(`act.k.${k}`)}</b>{' '}
            <small>{translate(`act.k.${k}Sub`)}</small>
          </label>
        ))}
      </fieldset>
      <fieldset>
        <legend>{translate('act.when')}</legend>
        <label>
          <input type="radio" name={`act-mode-${slug}`} checked={mode === 'live'} onChange={() => setMode('live')} /> {translate('act.live')}
        </label>{' '}
        <label>
          <input type="radio" name={`act-mode-${slug}`} checked={mode === 'anytime'} onChange={() => setMode('anytime')} /> {translate('act.anytime')}
        </label>{' '}
        {mode === 'live' ? (
          kind === 'sketch' ? (
            <span>{translate('act.sketchTime')}</span>
          ) : (
            <select aria-label={translate('act.minutesLabel')} value={minutes} onChange={(e) => setMinutes(Number(e.target.value))}>
              {LIVE_MINUTES.map((m) => (
                <option key={m} value={m}>
                  {translate('act.minutes', { n: m })}
                </option>
              ))}
            </select>
          )
        ) : (
          <select aria-label={translate('act.anytime')} value={until} onChange={(e) => setUntil(e.target.value)}>
            {days.map((d) => (
              <option key={d.value} value={d.value}>
                {d.label}
              </option>
            ))}
          </select>
        )}
      </fieldset>
      <fieldset>
        <legend>{translate('act.whoLabel')}</legend>
        {(['class', 'teams', 'mixed'] as const).map((g) => (
          <label key={g}>
            <input type="radio" name={`act-who-${slug}`} checked={group === g} onChange={() => setGroup(g)} /> {translate(`act.who.${g}`)}{' '}
          </label>
        ))}
      </fieldset>
      <label className="act-object">
        {translate('act.object')} <input value={object} maxLength={200} required data-act="object" onChange={(e) => setObject(e.target.value)} />
      </label>
      <button type="submit" className="primary" data-act="start" disabled={!ready || busy}>
        {translate('act.start')}
      </button>
      {error && <ErrorLine>{error}</ErrorLine>}
    </form>
  );
}

/**
 * Watches the courses with the page's pulse poller while mounted and, on each "kelm-pulse" that names some of them,
 * calls `changed` with those: they are then refreshed from the poller's cached live state, not read again.
 */
export function watchPulse(slugs: readonly string[], changed: (slugs: string[]) => void): () => void {
  const unwatch = slugs.map((s) => pulse.watch(s, 'live'));
  const on = (e: Event) => {
    const named = (e as CustomEvent<unknown>).detail;
    const mine = Array.isArray(named) ? slugs.filter((s) => named.includes(s)) : [];
    if (mine.length) changed(mine);
  };
  window.addEventListener(PULSE_EVENT, on);
  return () => {
    window.removeEventListener(PULSE_EVENT, on);
    for (const u of unwatch) u();
  };
}

/** A course's charrette as the poller's cache holds it; undefined when the cache holds nothing for it. */
const cachedCharrette = (slug: string): Charrette | null | undefined => {
  const p = pulse.livePulse(slug);
  return p ? readCharrette(p.value.charrette) : undefined;
};

/**
 * A course's charrette from its live state; read at once, again on "kelm-charrette" for that course, and from the
 * poller's cache on "kelm-pulse".
 */
export function useCharrette(slug: string): { charrette: Charrette | null; reread: () => void } {
  const [charrette, setCharrette] = useState<Charrette | null>(null);
  const [n, setN] = useState(0);
  useEffect(
    () =>
      watchPulse([slug], () => {
        const c = cachedCharrette(slug);
        if (c !== undefined) setCharrette(c);
      }),
    [slug],
  );
  useEffect(() => {
    let live = true;
    pulse.readLive(slug, n > 0).then((v) => live && setCharrette(readCharrette(v?.charrette)), () => { /* no charrette is shown until the next pulse reads the live state again */ });
    const on = (e: Event) => (e as CustomEvent).detail === slug && setN((k) => k + 1);
    window.addEventListener('kelm-charrette', on);
    return () => {
      live = false;
      window.removeEventListener('kelm-charrette', on);
    };
  }, [slug, n]);
  return { charrette, reread: () => setN((k) => k + 1) };
}

const skewOf = (slug: string) => activities.get(slug)?.skew ?? 0;

export function CharrettePanel({ slug, courseTitle, openWall }: { slug: string; courseTitle: string; openWall?: () => void }) {
  const { charrette, reread } = useCharrette(slug);
  const now = useSecondClock(!!charrette);
  const [brief, setBrief] = useState('');
  const [minutes, setMinutes] = useState(45);
  const [error, setError] = useState('');
  const left = charrette ? charretteLeft(charrette, now, skewOf(slug)) : 0;
  const tell = () => {
    window.dispatchEvent(new CustomEvent('kelm-charrette', { detail: slug }));
    reread();
  };
  if (charrette && left > 0) {
    return (
      <div className="act-charrette is-running" data-act="charrette">
        <b>{translate('char.running', { course: courseTitle })}</b>
        <p>{charrette.brief}</p>
        <p>{translate('act.left', { left: clockText(left) })}</p>
        <p className="v3-sub">{translate('char.wallNote')}</p>
        {charrette.myEnd && charrette.myEnd > charrette.end && <p className="v3-sub">{translate('char.extra')}</p>}
        <div className="v3-btns">
          {openWall && (
            <button type="button" className="pane-btn" onClick={openWall}>
              {translate('char.openWall')}
            </button>
          )}
          <button
            type="button"
            className="pane-btn"
            onClick={() =>
              void confirmDialog(translate('char.endAsk')).then((yes) => void (yes && activityCalls.endCharrette(slug).then(tell, (e: unknown) => setError(errorText(e, ACT_ERRORS)))))
            }
          >
            {translate('act.endNow')}
          </button>
        </div>
        {error && <ErrorLine>{error}</ErrorLine>}
      </div>
    );
  }
  return (
    <form
      className="act-charrette"
      data-act="charrette-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!brief.trim()) return setError(translate('char.briefNeeded'));
        setError('');
        activityCalls.startCharrette(slug, brief.trim(), minutes).then(tell, (err: unknown) => setError(errorText(err, ACT_ERRORS)));
      }}
    >
      <label>
        {translate('char.brief')} <textarea value={brief} maxLength={500} onChange={(e) => setBrief(e.target.value)} />
      </label>
      <label>
        {translate('char.time')}{' '}
        <select value={minutes} onChange={(e) => setMinutes(Number(e.target.value))}>
          {CHARRETTE_MINUTES.map((m) => (
            <option key={m} value={m}>
              {translate('act.minutes', { n: m })}
            </option>
          ))}
        </select>
      </label>
      <button type="submit" className="pane-btn">
        {translate('char.start')}
      </button>
      {charrette && openWall && (
        <button type="button" className="pane-btn" onClick={openWall}>
          {translate('char.lastWall')}
        </button>
      )}
      {error && <ErrorLine>{error}</ErrorLine>}
    </form>
  );
}

/** The course room's chip: "⏱ Charrette: {brief} · {left} left", late in the last five minutes. */
export function CharretteChip({ slug }: { slug: string }) {
  const { charrette } = useCharrette(slug);
  const now = useSecondClock(!!charrette);
  if (!charrette) return null;
  const left = charretteLeft(charrette, now, skewOf(slug));
  if (left <= 0) return null;
  return (
    <span className={`act-chip${charretteLate(left) ? ' is-late' : ''}`} data-act="charrette-chip">
      {translate('char.chip', { brief: charrette.brief, left: clockText(left) })}
    </span>
  );
}

export const CHARRETTES_EVERY_MS = 20_000;

/** The running charrettes across the person's courses, redrawn every 20 s while any runs and at once on a change. */
export function RunningCharrettes({ courses }: { courses: { slug: string; title: string }[] }) {
  const [found, setFound] = useState<Record<string, Charrette | null>>({});
  const [n, setN] = useState(0);
  const key = courses.map((c) => c.slug).join(',');
  useEffect(() => {
    let live = true;
    const slugs = key ? key.split(',') : [];
    void Promise.all(slugs.map((s) => pulse.readLive(s, n > 0).then((v) => [s, readCharrette(v?.charrette)] as const, () => [s, null] as const))).then(
      (all) => live && setFound(Object.fromEntries(all)),
    );
    const on = () => setN((k) => k + 1);
    window.addEventListener('kelm-charrette', on);
    return () => {
      live = false;
      window.removeEventListener('kelm-charrette', on);
    };
  }, [key, n]);
  useEffect(
    () =>
      watchPulse(key ? key.split(',') : [], (changed) =>
        setFound((was) => {
          const next = { ...was };
          for (const s of changed) {
            const c = cachedCharrette(s);
            if (c !== undefined) next[s] = c;
          }
          return next;
        }),
      ),
    [key],
  );
  const now = Date.now();
  const list = courses.flatMap((x) => {
    const c = found[x.slug];
    return c && charretteLeft(c, now, skewOf(x.slug)) > 0 ? [{ ...x, c }] : [];
  });
  const [, redraw] = useState(0);
  useEffect(() => {
    if (!list.length) return;
    const t = setInterval(() => redraw((k) => k + 1), CHARRETTES_EVERY_MS);
    return () => clearInterval(t);
  }, [list.length]);
  if (!list.length) return null;
  return (
    <ul className="act-charrettes">
      {list.map((x) => (
        <li key={x.slug}>
          {translate('pl.charrette', { brief: x.c.brief })} · {translate('pl.charretteLeft', { course: x.title, left: clockText(charretteLeft(x.c, now, skewOf(x.slug))) })}
        </li>
      ))}
    </ul>
  );
}

const ActivityView = lazy(() => import('./ActivityView').then((m) => ({ default: m.ActivityView })));

/** The activity view over the page, opened by "kelm-activity-open" with a course; closing sends it with false. */
export function ActivityHost() {
  const [slug, setSlug] = useState<string | null>(null);
  const names = useStudio((s) => s.courseNames);
  useEffect(() => {
    const on = (e: Event) => {
      const d = (e as CustomEvent).detail as unknown;
      const s = typeof d === 'string' ? d : d && typeof d === 'object' && typeof (d as { slug?: unknown }).slug === 'string' ? (d as { slug: string }).slug : null;
      if (s) setSlug(s);
    };
    window.addEventListener('kelm-activity-open', on);
    return () => window.removeEventListener('kelm-activity-open', on);
  }, []);
  if (!slug) return null;
  const close = () => {
    setSlug(null);
    window.dispatchEvent(new CustomEvent('kelm-activity-open', { detail: false }));
  };
  return (
    <div className="act-layer">
      <Suspense fallback={null}>
        <ActivityView slug={slug} title={names[slug]} close={close} />
      </Suspense>
    </div>
  );
}

/** The activities of several courses through the cache, redrawn whenever one of them changes. */
function useCourseActivities(courses: { slug: string; title: string }[]) {
  const [, changed] = useState(0);
  const key = courses.map((c) => c.slug).join(',');
  useEffect(() => {
    const on = () => changed((n) => n + 1);
    window.addEventListener('kelm-activity', on);
    const slugs = key ? key.split(',') : [];
    for (const slug of slugs) void activities.read(slug);
    // A pulse for a course reads its activity through the cache, so a start or an end elsewhere shows here.
    const stop = watchPulse(slugs, (named) => named.forEach((slug) => void activities.read(slug)));
    return () => {
      window.removeEventListener('kelm-activity', on);
      stop();
    };
  }, [key]);
  const now = Date.now();
  return courses.flatMap((c) => {
    const got = activities.get(c.slug);
    const a = got?.answer.activity;
    return a && isOpen(a, now, got.skew) ? [{ ...c, activity: a }] : [];
  });
}

const noteOf = (a: { kind: ActivityKind; object?: string }) => translate('act.note', { kind: translate(`act.k.${a.kind}`), object: a.object ?? '' });

/** Live's bands: each course's open live activity, and the running charrettes. */
export function ActivityBands({ courses }: { courses: { slug: string; title: string }[] }) {
  const play = usePlay();
  const open = useCourseActivities(play ? courses : []).filter((x) => x.activity.mode === 'live');
  return (
    <>
      {open.map((x) => (
        <div key={x.slug} className="pl-band" data-activity={x.slug}>
          <span className="pl-eyebrow">{translate('lv.liveNow')}</span>
          <b>{noteOf(x.activity)}</b>
          <small>{x.title}</small>
          <button type="button" className="pane-btn" onClick={() => openView(x.slug)}>
            {translate('lv.open')}
          </button>
        </div>
      ))}
      <RunningCharrettes courses={courses} />
    </>
  );
}

/** A learner's open activities that are not live, each opening its view. */
export function LearnerActivities({ courses }: { courses: { slug: string; title: string }[] }) {
  const play = usePlay();
  const open = useCourseActivities(play ? courses : []).filter((x) => x.activity.mode !== 'live');
  if (!play) return null;
  return (
    <section className="pl-activities">
      <h2 className="set-label">{translate('lv.activities')}</h2>
      <p className="v3-sub">{translate('lv.actSub')}</p>
      {open.length === 0 ? (
        <Empty>{translate('lv.noActivities')}</Empty>
      ) : (
        <ul className="pl-rows">
          {open.map((x) => (
            <li key={x.slug}>
              <button type="button" data-activity={x.slug} onClick={() => openView(x.slug)}>
                <b>{translate(`act.k.${x.activity.kind}`)}</b>
                <small>{[x.activity.object, x.title].filter(Boolean).join(' · ')}</small>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
