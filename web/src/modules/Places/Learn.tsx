// Learn: the person's courses by semester, and the briefs and notices of each.
import { useState } from 'react';
import { translate } from '../../i18n/lang';
import { Page } from '../../frame/Page';
import { Empty, Loading, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { courseColour, CourseTiles } from '../HomeDesk';
import { bySemester, readCourses, readInbox, thingTitles, type PlaceCourse } from './courses';

const openCourse = (slug: string) => go({ kind: 'room', slug });

const CourseList = ({ courses }: { courses: PlaceCourse[] }) => <CourseTiles courses={courses} open={openCourse} className="pl-rows" />;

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

export function Learn() {
  const raw = useStudio((s) => s.courses);
  const inbox = useStudio((s) => s.inbox);
  const [joining, setJoining] = useState(false);
  const learning = readCourses(raw).filter((c) => !c.teaching);
  const g = bySemester(learning);
  const others = g.next.length + g.archive.length > 0;
  const now = g.current.length ? g.current : g.unset;
  const things = readInbox(inbox);
  return (
    <Page title={translate('pl.learn')} sub={translate('pl.learnSub')}>
      <section className="pl-learn">
        <h2 className="set-label">{translate('pl.yourCourses')}</h2>
        {g.currentName && <p className="v3-sub">{g.currentName}</p>}
        <button type="button" className="link" aria-expanded={joining} onClick={() => setJoining(!joining)}>
          {translate('pl.joinMore')}
        </button>
        {joining && (
          <div className="pl-join" role="group" aria-label={translate('fp.join.h')}>
            <p>{translate('fp.join.how')}</p>
            <button type="button" className="link" onClick={() => setJoining(false)}>
              {translate('common.cancel')}
            </button>
          </div>
        )}
        {raw === null ? <Loading /> : now.length ? <CourseList courses={now} /> : <Empty>{translate(others ? 'terms.noneNow' : 'pl.noCourses')}</Empty>}
      </section>
      {g.current.length > 0 && <Fold title={translate('terms.unsetFold', { n: g.unset.length })} sub={translate('terms.unsetLearn')} courses={g.unset} />}
      <Fold title={translate('terms.nextFold', { n: g.next.length })} courses={g.next} />
      <Fold title={translate('terms.archiveFold', { n: g.archive.length })} sub={translate('terms.archiveSub')} courses={g.archive} />
      {[...g.current, ...g.unset].length > 0 && (
        <section>
          <h2 className="set-label">{translate('pl.things')}</h2>
          <p className="v3-sub">{translate('pl.thingsSub')}</p>
          <ul className="pl-rows">
            {[...g.current, ...g.unset].map((c) => {
              const titles = thingTitles(things, c.slug);
              return (
                <li key={c.slug}>
                  <button type="button" onClick={() => go({ kind: 'wire', slug: c.slug })}>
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
