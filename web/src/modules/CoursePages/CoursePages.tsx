// The course site's own pages drawn by the studio: the catalogue, a course's page, a lesson, "Bring a brief", and
// the pages that open in the browser. Server text is shown as text; server HTML only through the safe renderer.
import { Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { currentLanguage, currentLocale, translate, withLanguage } from '../../i18n/lang';
import { isWebAddress } from '../../platform';
import { openUrl } from '../../frame/core/window';
import { api, errorText, isApiCode, signInInteractively, toApiError } from '../../frame/apiCore';
import { useStudio, ErrorLine } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { SafeHtml, plainText } from '../../frame/safeHtml';
import { outsideAddress, pageAppPath, pageSitePath, siteBase, studioViewOf, type SitePage } from '../../frame/siteAddress';
import { emptyOffer, OFFER_LIMITS, offerBody, offerErrors, type OfferField, type OfferForm, type Owner } from './offer';
import { lazyPart } from '../../frame/parts';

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

function openOnSite(page: SitePage, site: string): void {
  window.dispatchEvent(new CustomEvent('kelm-open-lessons-at', { detail: { url: site + pageSitePath(page), pane: true } }));
}

/** A date in the long day-month-year form of the interface language; a bare date counts as noon UTC. */
export function dateText(text: string): string {
  const bare = /^\d{4}-\d{2}-\d{2}$/.test(text);
  const d = new Date(bare ? `${text}T12:00:00Z` : text);
  if (Number.isNaN(d.getTime())) return text;
  return new Intl.DateTimeFormat(currentLocale(), { day: 'numeric', month: 'long', year: 'numeric', ...(bare ? { timeZone: 'UTC' } : {}) }).format(d);
}

const str = (v: unknown) => (typeof v === 'string' ? plainText(v) : '');
const rec = (v: unknown) => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const list = (v: unknown) => (Array.isArray(v) ? (v as unknown[]).map(rec) : []);

type Load<T> = { state: 'loading' } | { state: 'signin' } | { state: 'closed' } | { state: 'ready'; data: T } | { state: 'failed'; text: string; retry: boolean };

/** Loads a page's route: signed-out pages show a sign-in card, "page-on-site" goes to the site, 404 says so. */
function usePage<T>(page: SitePage, path: string | null, needsSignIn: boolean, site: string): [Load<T>, () => void] {
  const signedIn = useStudio((s) => s.signedIn);
  const [load, setLoad] = useState<Load<T>>({ state: 'loading' });
  const [n, setN] = useState(0);
  const pageKey = JSON.stringify(page);
  useEffect(() => {
    if (needsSignIn && !signedIn) return setLoad({ state: 'signin' });
    if (path === null) return;
    let alive = true;
    setLoad({ state: 'loading' });
    api<T>(path).then(
      (data) => alive && setLoad({ state: 'ready', data }),
      (e: unknown) => {
        if (!alive) return;
        const err = toApiError(e);
        if (err.code === 'page-on-site') return openOnSite(JSON.parse(pageKey) as SitePage, site);
        if (err.code === 'page-closed') return setLoad({ state: 'closed' });
        if (err.status === 404) return setLoad({ state: 'failed', text: translate('wp1.notHere'), retry: false });
        setLoad({ state: 'failed', text: errorText(e), retry: true });
      },
    );
    return () => {
      alive = false;
    };
  }, [path, needsSignIn, signedIn, n, pageKey, site]);
  return [load, () => setN((x) => x + 1)];
}

function Frame({ title, children }: { title: string; children: ReactNode }) {
  return (
    <article className="site-page">
      <h1>{title}</h1>
      {children}
    </article>
  );
}

function Loaded<T>({ load, retry, reason, children }: { load: Load<T>; retry: () => void; reason: string; children: (data: T) => ReactNode }) {
  if (load.state === 'loading') return <p aria-busy="true">{translate('wp1.loading')}</p>;
  if (load.state === 'signin')
    return (
      <div className="v3-card">
        <p>{translate(reason)}</p>
        <button type="button" className="pane-btn" onClick={() => void signInInteractively().catch(() => { /* a sign-in that cannot start leaves the button here to press again */ })}>
          {translate('wp1.signIn')}
        </button>
      </div>
    );
  if (load.state === 'closed')
    return (
      <div className="v3-card">
        <p>{translate('wp1.mustEnrol')}</p>
        <button type="button" className="pane-btn" onClick={() => go({ kind: 'page', page: { id: 'catalog' } })}>
          {translate('wp1.catTitle')}
        </button>
      </div>
    );
  if (load.state === 'failed')
    return (
      <div role="alert">
        <p>{load.text}</p>
        {load.retry && (
          <button type="button" className="pane-btn" onClick={retry}>
            {translate('wp1.tryAgain')}
          </button>
        )}
      </div>
    );
  return <>{children(load.data)}</>;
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

/** Pages the studio does not draw yet open on the course site, in the Lessons tool, as "page-on-site" pages do. */
function OnSite({ page, site }: { page: SitePage; site: string }) {
  useEffect(() => {
    if (site) openOnSite(page, site);
  }, [page, site]);
  return <p>{translate('wp1.onSite')}</p>;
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
  }
  return <OnSite page={page} site={site} />;
}

export { dateText as siteDate };
