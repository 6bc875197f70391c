// Learn: the person's courses by semester, and the briefs and notices of each.
import { Suspense, useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { Page } from '../../frame/Page';
import { Empty, Loading, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { courseColour, CourseTiles } from '../../frame/desk';
import { bySemester, libraryShelves, readCourses, readInbox, readLibrary, thingTitles, type LibItem, type PlaceCourse } from './courses';
import { lazyPart } from '../../frame/parts';

const openCourse = (slug: string) => go({ kind: 'room', slug });

const CourseList = ({ courses }: { courses: PlaceCourse[] }) => <CourseTiles courses={courses} open={openCourse} className="pl-rows" />;

function LibRows({ items }: { items: LibItem[] }) {
  return (
    <ul className="pl-rows">
      {items.map((i) => (
        <li key={i.id}>
          <button type="button" data-lib={i.id} onClick={() => go({ kind: 'library', item: i.id })}>
            <span className="hd-swatch" />
            <b>{i.name}</b>
          </button>
        </li>
      ))}
    </ul>
  );
}

// The join form is the course page module's join box, loaded when the person asks to join.
const JoinBox = lazyPart('JoinBox');

/** The join form: a class code, joined at once; the course then opens. */
function JoinForm({ close }: { close: () => void }) {
  const intro = (
    <>
      <h3>{translate('fp.join.h')}</h3>
      <p className="v3-sub">{translate('fp.join.how')}</p>
    </>
  );
  const joined = (slug: string) => {
    close();
    if (slug) go({ kind: 'course', slug });
  };
  return (
    <Suspense fallback={<Loading />}>
      <JoinBox className="pl-join" label={translate('fp.join.h')} intro={intro} onCancel={close} onJoined={joined} focus />
    </Suspense>
  );
}

function Fold({ title, sub, courses }: { title: string; sub?: string; courses: PlaceCourse[] }) {
  if (!courses.length) return null;
  return (
    <details className="pl-fold">
      <summary className="set-label">{title}</summary>
      {sub && <p className="v3-sub">{sub}</p>}
      <CourseList courses={courses} />
    </details>
  );
}

// A join asked for before Learn was shown: its form opens when Learn first draws.
let joinWished = false;

/** Asks Learn to open its join form, now if it is shown, else when it next draws. */
export function wishJoin(): void {
  joinWished = true;
  window.dispatchEvent(new Event('kelm-join'));
}

export function Learn() {
  const raw = useStudio((s) => s.courses);
  const inbox = useStudio((s) => s.inbox);
  const [joining, setJoining] = useState(() => {
    const wished = joinWished;
    joinWished = false;
    return wished;
  });
  // Elsewhere in the studio, "join a class" brings the person here with the form open.
  useEffect(() => {
    const open = () => {
      joinWished = false;
      setJoining(true);
    };
    window.addEventListener('kelm-join', open);
    return () => window.removeEventListener('kelm-join', open);
  }, []);
  const learning = readCourses(raw).filter((c) => !c.teaching);
  const g = bySemester(learning);
  const others = g.next.length + g.archive.length > 0;
  const now = g.current.length ? g.current : g.unset;
  const things = readInbox(inbox);
  const libOff = useStudio((s) => s.libOff);
  const lib = readLibrary(useStudio((s) => s.lib));
  const shelves = libraryShelves(lib, new Set(readCourses(raw).map((c) => c.slug)));
  const state = useStudio((s) => s.state);
  const env = (Array.isArray(state?.environments) ? state.environments : []).find((e) => (e as { id?: unknown }).id === state?.environment) as { tools?: { id?: unknown }[] } | undefined;
  const swayam = (env?.tools ?? []).some((t) => t.id === 'swayam');
  return (
    <Page title={translate('pl.learn')} sub={translate('pl.learnSub')}>
      <section className="pl-learn">
        <h2 className="set-label">{translate('pl.yourCourses')}</h2>
        {g.currentName && <p className="v3-sub">{g.currentName}</p>}
        <button type="button" className="link" aria-expanded={joining} onClick={() => setJoining(!joining)}>
          {translate('pl.joinMore')}
        </button>
        {joining && <JoinForm close={() => setJoining(false)} />}
        {raw === null ? <Loading /> : now.length ? <CourseList courses={now} /> : <Empty>{translate(others ? 'terms.noneNow' : 'pl.noCourses')}</Empty>}
      </section>
      {g.current.length > 0 && <Fold title={translate('terms.unsetFold', { n: g.unset.length })} sub={translate('terms.unsetLearn')} courses={g.unset} />}
      <Fold title={translate('terms.nextFold', { n: g.next.length })} courses={g.next} />
      <Fold title={translate('terms.archiveFold', { n: g.archive.length })} sub={translate('terms.archiveSub')} courses={g.archive} />
      {!libOff && (
        <>
          {shelves.courses.length > 0 && (
            <section>
              <h2 className="set-label">{translate('pl.moreCourses')}</h2>
              <p className="v3-sub">{translate('pl.moreCoursesSub')}</p>
              <LibRows items={shelves.courses} />
            </section>
          )}
          <section>
            <h2 className="set-label">{translate('pl.libShelf')}</h2>
            <p className="v3-sub">{translate('pl.libTools')}</p>
            {shelves.shelf.length ? <LibRows items={shelves.shelf} /> : <Empty>{translate('pl.libNone')}</Empty>}
          </section>
        </>
      )}
      {swayam && (
        <section>
          <h2 className="set-label">{translate('pl.nptel')}</h2>
          <ul className="pl-rows">
            <li>
              <button type="button" onClick={() => go({ kind: 'tool', id: 'swayam' })}>
                <span className="hd-swatch" />
                <b>{translate('pl.nptelOpen')}</b>
              </button>
            </li>
          </ul>
        </section>
      )}
      {[...g.current, ...g.unset].length > 0 && (
        <section>
          <h2 className="set-label">{translate('pl.things')}</h2>
          <p className="v3-sub">{translate('pl.thingsSub')}</p>
          <ul className="pl-rows">
            {[...g.current, ...g.unset].map((c) => {
              const titles = thingTitles(things, c.slug);
              return (
                <li key={c.slug}>
                  <button type="button" data-learn-wire={c.slug} onClick={() => go({ kind: 'wire', slug: c.slug })}>
                    <span className="hd-swatch" style={{ background: courseColour(c.slug) }} />
                    <b>{c.title}</b>
                    <small>{titles.length ? titles.join(' · ') : translate('pl.thingsNone')}</small>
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
