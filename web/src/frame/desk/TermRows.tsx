// The rows of this term's courses, and the same row for courses not placed in a semester.
import { translate } from '../../i18n/lang';
import { courseColour, lessonTitle } from './desk';

export interface TermCourse {
  slug: string;
  title: string;
  next?: string;
}

/** One tile per course: its colour, its title and its next lesson (or the way in); the place pages list them too. */
export function CourseTiles({ courses, open, className = 'hd-terms' }: { courses: TermCourse[]; open: (slug: string) => void; className?: string }) {
  return (
    <ul className={className}>
      {courses.map((c) => (
        <li key={c.slug}>
          <button type="button" className="hd-term" data-course={c.slug} onClick={() => open(c.slug)}>
            <span className="hd-swatch" style={{ background: courseColour(c.slug) }} />
            <b>{c.title}</b>
            <small>{c.next ? lessonTitle(c.next) : translate('pl.open')}</small>
          </button>
        </li>
      ))}
    </ul>
  );
}

/** This term's courses under the term's name; nothing at all without courses. */
export function TermRows({ courses, term, open, seeAll }: { courses: TermCourse[]; term: string; open: (slug: string) => void; seeAll?: () => void }) {
  if (!courses.length) return null;
  return (
    <section className="hd-term-rows">
      <h2 className="set-label">{translate('h3.thisTerm')}</h2>
      {term && <p className="v3-sub">{term}</p>}
      <CourseTiles courses={courses} open={open} />
      {seeAll && (
        <button type="button" className="link" onClick={seeAll}>
          {translate('v3.seeAll')}
        </button>
      )}
    </section>
  );
}

/** The courses without a semester, counted in the heading. */
export function UnsetTermRows({ courses, open }: { courses: TermCourse[]; open: (slug: string) => void }) {
  if (!courses.length) return null;
  return (
    <section className="hd-term-rows">
      <h2 className="set-label">{translate('terms.unsetFold', { n: courses.length })}</h2>
      <p className="v3-sub">{translate('terms.unsetLearn')}</p>
      <CourseTiles courses={courses} open={open} />
    </section>
  );
}
