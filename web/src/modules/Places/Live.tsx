// Live: what is on now and soon, this week's dated items, the person's pin-ups and looks.
import { useEffect, useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { Page } from '../../frame/Page';
import { Empty, LiveDot, Loading, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { momentId } from '../LessonRoom';
import { keepNote } from '../MomentsAndTrash';
import { studioBar, type About } from '../StudioBar';
import { byWhen, comingFor, dayLabel, itemColour, kindLabel, openCritRoom, planService, soonLive, timeLabel, useClock, useDeskRecord, type ComingItem } from '../HomeDesk';
import { eventState, pinPath, LIVE_KINDS } from './live';
import { readCourses } from './courses';
import { focusGroups, readPins, type Pin } from './pins';

const CLOCK_MS = 30_000;
const errorWords = (e: unknown) => (e instanceof Error ? e.message : String(e)).replace(/^Error: /, '');

interface Look {
  owner?: string;
  id?: string;
  question?: string;
  byName?: string;
  asked?: string[];
  at?: number;
  replies?: number;
  closed?: boolean;
}

export function Live({ teaching }: { teaching: boolean }) {
  const now = useClock(CLOCK_MS);
  const desk = useDeskRecord(true);
  const courses = readCourses(useStudio((s) => s.courses)).filter((c) => !c.sample && c.teaching === teaching);
  const [user, setUser] = useState<string | null>(null);
  const [pins, setPins] = useState<Pin[] | null>(null);
  const [looks, setLooks] = useState<{ forMe: Look[]; mine: Look[] }>({ forMe: [], mine: [] });
  const [pictures, setPictures] = useState<Record<string, string>>({});
  const [said, setSaid] = useState<{ text: string; undo?: () => void } | null>(null);

  useEffect(() => {
    let live = true;
    window.dispatchEvent(new CustomEvent('kelm-desk-changed'));
    api<{ username?: unknown }>('/v1/me').then((r) => live && typeof r?.username === 'string' && setUser(r.username), () => {});
    const readPinsNow = () => void api<unknown>('/v1/pins').then((r) => live && setPins(readPins(r)), () => live && setPins([]));
    const readLooks = () =>
      void api<{ forMe?: Look[]; mine?: Look[] }>('/v1/looks').then(
        (r) => live && setLooks({ forMe: Array.isArray(r?.forMe) ? r.forMe : [], mine: Array.isArray(r?.mine) ? r.mine : [] }),
        () => live && setLooks({ forMe: [], mine: [] }),
      );
    readPinsNow();
    readLooks();
    window.addEventListener('kelm-pins-changed', readPinsNow);
    window.addEventListener('kelm-looks-changed', readLooks);
    return () => {
      live = false;
      window.removeEventListener('kelm-pins-changed', readPinsNow);
      window.removeEventListener('kelm-looks-changed', readLooks);
    };
  }, []);

  // Pin pictures one after another, each asked once; a failure leaves the tile without one.
  useEffect(() => {
    let live = true;
    void (async () => {
      for (const p of pins ?? []) {
        const key = pinPath(p);
        if (!live) return;
        if (key in pictures) continue;
        let url = '';
        try {
          const r = await api<{ mime?: unknown; data?: unknown }>(pinPath(p, true));
          if (typeof r?.mime === 'string' && typeof r.data === 'string') url = `data:${r.mime};base64,${r.data}`;
        } catch {
          // no picture for this tile
        }
        if (live) setPictures((all) => ({ ...all, [key]: url }));
      }
    })();
    return () => {
      live = false;
    };
    // asked again only when the pin list changes
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pins]);

  // The studio bar: a note for the person, a word to the class, or the first soon item.
  const coming = comingFor(desk, teaching);
  const soon = soonLive(coming, now);
  const first = soon[0];
  const focusCourse = first?.course ?? courses[0]?.slug;
  const [aboutTitle, aboutCourse] = [first?.title, first?.course];
  useEffect(() => {
    const decl = studioBar.declare({
      about: aboutTitle !== undefined ? ({ label: aboutTitle, kind: 'live', slug: aboutCourse } as About) : undefined,
      course: focusCourse,
      to: teaching ? ['me', 'ask', 'announce'] : ['me', 'ask', 'teacher', 'class'],
      toDefault: 'me',
      placeholder: translate(teaching ? 'live8.hub.phT' : 'live8.hub.ph'),
      send: {
        me: (words: string) => {
          const sel = studioBar.get().sel as About | null;
          return keepNote(user, words, sel?.label ?? null, { id: momentId(Date.now()) });
        },
      },
    });
    return () => decl.remove();
  }, [aboutTitle, aboutCourse, focusCourse, teaching, user]);

  const critAction = (i: ComingItem, state: string) => {
    const join = !teaching && state === 'now';
    return { label: translate(join ? 'lv.join' : 'lv.open'), run: () => openCritRoom(i) };
  };
  const openItem = (i: ComingItem) => (i.thing ? go({ kind: 'wire', slug: i.course, thing: i.thing }) : go({ kind: 'room', slug: i.course }));

  const addPlan = async (i: ComingItem) => {
    try {
      const id = await planService.add({ text: i.title, day: i.date, time: i.time });
      setSaid({ text: translate('lv.planned', { what: i.title }), undo: () => void planService.remove(id).then(() => setSaid(null), (e) => setSaid({ text: errorWords(e) })) });
    } catch (e) {
      setSaid({ text: errorWords(e) });
    }
  };

  const week = coming.filter((i) => LIVE_KINDS.includes(i.kind) || i.kind === 'due').sort(byWhen);
  const allLooks = [...looks.forMe.map((l) => ({ l, mine: false })), ...looks.mine.map((l) => ({ l, mine: true }))].sort((a, b) => (b.l.at ?? 0) - (a.l.at ?? 0)).slice(0, 6);
  const groups = pins ? focusGroups(pins) : [];

  return (
    <Page title={translate('pl.live')} sub={translate(teaching ? 'pl.liveSubT' : 'pl.liveSub')}>
      {soon.map((i, n) => {
        const state = eventState(i, now);
        const crit = i.kind === 'crit' || i.kind === 'pinup';
        const act = crit ? critAction(i, state) : { label: translate('lv.open'), run: () => openItem(i) };
        return (
          <div key={i.id} className={`pl-band${n === 0 ? ' is-primary' : ''}`} data-item={i.id}>
            <span className="pl-eyebrow">
              {state === 'now' && <LiveDot />} {state === 'now' ? translate('lv.liveNow') : translate('live8.startsAt', { time: timeLabel(i.time) })}
            </span>
            <b>{i.title}</b>
            <small>{[kindLabel(i), i.courseTitle, dayLabel(i.date, '', now)].filter(Boolean).join(' · ')}</small>
            <button type="button" className={n === 0 ? 'primary' : 'pane-btn'} onClick={act.run}>
              {act.label}
            </button>
          </div>
        );
      })}

      <section className="pl-pins">
        <h2 className="set-label">{groups[0] ? groups[0].title : translate('lv.pinups')}</h2>
        {pins === null ? (
          <Loading />
        ) : pins.length === 0 ? (
          <>
            <p className="v3-sub">{translate('lv.pinupsSub')}</p>
            <Empty>{translate('lv.noPins')}</Empty>
          </>
        ) : (
          groups.map((g, n) => (
            <div key={g.title} className="pl-pin-group">
              {n > 0 && <h3 className="set-label">{g.title}</h3>}
              {n === 0 && <p className="v3-sub">{translate('lv.pinupMarks')}</p>}
              <ul className="pl-cards">
                {g.pins.map((p) => (
                  <li key={pinPath(p)} data-pin={p.id}>
                    <div className="pl-pin">
                      {pictures[pinPath(p)] ? <img src={pictures[pinPath(p)]} alt="" /> : <span className="pl-cover" />}
                      <b>{p.title}</b>
                      <small>{p.talkAt ? '' : p.marks === 1 ? translate('pin.markOne') : p.marks > 1 ? translate('pin.marks', { n: p.marks }) : translate('lv.notYet')}</small>
                      {p.talkAt && <small>{translate('live8.pin.talk', { when: p.talkAt })}</small>}
                      {p.wall && !p.wallHidden && <small>{translate(p.held ? 'live8.pin.held' : 'live8.pin.onWall')}</small>}
                      {!g.brief && p.brief && <small>{p.brief.title}</small>}
                    </div>
                  </li>
                ))}
              </ul>
            </div>
          ))
        )}
      </section>

      <section className="pl-week">
        <h2 className="set-label">{translate('lv.thisWeek')}</h2>
        {said && (
          <p className="pl-said" role="status">
            {said.text}{' '}
            {said.undo && (
              <button type="button" className="link" onClick={said.undo}>
                {translate('hd.undo')}
              </button>
            )}
          </p>
        )}
        {week.length === 0 ? (
          <Empty>{translate('pl.weekNone')}</Empty>
        ) : (
          <ul className="pl-week-list">
            {week.map((i) => {
              const state = eventState(i, now);
              const d = new Date(`${i.date}T12:00`);
              const crit = (i.kind === 'crit' || i.kind === 'pinup') && (state === 'now' || state === 'soon');
              const act =
                state === 'ended'
                  ? null
                  : crit
                    ? critAction(i, state)
                    : i.thing || teaching
                      ? { label: translate('lv.open'), run: () => openItem(i) }
                      : { label: translate('lv.addPlan'), run: () => void addPlan(i) };
              return (
                <li key={i.id} className="pl-week-row" data-item={i.id}>
                  <span className="pl-day" style={{ borderColor: itemColour(i) }}>
                    {d.toLocaleDateString(undefined, { weekday: 'short' }).toUpperCase()} <b>{d.getDate()}</b>
                  </span>
                  <span>
                    <b>{i.title}</b> {crit && <LiveDot />}
                    <small>
                      {[kindLabel(i), i.courseTitle, dayLabel(i.date, i.time, now), state === 'now' ? translate('lv.liveNow') : state === 'ended' ? translate('live8.ended') : ''].filter(Boolean).join(' · ')}
                    </small>
                  </span>
                  {act && (
                    <button type="button" className="pane-btn" onClick={act.run}>
                      {act.label}
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </section>

      {allLooks.length > 0 && (
        <section className="pl-looks">
          <h2 className="set-label">{translate('look.title')}</h2>
          <p className="v3-sub">{translate('lv.looksSub')}</p>
          <ul className="pl-rows">
            {allLooks.map(({ l, mine }) => (
              <li key={`${l.owner}-${l.id}`} className="pl-look">
                <span aria-hidden="true">{mine ? '↗' : '↘'}</span> <b>{(l.question ?? '').split('\n')[0]}</b>
                <small>
                  {[
                    mine ? translate('look.to', { names: (l.asked ?? []).join(', ') }) : translate('look.from', { name: l.byName ?? '' }),
                    typeof l.at === 'number' ? new Date(l.at).toLocaleString(undefined, { weekday: 'short', hour: 'numeric', minute: '2-digit' }) : '',
                    l.replies ? translateCount('look.replies', l.replies, { n: l.replies }) : translate('look.noReplies'),
                    l.closed ? translate('look.closed') : '',
                  ]
                    .filter(Boolean)
                    .join(' · ')}
                </small>
              </li>
            ))}
          </ul>
        </section>
      )}
    </Page>
  );
}

