// The noticeboard page and the Home page's strip of the latest notices.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { Page } from '../../frame/Page';
import { Empty, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { courseColour } from '../../frame/desk';
import { cachedNotices, loadNotices, type Notice, type NoticeCourse } from './notices';
import { NoticeSheet } from './NoticeSheet';

const LATEST = 12;

function useCourses(): NoticeCourse[] {
  const courses = useStudio((s) => s.courses);
  return (Array.isArray(courses) ? courses : [])
    .map((c) => c as { slug?: unknown; title?: unknown; role?: unknown; teaching?: unknown; sample?: unknown })
    .filter((c) => typeof c.slug === 'string')
    .map((c) => ({ slug: c.slug as string, title: typeof c.title === 'string' ? c.title : (c.slug as string), teaching: c.teaching === true || c.role === 'teacher', sample: c.sample === true }));
}

/** The notices of the person's courses: the cached list at once, then the list read again. */
function useNotices(): Notice[] | null {
  const courses = useCourses();
  const key = courses.map((c) => c.slug).join(',');
  const [notices, setNotices] = useState<Notice[] | null>(() => cachedNotices(courses));
  useEffect(() => {
    let live = true;
    setNotices(cachedNotices(courses));
    void loadNotices(courses).then((n) => live && setNotices(n));
    return () => {
      live = false;
    };
    // the course list is keyed by its slugs
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return notices;
}

function NoticeRow({ n, open }: { n: Notice; open: (n: Notice) => void }) {
  return (
    <li className="nb-row" data-notice={n.id}>
      <button type="button" onClick={() => open(n)}>
        <span className="hd-dot" style={{ background: courseColour(n.slug) }} />
        <b>{n.title}</b>
        <small>{[n.courseTitle, n.by, n.updated].filter(Boolean).join(' · ')}</small>
      </button>
    </li>
  );
}

export function Noticeboard() {
  const notices = useNotices() ?? [];
  const courses = useCourses();
  const [all, setAll] = useState(false);
  const [sheet, setSheet] = useState<Notice | null>(null);
  const teaching = courses.some((c) => c.teaching);
  const earlier = notices.slice(LATEST);
  return (
    <Page title={translate('nb.title')} sub={translate('nb.pageSub')}>
      {teaching && (
        <button type="button" className="primary" onClick={() => go({ kind: 'wire', slug: courses.find((c) => c.teaching)!.slug })}>
          {translate('nb.new')}
        </button>
      )}
      <section>
        <h2 className="set-label">{translate('nb.latest')}</h2>
        {notices.length === 0 ? (
          <Empty>{translate('nb.none')}</Empty>
        ) : (
          <ul className="nb-list">
            {notices.slice(0, LATEST).map((n) => (
              <NoticeRow key={`${n.slug}-${n.id}`} n={n} open={setSheet} />
            ))}
          </ul>
        )}
      </section>
      {earlier.length > 0 && (
        <section>
          <h2 className="set-label">{translate('nb.earlier')}</h2>
          {all && (
            <ul className="nb-list">
              {earlier.map((n) => (
                <NoticeRow key={`${n.slug}-${n.id}`} n={n} open={setSheet} />
              ))}
            </ul>
          )}
          <button type="button" className="link" onClick={() => setAll(!all)}>
            {all ? translate('fp.e.fewer') : translate('fp.e.all', { n: earlier.length })}
          </button>
        </section>
      )}
      <p className="set-note">{translate(teaching ? 'nb.whatT' : 'nb.what')}</p>
      {sheet && <NoticeSheet notice={sheet} close={() => setSheet(null)} />}
    </Page>
  );
}

export function NoticeStrip() {
  const notices = useNotices();
  const [sheet, setSheet] = useState<Notice | null>(null);
  if (!notices || notices.length === 0) return null;
  return (
    <section className="nb-strip">
      <h2 className="set-label">{translate('nb.title')}</h2>
      <ul className="nb-list">
        {notices.slice(0, 2).map((n) => (
          <NoticeRow key={`${n.slug}-${n.id}`} n={n} open={setSheet} />
        ))}
      </ul>
      <button type="button" className="link" onClick={() => go({ kind: 'place', id: 'board' })}>
        {translate('nb.homeAll')}
      </button>
      {sheet && <NoticeSheet notice={sheet} close={() => setSheet(null)} />}
    </section>
  );
}
