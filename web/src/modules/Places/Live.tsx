// Live: what is on now and soon, this week's dated items, the person's pin-ups and looks.
import { useEffect, useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { Page } from '../../frame/Page';
import { Empty, LiveDot, Loading, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { momentId } from '../../frame/moments';
import { keepNote } from '../../frame/caught';
import { studioBar, type About } from '../../frame/bar';
import { byWhen, comingFor, dayLabel, itemColour, kindLabel, openCritRoom, planService, soonLive, timeLabel, useClock, useDeskRecord, type ComingItem } from '../../frame/desk';
import { eventState, pinPath, LIVE_KINDS } from '../../frame/live';
import { readCourses } from './courses';
import { cropPicture, focusGroups, marksCrop, readPins, readWalls, type Pin, type WallCourse } from '../../frame/pins';
import { LiveLayer, marksLine, type Layer, type Look } from './LiveLayer';
import { renderSheetPicture } from '../../frame/sheet';
import { loadProof, talkOpen, type ProofTalk } from '../../frame/proof';
// Class activities and the charrette
import { ActivityBands, ActivityStart, CharrettePanel, LearnerActivities } from '../Activities';

const CLOCK_MS = 30_000;

export function Live({ teaching }: { teaching: boolean }) {
  const now = useClock(CLOCK_MS);
  const desk = useDeskRecord(true);
  const courses = readCourses(useStudio((s) => s.courses)).filter((c) => !c.sample && c.teaching === teaching);
  const [user, setUser] = useState<string | null>(null);
  const [pins, setPins] = useState<Pin[] | null>(null);
  const [looks, setLooks] = useState<{ forMe: Look[]; mine: Look[] }>({ forMe: [], mine: [] });
  const [pictures, setPictures] = useState<Record<string, string>>({});
  const [said, setSaid] = useState<{ text: string; undo?: () => void } | null>(null);
  const [walls, setWalls] = useState<{ walks: WallCourse[]; walls: WallCourse[] }>({ walks: [], walls: [] });
  const [layer, setLayer] = useState<Layer | null>(null);
  const [talks, setTalks] = useState<{ course: string; talk: ProofTalk }[]>([]);
  const [startCourse, setStartCourse] = useState('');

  useEffect(() => {
    let live = true;
    window.dispatchEvent(new CustomEvent('kelm-desk-changed'));
    api<{ username?: unknown }>('/v1/me').then((r) => live && typeof r?.username === 'string' && setUser(r.username), () => { /* without the name the page shows everyone's items, none marked as the person's own */ });
    const readPinsNow = () =>
      void api<unknown>('/v1/pins').then(
        (r) => {
          if (!live) return;
          setPins(readPins(r));
          setWalls({ walks: readWalls(r, 'walks'), walls: readWalls(r, 'walls') });
        },
        () => live && (setPins([]), setWalls({ walks: [], walls: [] })),
      );
    // A crit room opening closes whatever layer is over the page.
    const closeLayer = () => setLayer(null);
    window.addEventListener('kelm-crit-room', closeLayer);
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
      window.removeEventListener('kelm-crit-room', closeLayer);
    };
  }, []);

  // A learner's booked Diziv av Irarar talks, read per course; a course whose state cannot be read has none.
  const learnerSlugs = teaching ? '' : courses.map((c) => c.slug).join(',');
  useEffect(() => {
    let live = true;
    const slugs = learnerSlugs ? learnerSlugs.split(',') : [];
    void Promise.all(slugs.map((course) => loadProof(course).then((p) => p.talks.map((talk) => ({ course, talk }))))).then(
      (all) => live && setTalks(all.flat().sort((a, b) => a.talk.start - b.talk.start)),
    );
    return () => void (live = false);
  }, [learnerSlugs]);

  // Pin pictures one after another, each asked once; a failure leaves the tile without one.
  useEffect(() => {
    let live = true;
    void (async () => {
      for (const p of pins ?? []) {
        const key = pinPath(p);
        if (!live) return;
        if (key in pictures) continue;
        const [picture, sheet] = await Promise.all([
          api<{ mime?: unknown; data?: unknown }>(pinPath(p, true)).then(
            (r) => (typeof r?.mime === 'string' && typeof r.data === 'string' ? `data:${r.mime};base64,${r.data}` : ''),
            () => '',
          ),
          api<{ sheet?: unknown }>(pinPath(p)).then(
            (r) => (typeof r?.sheet === 'string' ? r.sheet : ''),
            () => '',
          ),
        ]);
        // The picture cropped around the teachers' marks, else the sheet drawn alone, else none.
        const crop = sheet ? marksCrop(sheet) : null;
        let url = picture && crop ? await cropPicture(picture, crop) : picture;
        if (!url && sheet) url = (await renderSheetPicture(sheet).catch(() => null)) ?? '';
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
  const openItem = (i: ComingItem) => (i.thing ? go({ kind: 'wire', slug: i.course, thing: typeof i.thing === 'number' || typeof i.thing === 'string' ? i.thing : undefined }) : go({ kind: 'room', slug: i.course }));

  const addPlan = async (i: ComingItem) => {
    try {
      const id = await planService.add({ text: i.title, day: i.date, time: i.time });
      setSaid({ text: translate('lv.planned', { what: i.title }), undo: () => void planService.remove(id).then(() => setSaid(null), (e) => setSaid({ text: errorText(e) })) });
    } catch (e) {
      setSaid({ text: errorText(e) });
    }
  };

  const week = coming.filter((i) => LIVE_KINDS.includes(i.kind) || i.kind === 'due').sort(byWhen);
  const allLooks = [...looks.forMe.map((l) => ({ l, mine: false })), ...looks.mine.map((l) => ({ l, mine: true }))].sort((a, b) => (b.l.at ?? 0) - (a.l.at ?? 0)).slice(0, 6);
  const groups = pins ? focusGroups(pins) : [];
  const titleOf = (slug: string) => courses.find((c) => c.slug === slug)?.title ?? slug;
  const startSlug = startCourse || courses[0]?.slug || '';
  const startWalk = walls.walks.find((w) => w.slug === startSlug);
  const myWalls = walls.walls.filter((w) => courses.some((c) => c.slug === w.slug));
  const openStartWall = () => setLayer({ kind: 'wall', course: walls.walls.find((w) => w.slug === startSlug) ?? { slug: startSlug, title: titleOf(startSlug), items: [] } });

  if (layer) return <LiveLayer layer={layer} picture={layer.kind === 'pin' ? pictures[pinPath(layer.pin)] : undefined} close={() => setLayer(null)} />;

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
      <ActivityBands courses={courses} />

      {teaching && courses.length > 0 && (
        <section className="pl-start">
          <h2 className="set-label">{translate('lv.start')}</h2>
          <p className="v3-sub">{translate('lv.startSub')}</p>
          <select aria-label={translate('pl.course')} value={startSlug} onChange={(e) => setStartCourse(e.target.value)}>
            {courses.map((c) => (
              <option key={c.slug} value={c.slug}>
                {c.title}
              </option>
            ))}
          </select>
          <div className="v3-btns">
            <button type="button" className="pane-btn" disabled={!startWalk} onClick={() => startWalk && setLayer({ kind: 'walk', course: startWalk })}>
              {translate('teach.walk')}
            </button>
            <button type="button" className="pane-btn" onClick={openStartWall}>
              {translate('teach.wall')}
            </button>
          </div>
          {startSlug && <ActivityStart key={startSlug} slug={startSlug} />}
          {startSlug && <CharrettePanel key={`c-${startSlug}`} slug={startSlug} courseTitle={titleOf(startSlug)} openWall={openStartWall} />}
        </section>
      )}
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
                    <button type="button" className="pl-pin" onClick={() => setLayer({ kind: 'pin', pin: p })}>
                      {pictures[pinPath(p)] ? <img src={pictures[pinPath(p)]} alt="" /> : <span className="pl-cover" />}
                      <b>{p.title}</b>
                      <small>{p.talkAt ? '' : marksLine(p)}</small>
                      {p.talkAt && <small>{translate('live8.pin.talk', { when: p.talkAt })}</small>}
                      {p.wall && !p.wallHidden && <small>{translate(p.held ? 'live8.pin.held' : 'live8.pin.onWall')}</small>}
                      {!g.brief && p.brief && <small>{p.brief.title}</small>}
                    </button>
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

      {!teaching && <LearnerActivities courses={courses} />}

      {allLooks.length > 0 && (
        <section className="pl-looks">
          <h2 className="set-label">{translate('look.title')}</h2>
          <p className="v3-sub">{translate('lv.looksSub')}</p>
          <ul className="pl-rows">
            {allLooks.map(({ l, mine }) => (
              <li key={`${l.owner}-${l.id}`} className="pl-look">
                <button type="button" className="link" onClick={() => setLayer({ kind: 'look', look: l, mine })}>
                  <span aria-hidden="true">{mine ? '↗' : '↘'}</span> <b>{(l.question ?? '').split('\n')[0]}</b>
                </button>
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
      {!teaching && myWalls.length > 0 && (
        <section className="pl-walls">
          <h2 className="set-label">{translate('wall.section')}</h2>
          <p className="v3-sub">{translate('lv.wallsSub')}</p>
          <ul className="pl-rows">
            {myWalls.map((w) => (
              <li key={w.slug}>
                <button type="button" data-wall={w.slug} onClick={() => setLayer({ kind: 'wall', course: w })}>
                  <b>{translate('wall.title', { course: w.title })}</b>
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}

      {talks.length > 0 && (
        <section className="pl-talks">
          <h2 className="set-label">{translate('lv.talks')}</h2>
          <ul className="pl-rows">
            {talks.map(({ course, talk }) => {
              const open = talkOpen(talk, now.getTime());
              return (
                <li key={`${course}/${talk.id}`}>
                  <button type="button" data-talk={talk.id} onClick={() => go(open ? { kind: 'proof', slug: course, talk: talk.id } : { kind: 'proof', slug: course })}>
                    <b>{translate(open ? 'pot.join' : 'lv.talkMine')}</b>
                    <small>{translate('lv.talkSub', { when: talk.when, course: titleOf(course) })}</small>
                  </button>
                </li>
              );
            })}
          </ul>
        </section>
      )}
    </Page>
  );
}

