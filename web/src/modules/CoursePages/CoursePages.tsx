// The course site's own pages drawn by the studio: the catalogue, a course's page, a lesson, "Bring a brief", the
// pages addressed to one person, the report forms and their lists, and the pages that open in the browser. Server
// text is shown as text; server HTML only through the safe renderer.
import { Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { currentLanguage, translate, withLanguage } from '../../i18n/lang';
import { isWebAddress } from '../../platform';
import { openUrl } from '../../frame/core/window';
import { api, errorText, isApiCode, signInInteractively } from '../../frame/apiCore';
import { useStudio, ErrorLine } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { SafeHtml } from '../../frame/safeHtml';
import { outsideAddress, pageAppPath, pageSitePath, siteBase, studioViewOf, type SitePage } from '../../frame/siteAddress';
import { Frame, Loaded, dateText, list, rec, str, usePage } from './pageLoad';
import { Invite, Witness } from './people';
import { BugList, BugReport, Offers, ReportPiece, Testers, Reports } from './reports';
import { emptyOffer, OFFER_LIMITS, offerBody, offerErrors, type OfferField, type OfferForm, type Owner } from './offer';
import { lazyPart } from '../../frame/parts';
import { CreditLine, readCredit, VideoGate, type GateNews } from '../../frame/video';

/** Shows the studio's view of a site address; false when the address has none. */
export function openSiteAddressInStudio(address: string, site: string): boolean {
  const view = studioViewOf(address, site);
  if (!view) return false;
  go(view);
  return true;
}

/** A link in course content: the studio's own view when there is one, else the browser for web and mail links. */
export function followLink(address: string, site: string): void {
  if (openSiteAddressInStudio(address, site)) return;
  const outside = site && isWebAddress(address) ? outsideAddress(address, site) : address;
  if (isWebAddress(outside) || outside.startsWith('mailto:')) openUrl(outside).catch(() => { /* the core refuses only addresses the opener may not open, and only web and mail addresses reach here */ });
}

const withoutOverview = (t: string) => t.replace(/^\s*course overview\s*[:–-]?\s*/i, '');

function Catalogue({ site }: { site: string }) {
  const page: SitePage = { id: 'catalog' };
  const [load, retry] = usePage<unknown>(page, withLanguage('/v1/pages/catalogue'), false, site);
  return (
    <Frame title={translate('wp1.catTitle')}>
      <Loaded load={load} retry={retry} reason="">
        {(data) => {
          const courses = list(rec(data).courses);
          if (courses.length === 0) return <p>{translate('wp1.catNone')}</p>;
          return (
            <ul className="site-list">
              {courses.map((c) => (
                <li key={str(c.slug)}>
                  <button type="button" className="room-line" onClick={() => go({ kind: 'page', page: { id: 'shop', slug: str(c.slug) } })}>
                    <strong>{withoutOverview(str(c.title))}</strong>
                    <span> {withoutOverview(str(c.about))}</span>
                  </button>
                </li>
              ))}
            </ul>
          );
        }}
      </Loaded>
    </Frame>
  );
}

// The student's own jury, loaded with the juries' code only where a course page is shown signed in.
const StudentJuryCard = lazyPart('StudentJuryCard');

function Course({ slug, site }: { slug: string; site: string }) {
  const page: SitePage = { id: 'shop', slug };
  const signedIn = useStudio((s) => s.signedIn);
  const courses = useStudio((s) => s.courses);
  const [load, retry] = usePage<unknown>(page, withLanguage(`/v1/pages/course/${encodeURIComponent(slug)}`), false, site);
  const [busy, setBusy] = useState(false);
  const [said, setSaid] = useState('');
  const data = load.state === 'ready' ? rec(load.data) : null;
  const mine = (courses ?? []).some((c) => rec(c).slug === slug);
  const inside = signedIn && !!data && (data.enrolled === true || typeof data.role === 'string');

  useEffect(() => {
    if (inside) go({ kind: 'course', slug });
  }, [inside, slug]);

  const enrol = async () => {
    setBusy(true);
    setSaid('');
    try {
      const r = rec(await api(withLanguage(`/v1/pages/course/${encodeURIComponent(slug)}/enrol`), { method: 'POST', body: {} }));
      if (r.enrolled === true) {
        setSaid(translate('wp1.enrolled'));
        retry();
      }
    } catch (e) {
      setSaid(isApiCode(e, 'page-enrol-closed') ? translate('wp1.enrolClosed') : errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Frame title={data ? str(data.title) : translate('wp1.courseTitle')}>
      <Loaded load={load} retry={retry} reason="">
        {(raw) => {
          const c = rec(raw);
          const sections = list(c.sections);
          const lessons = sections.flatMap((s) => list(s.lessons));
          const enrolled = c.enrolled === true;
          const teacher = c.role === 'instructor';
          const next = rec(c.next);
          let main: ReactNode = null;
          if (signedIn && (teacher || mine))
            main = (
              <button type="button" className="pane-btn" onClick={() => go({ kind: 'course', slug })}>
                {translate('wp1.openCourse')}
              </button>
            );
          else if (enrolled && next.slug)
            main = (
              <button type="button" className="pane-btn" onClick={() => go({ kind: 'page', page: { id: 'lesson', slug: str(next.slug) } })}>
                {translate('wp1.continue', { title: str(next.title) })}
              </button>
            );
          else if (!signedIn)
            main = (
              <button type="button" className="pane-btn" onClick={() => void signInInteractively().catch(() => { /* a sign-in that cannot start leaves the button here to press again */ })}>
                {translate('wp1.signInEnrol')}
              </button>
            );
          else if (!enrolled && c.enrolOpen === true)
            main = (
              <button type="button" className="pane-btn" disabled={busy} onClick={() => void enrol()}>
                {translate(busy ? 'wp1.enrolling' : 'wp1.enrol')}
              </button>
            );
          const closedNote = signedIn && !enrolled && c.enrolOpen !== true && !teacher && !mine;
          return (
            <>
              <p className="set-note">
                {enrolled ? translate('wp1.doneOf', { done: Number(c.done) || 0, total: Number(c.total) || lessons.length }) : translate('wp1.lessonsN', { n: lessons.length })}
              </p>
              {main}
              {said && <p role="status">{said}</p>}
              {signedIn && (
                <Suspense fallback={null}>
                  <StudentJuryCard course={slug} />
                </Suspense>
              )}
              {closedNote && <p className="set-note">{translate(c.ended === true ? 'wp1.ended' : 'wp1.byCode')}</p>}
              {c.completed === true && <p className="set-note">{translate('wp1.completed')}</p>}
              {typeof c.text === 'string' && <SafeHtml html={c.text} site={site} onLink={(a) => followLink(a, site)} />}
              {sections.map((s, i) => (
                <section key={i}>
                  <h2>{str(s.title)}</h2>
                  <ol>
                    {list(s.lessons).map((l) => (
                      <li key={str(l.slug)}>
                        {enrolled || teacher ? (
                          <a href={site + pageSitePath({ id: 'lesson', slug: str(l.slug) })} onClick={(e) => (e.preventDefault(), go({ kind: 'page', page: { id: 'lesson', slug: str(l.slug) } }))}>
                            {str(l.title)}
                          </a>
                        ) : (
                          str(l.title)
                        )}
                        {l.done === true && <span className="set-note"> {translate('wp1.done')}</span>}
                      </li>
                    ))}
                  </ol>
                </section>
              ))}
            </>
          );
        }}
      </Loaded>
    </Frame>
  );
}

const ROOM_SOURCE_DELAY_MS = 900;

/** A lesson's YouTube lecture: the gate, the player once Play is pressed, and the credit line under it. */
function LessonVideo({ id, title, credit }: { id: string; title: string; credit: unknown }) {
  const [news, setNews] = useState<GateNews | null>(null);
  const onNews = useCallback((n: GateNews) => setNews({ ...n }), []);
  return (
    <section className="site-video" data-lesson-video data-player-state={news?.state ?? undefined} data-player-time={news ? Math.floor(news.t) : undefined}>
      <VideoGate videoId={id} title={title} onNews={onNews} />
      <CreditLine credit={readCredit(credit)} title={title} />
    </section>
  );
}

function Lesson({ slug, site }: { slug: string; site: string }) {
  const page: SitePage = { id: 'lesson', slug };
  const [load, retry] = usePage<unknown>(page, withLanguage(`/v1/pages/lesson/${encodeURIComponent(slug)}`), true, site);
  const [done, setDone] = useState(false);
  const [said, setSaid] = useState('');
  const [shown, setShown] = useState<Set<number>>(new Set());
  const openRoom = (course: string) => {
    go({ kind: 'room', slug: course });
    setTimeout(() => window.dispatchEvent(new CustomEvent('kelm-go-source', { detail: `${site}/lesson/${slug}/` })), ROOM_SOURCE_DELAY_MS);
  };
  const markDone = async () => {
    try {
      await api(withLanguage(`/v1/pages/lesson/${encodeURIComponent(slug)}/done`), { method: 'POST', body: {} });
      setDone(true);
      setSaid(translate('wp1.markedDone'));
    } catch (e) {
      setSaid(errorText(e));
    }
  };
  return (
    <Frame title={load.state === 'ready' ? str(rec(load.data).title) : translate('wp1.lessonTitle')}>
      <Loaded load={load} retry={retry} reason="wp1.lessonSignIn">
        {(raw) => {
          const l = rec(raw);
          const course = rec(l.course);
          const video = rec(l.video);
          const quiz = rec(l.quiz);
          const check = list(quiz.check);
          const prev = rec(l.previous);
          const next = rec(l.next);
          return (
            <>
              <p className="set-note">{str(course.title)}</p>
              <div className="v3-btns">
                {l.mayMark === true && (
                  <button type="button" className="pane-btn" disabled={done || l.done === true} onClick={() => void markDone()}>
                    {translate(done || l.done === true ? 'wp1.done' : 'wp1.markDone')}
                  </button>
                )}
                <button type="button" className="pane-btn" onClick={() => openRoom(str(course.slug))}>
                  {translate(video.id ? 'wp1.watch' : 'wp1.openRoom')}
                </button>
              </div>
              {said && <p role="status">{said}</p>}
              {video.provider === 'youtube' && str(video.id) && <LessonVideo key={str(video.id)} id={str(video.id)} title={str(l.title)} credit={l.credit} />}
              {typeof l.text === 'string' && <SafeHtml html={l.text} site={site} onLink={(a) => followLink(a, site)} />}
              {check.length > 0 ? (
                <section>
                  <p className="set-note">{translate('wp1.byAi')}</p>
                  {check.map((q, i) => (
                    <div key={i} className="v3-card">
                      <h3>{str(q.title)}</h3>
                      <ul>
                        {list(q.choices).map((c, j) => (
                          <li key={j}>
                            {str(c.marker)} {str(c.text)}
                          </li>
                        ))}
                      </ul>
                      {shown.has(i) ? (
                        <>
                          <p>{translate('wp1.answer', { a: (Array.isArray(q.answer) ? q.answer : []).map(str).join(', ') })}</p>
                          {typeof q.more === 'string' && <SafeHtml html={q.more} site={site} onLink={(a) => followLink(a, site)} />}
                        </>
                      ) : (
                        <button type="button" className="pane-btn" onClick={() => setShown((s) => new Set(s).add(i))}>
                          {translate('wp1.showAnswer')}
                        </button>
                      )}
                    </div>
                  ))}
                </section>
              ) : Number(quiz.questions) > 0 ? (
                <p>{translate('wp1.quiz', { n: Number(quiz.questions) })}</p>
              ) : null}
              <nav className="v3-btns">
                {prev.slug ? (
                  <button type="button" className="pane-btn" onClick={() => go({ kind: 'page', page: { id: 'lesson', slug: str(prev.slug) } })}>
                    {translate('wp1.previous', { title: str(prev.title) })}
                  </button>
                ) : null}
                {next.slug ? (
                  <button type="button" className="pane-btn" onClick={() => go({ kind: 'page', page: { id: 'lesson', slug: str(next.slug) } })}>
                    {translate('wp1.next', { title: str(next.title) })}
                  </button>
                ) : null}
              </nav>
            </>
          );
        }}
      </Loaded>
    </Frame>
  );
}

const ERROR_KEYS: Record<OfferField, string> = { name: 'wp1.e.name', email: 'wp1.e.email', owner: 'wp1.e.owner', problem: 'wp1.e.problem', ticks: 'wp1.e.ticks' };

/**
 * "Bring a brief". The embedded front end has no server of its own behind its origin, so the offer goes to the
 * course server's pages routes through the core's gateway, like every other page of this module.
 */
function Offer({ site }: { site: string }) {
  const [f, setF] = useState<OfferForm>(emptyOffer);
  const [errors, setErrors] = useState<OfferField[]>([]);
  const [line, setLine] = useState('');
  const [busy, setBusy] = useState(false);
  const [thanks, setThanks] = useState(false);
  const fields = useRef<Partial<Record<OfferField, HTMLElement | null>>>({});
  const set = <K extends keyof OfferForm>(k: K, v: OfferForm[K]) => setF((x) => ({ ...x, [k]: v }));
  const send = useCallback(async () => {
    const found = offerErrors(f);
    setErrors(found);
    setLine('');
    if (found.length) {
      fields.current[found[0]!]?.focus();
      return;
    }
    setBusy(true);
    try {
      await api('/v1/pages/brief-offer', { method: 'POST', body: offerBody(f, currentLanguage()) });
      setThanks(true);
    } catch (e) {
      setLine(isApiCode(e, 'page-on-site') ? translate('wp1.offerOnSite') : errorText(e));
    } finally {
      setBusy(false);
    }
  }, [f]);
  if (thanks)
    return (
      <Frame title={translate('wp1.offerTitle')}>
        <p role="status">{translate('wp1.offerThanks')}</p>
        <button type="button" className="pane-btn" onClick={() => site && openUrl(`${site}/studio/bring-a-brief/`).catch(() => { /* the core refuses only addresses the opener may not open; the site's address is a web address */ })}>
          {translate('wp1.offerBack')}
        </button>
      </Frame>
    );
  const text = (k: 'name' | 'email' | 'org' | 'problem' | 'people' | 'help', label: string, area = false) => {
    const props = {
      value: f[k],
      maxLength: OFFER_LIMITS[k],
      'aria-invalid': errors.includes(k as OfferField) || undefined,
      onChange: (e: { target: { value: string } }) => set(k, e.target.value.slice(0, OFFER_LIMITS[k])),
    };
    return (
      <label className="dock-row">
        {translate(label)}
        {area ? <textarea {...props} ref={(el) => void (fields.current[k as OfferField] = el)} /> : <input {...props} ref={(el) => void (fields.current[k as OfferField] = el)} />}
      </label>
    );
  };
  const tick = (k: 'agreeOwn' | 'agreeRead' | 'agreeAdult' | 'agreePrivacy', label: string, first = false) => (
    <label>
      <input type="checkbox" checked={f[k]} onChange={(e) => set(k, e.target.checked)} ref={first ? (el) => void (fields.current.ticks = el) : undefined} /> {translate(label)}
    </label>
  );
  return (
    <Frame title={translate('wp1.offerTitle')}>
      <form
        className="site-form"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void send();
        }}
      >
        {text('name', 'wp1.offerName')}
        {text('email', 'wp1.offerEmail')}
        {text('org', 'wp1.offerOrg')}
        <fieldset>
          <legend>{translate('wp1.offerOwner')}</legend>
          {(['me', 'org', 'community'] as Owner[]).map((o, i) => (
            <label key={o}>
              <input type="radio" name="owner" checked={f.owner === o} onChange={() => set('owner', o)} ref={i === 0 ? (el) => void (fields.current.owner = el) : undefined} /> {translate(`wp1.owner.${o}`)}
            </label>
          ))}
        </fieldset>
        {text('problem', 'wp1.offerProblem', true)}
        {text('people', 'wp1.offerPeople', true)}
        {text('help', 'wp1.offerHelp', true)}
        <div className="site-hidden" aria-hidden="true">
          <label>
            {translate('wp1.offerWebsite')}
            <input tabIndex={-1} autoComplete="off" value={f.website} onChange={(e) => set('website', e.target.value)} />
          </label>
        </div>
        {tick('agreeOwn', 'wp1.tickOwn', true)}
        {tick('agreeRead', 'wp1.tickRead')}
        {tick('agreeAdult', 'wp1.tickAdult')}
        {tick('agreePrivacy', 'wp1.tickPrivacy')}
        {site && (
          <button type="button" className="link-btn" onClick={() => openUrl(`${site}/privacy-policy/`).catch(() => { /* the core refuses only addresses the opener may not open; the site's address is a web address */ })}>
            {translate('wp1.privacyLink')}
          </button>
        )}
        {errors.length > 0 && (
          <ul role="alert">
            {errors.map((e) => (
              <li key={e}>{translate(ERROR_KEYS[e])}</li>
            ))}
          </ul>
        )}
        <button type="submit" className="pane-btn" disabled={busy}>
          {translate(busy ? 'wp1.sending' : 'wp1.offerSend')}
        </button>
        {line && <ErrorLine>{line}</ErrorLine>}
      </form>
    </Frame>
  );
}

function InBrowser({ page, site }: { page: SitePage; site: string }) {
  return (
    <Frame title={translate(page.id === 'verify' ? 'wp1.verifyTitle' : 'wp1.folioTitle')}>
      <p>{translate('wp1.inBrowser')}</p>
      <button type="button" className="pane-btn" onClick={() => site && openUrl(site + pageAppPath(page)).catch(() => { /* the core refuses only addresses the opener may not open; the site's address is a web address */ })}>
        {translate('wp1.openBrowser')}
      </button>
    </Frame>
  );
}

export function CoursePage({ page }: { page: SitePage }) {
  const state = useStudio((s) => s.state);
  const site = siteBase(state);
  switch (page.id) {
    case 'catalog':
      return <Catalogue site={site} />;
    case 'shop':
      return <Course slug={page.slug ?? ''} site={site} />;
    case 'lesson':
      return <Lesson slug={page.slug ?? ''} site={site} />;
    case 'offer':
      return <Offer site={site} />;
    case 'verify':
    case 'folio':
      return <InBrowser page={page} site={site} />;
    case 'invite':
      return <Invite token={page.token ?? ''} site={site} />;
    case 'witness':
      return <Witness wid={page.wid ?? ''} site={site} />;
    case 'offers':
      return <Offers site={site} />;
    case 'bug':
      return <BugReport page={page} site={site} />;
    case 'bugs':
      return <BugList />;
    case 'report':
      return <ReportPiece page={page} />;
    case 'reports':
      return <Reports page={page} site={site} />;
    case 'testers':
      return <Testers site={site} />;
  }
  return (
    <Frame title={translate('wp1.catTitle')}>
      <ErrorLine>{translate('wp1.notHere')}</ErrorLine>
    </Frame>
  );
}

export { dateText as siteDate };
