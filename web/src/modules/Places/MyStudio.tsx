// My studio: the moments caught lately, and the ways to the person's own pages.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { Page } from '../../frame/Page';
import { Empty, Loading, useNav, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { keepNote, openMoment } from '../../frame/caught';
import { momentLabel, momentState, personMoments, STATE_LABEL, type ShownMoment } from '../../frame/caught';
import { caughtPicture } from '../../frame/core/caught';
import { momentId } from '../../frame/moments';
import { studioBar } from '../../frame/bar';
import { comingFor, dayLabel, useDeskRecord } from '../../frame/desk';
import { dayKey } from '../../frame/day';
import { loadProof } from '../../frame/proof';
import { readCourses } from './courses';
import { evidenceCourses, nextDue, ownProjects, projectsLine, type StudioProject } from './studio';

export const LATELY = 8;

/** The person's newest moments, at most eight, with the user name the caught commands take. */
export async function latelyCaught(): Promise<{ user: string | null; moments: ShownMoment[] }> {
  try {
    const { user, moments } = await personMoments();
    return { user, moments: moments.slice(0, LATELY) };
  } catch {
    return { user: null, moments: [] };
  }
}

function dayWord(at: number, now: number): string {
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  if (at >= midnight.getTime()) return translate('st.g.today');
  if (at >= midnight.getTime() - 86_400_000) return translate('st.g.yesterday');
  return new Date(at).toLocaleDateString(undefined, { weekday: 'short', day: 'numeric', month: 'short' });
}

/** The person's own projects (not those from GitHub); a failure counts as none. */
function useProjects(): StudioProject[] | null {
  const [projects, setProjects] = useState<StudioProject[] | null>(null);
  useEffect(() => {
    let live = true;
    api('/v1/projects').then(
      (a) => live && setProjects(ownProjects(a)),
      () => live && setProjects([]),
    );
    return () => {
      live = false;
    };
  }, []);
  return projects;
}

/** The learning courses whose proof of making is on with the person as a student. */
function useEvidenceCourses(courses: { slug: string; title: string }[]): { slug: string; title: string }[] {
  const [studentIn, setStudentIn] = useState<Set<string>>(new Set());
  const key = courses.map((c) => c.slug).join(',');
  useEffect(() => {
    let live = true;
    const slugs = key ? key.split(',') : [];
    void Promise.all(slugs.map((slug) => loadProof(slug).then((p) => (p.student ? slug : null)))).then((on) => {
      if (live) setStudentIn(new Set(on.filter((s): s is string => s !== null)));
    });
    return () => {
      live = false;
    };
  }, [key]);
  return evidenceCourses(courses, studentIn);
}

export function MyStudio({ companion = false }: { companion?: boolean }) {
  const [lately, setLately] = useState<{ user: string | null; moments: ShownMoment[] } | null>(null);
  const [pics, setPics] = useState<Record<string, string>>({});
  const [round, setRound] = useState(0);
  const refresh = useCallback(() => setRound((n) => n + 1), []);
  const projects = useProjects();
  const desk = useDeskRecord(true);
  const courses = readCourses(useStudio((s) => s.courses)).filter((c) => !c.teaching && !c.sample);
  const evidence = useEvidenceCourses(courses);
  const lastCourse = useNav((s) => s.openCourse);
  useEffect(() => {
    let live = true;
    void latelyCaught().then(async (r) => {
      if (!live) return;
      setLately(r);
      // Covers one after another; a note has none.
      for (const m of r.moments) {
        if (!live) return;
        if (m.origin === 'note') continue;
        try {
          const pic = await caughtPicture({ user: r.user, room: m.room, id: m.id });
          if (live && pic) setPics((p) => ({ ...p, [`${m.room}/${m.id}`]: pic }));
        } catch {
          // the cover stays blank
        }
      }
    });
    return () => {
      live = false;
    };
  }, [round]);

  // The studio bar: a note to oneself, or a question about one's work.
  const user = lately?.user ?? null;
  useEffect(() => {
    const decl = studioBar.declare({
      ...(lastCourse ? { course: lastCourse } : {}),
      to: ['me', 'ask'],
      toDefault: 'me',
      placeholder: translate('studio7.studioPh'),
      send: {
        me: async (words: string) => {
          const receipt = await keepNote(user, words, null, { id: momentId(Date.now()), after: refresh });
          return receipt ? { ...receipt, acts: [{ text: translate('st.p.moments'), run: () => go({ kind: 'studio', page: 'moments' }) }] } : receipt;
        },
      },
      actions: [
        { cmd: 'moments', label: translate('pl.moments'), sub: translate('side.onlyYou'), run: () => go({ kind: 'studio', page: 'moments' }) },
        { cmd: 'projects', label: translate('pl.sProjects'), run: () => go({ kind: 'kelmhub' }) },
        ...(companion ? [{ cmd: 'companion', label: translate('qovi.title'), run: () => go({ kind: 'qovi' }) }] : []),
        { cmd: 'data', label: translate('md.group'), run: () => go({ kind: 'you', page: 'mydata' }) },
      ],
    });
    return () => decl.remove();
  }, [user, lastCourse, companion, refresh]);

  const now = Date.now();
  const due = nextDue(comingFor(desk, false), dayKey(new Date(now)));
  return (
    <Page title={translate('pl.studio')} sub={translate('pl.studioSub')}>
      <div className="pl-tiles">
        <button type="button" className="pl-tile" data-go="moments" onClick={() => go({ kind: 'studio', page: 'moments' })}>
          <b>{translate('pl.moments')}</b>
          <small>{translate('pl.s.momentsSub')}</small>
        </button>
        <button type="button" className="pl-tile" data-go="projects" onClick={() => go({ kind: 'kelmhub' })}>
          <b>{translate('pl.sProjects')}</b>
          <small>{(projects && projectsLine(projects)) ?? translate('pl.s.projectsSub')}</small>
        </button>
        <button type="button" className="pl-tile" data-go="make" onClick={() => go({ kind: 'place', id: 'make' })}>
          <b>{translate('pl.s.briefs')}</b>
          <small>{due ? `${due.title} · ${translate('desk.k.due')} ${dayLabel(due.date, due.time, new Date(now))}` : translate('pl.s.briefsSub')}</small>
        </button>
        {companion && (
          <button type="button" className="pl-tile" data-go="qovi" onClick={() => go({ kind: 'qovi' })}>
            <b>{translate('qovi.title')}</b>
            <small>
              {translate('pl.qoviSub')} · {translate('pl.private')}
            </small>
          </button>
        )}
      </div>
      <section className="pl-lately">
        <h2 className="set-label">{translate('pl.lately')}</h2>
        <p className="v3-sub">
          {translate('pl.latelySub')}{' '}
          <button type="button" className="page-back" onClick={() => go({ kind: 'studio', page: 'moments' })}>
            {translate('v3.seeAll')}
          </button>
        </p>
        {!lately ? (
          <Loading />
        ) : lately.moments.length === 0 ? (
          <Empty>{translate('pl.momentsNone')}</Empty>
        ) : (
          <ul className="pl-cards">
            {lately.moments.map((m) => (
              <li key={`${m.room}/${m.id}`}>
                <button type="button" onClick={() => (m.origin === 'note' ? go({ kind: 'studio', page: 'moments' }) : openMoment(m.room, m.id))}>
                  {pics[`${m.room}/${m.id}`] ? <img src={pics[`${m.room}/${m.id}`]} alt="" /> : <span className="pl-cover" data-note={m.origin === 'note' || undefined} />}
                  <b>{momentLabel(m)}</b>
                  <small>
                    {translate(STATE_LABEL[momentState(m)])} · {dayWord(m.at, now)}
                  </small>
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className="pl-projects">
        <h2 className="set-label">{translate('pl.yourProjects')}</h2>
        {projects === null ? (
          <Loading />
        ) : !projects.length ? (
          <Empty>{translate('pl.projectsNone')}</Empty>
        ) : (
          <ul className="pl-rows">
            {projects.map((p) => (
              <li key={`${p.owner}/${p.name}`}>
                <button type="button" data-project={p.name} onClick={() => go({ kind: 'kelmhub', project: { owner: p.owner, name: p.name } })}>
                  <span />
                  <span>{p.name}</span>
                  <small>{[translate(`gh.kind.${p.kind}`), p.updated].filter(Boolean).join(' · ')}</small>
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className="pl-also">
        <h2 className="set-label">{translate('pl.alsoYours')}</h2>
        <ul className="pl-rows">
          <li>
            <button type="button" data-also="courses" onClick={() => go({ kind: 'place', id: 'learn' })}>
              <span />
              <span>{translate('pl.courses')}</span>
            </button>
          </li>
          <li>
            <button type="button" data-also="sets" onClick={() => go({ kind: 'studio', page: 'sets' })}>
              <span />
              <span>{translate('st.p.sets')}</span>
            </button>
          </li>
          {evidence.map((c) => (
            <li key={c.slug}>
              <button type="button" data-also="evidence" onClick={() => go({ kind: 'proof', slug: c.slug })}>
                <span />
                <span>{translate('pl.evidence')}</span>
                <small>{translate('pl.evidenceSub', { course: c.title })}</small>
              </button>
            </li>
          ))}
          {courses.length > 0 && (
            <li>
              <button type="button" data-also="portfolio" onClick={() => go({ kind: 'portfolio', slug: courses.find((c) => c.slug === lastCourse)?.slug ?? courses[0]!.slug })}>
                <span />
                <span>{translate('pf.open')}</span>
              </button>
            </li>
          )}
          {companion && (
            <li>
              <button type="button" data-also="aimap" onClick={() => go({ kind: 'aimap' })}>
                <span />
                <span>{translate('map13.title')}</span>
              </button>
            </li>
          )}
          <li>
            <button type="button" data-also="data" onClick={() => go({ kind: 'you', page: 'mydata' })}>
              <span />
              <span>{translate('md.group')}</span>
            </button>
          </li>
          <li>
            <button type="button" data-also="trash" onClick={() => go({ kind: 'studio', page: 'trash' })}>
              <span />
              <span>{translate('st.p.trash')}</span>
            </button>
          </li>
        </ul>
      </section>
    </Page>
  );
}
