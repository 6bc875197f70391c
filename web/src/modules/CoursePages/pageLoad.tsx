// What every course site page shares: loading its route (with the sign-in card, the site fallback and the
// failure line), the page's frame, and reading the server's answers as plain text.
import { useEffect, useState, type ReactNode } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { api, errorText, signInInteractively, toApiError } from '../../frame/apiCore';
import { useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { plainText } from '../../frame/safeHtml';
import { pageSitePath, type SitePage } from '../../frame/siteAddress';

export function openOnSite(page: SitePage, site: string): void {
  window.dispatchEvent(new CustomEvent('kelm-open-lessons-at', { detail: { url: site + pageSitePath(page), pane: true } }));
}

/** A date in the long day-month-year form of the interface language; a bare date counts as noon UTC. */
export function dateText(text: string): string {
  const bare = /^\d{4}-\d{2}-\d{2}$/.test(text);
  const d = new Date(bare ? `${text}T12:00:00Z` : text);
  if (Number.isNaN(d.getTime())) return text;
  return new Intl.DateTimeFormat(currentLocale(), { day: 'numeric', month: 'long', year: 'numeric', ...(bare ? { timeZone: 'UTC' } : {}) }).format(d);
}

export const str = (v: unknown) => (typeof v === 'string' ? plainText(v) : '');
export const rec = (v: unknown) => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
export const list = (v: unknown) => (Array.isArray(v) ? (v as unknown[]).map(rec) : []);

export type Load<T> = { state: 'loading' } | { state: 'signin' } | { state: 'closed' } | { state: 'ready'; data: T } | { state: 'failed'; text: string; retry: boolean; status?: number | null };

/** The sign-in card of a page that needs one: its reason and the button that starts a sign-in. */
export function SignInCard({ reason }: { reason: string }) {
  return (
    <div className="v3-card" data-signin-card="">
      <p>{translate(reason)}</p>
      <button type="button" className="pane-btn" onClick={() => void signInInteractively().catch(() => { /* the sign-in view says itself why it did not finish */ })}>
        {translate('wp1.signIn')}
      </button>
    </div>
  );
}

/** Loads a page's route: signed-out pages show a sign-in card, "page-on-site" goes to the site, 404 says so. */
export function usePage<T>(page: SitePage, path: string | null, needsSignIn: boolean, site: string): [Load<T>, () => void] {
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
        setLoad({ state: 'failed', text: errorText(e), retry: true, status: err.status });
      },
    );
    return () => {
      alive = false;
    };
  }, [path, needsSignIn, signedIn, n, pageKey, site]);
  return [load, () => setN((x) => x + 1)];
}

export function Frame({ title, children }: { title: string; children: ReactNode }) {
  return (
    <article className="site-page">
      <h1>{title}</h1>
      {children}
    </article>
  );
}

export function Loaded<T>({ load, retry, reason, children }: { load: Load<T>; retry: () => void; reason: string; children: (data: T) => ReactNode }) {
  if (load.state === 'loading') return <p aria-busy="true">{translate('wp1.loading')}</p>;
  if (load.state === 'signin') return <SignInCard reason={reason} />;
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

