// The outer parts of every page: the section, its head and the back link from the navigation history.
import { type ReactNode, useId } from 'react';
import { translate } from '../i18n/lang';
import { useBack, type BackOffer } from './kit3';

export function BackLink({ back }: { back?: BackOffer }) {
  const link = useBack(back);
  if (!link) return null;
  return (
    <div className={link.up ? 'page-backs' : undefined}>
      <button type="button" className="page-back" aria-label={link.aria} onClick={link.run}>
        ‹ {link.label}
      </button>
      {link.up && (
        <button type="button" className="page-back" onClick={link.up.run}>
          {link.up.label}
        </button>
      )}
    </div>
  );
}

export function PageHead({ title, sub, back, teaching, level = 1, greeting, headingId }: { title: string; sub?: string; back?: BackOffer; teaching?: boolean; level?: 1 | 2; greeting?: boolean; headingId?: string }) {
  const H = level === 1 ? 'h1' : 'h2';
  const subText = teaching ? `${translate('pl.teaching')} · ${sub ?? ''}` : sub;
  return (
    <>
      <BackLink back={back} />
      <header className="v3-phead">
        <H className="v3-title" id={headingId} data-greeting={greeting ? '' : undefined}>
          {title}
        </H>
        {subText && <p className="v3-sub">{subText}</p>}
      </header>
    </>
  );
}

export function Page({ title, sub, back, calm, teaching, children }: { title: string; sub?: string; back?: BackOffer; calm?: boolean; teaching?: boolean; children: ReactNode }) {
  const id = useId();
  return (
    <section className={`v3 v3-page${calm ? ' is-calm' : ''}`} aria-labelledby={id}>
      <PageHead title={title} sub={sub} back={back} teaching={teaching} headingId={id} />
      {children}
    </section>
  );
}
