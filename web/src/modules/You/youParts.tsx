// The You page's small parts: a settings row, a group, a row that opens a sub-page, and the way back to the page.
import type { ReactNode } from 'react';
import type { YouPage } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { translate } from '../../i18n/lang';

export const toYou = () => go({ kind: 'you', page: 'you' });
export const youBack = () => ({ label: translate('you.title'), onClick: toYou });

// A page of the course site, opened in the studio as the screen's other site links are.
export const openSitePage = (path: string) => window.dispatchEvent(new CustomEvent('kelm-open-lessons-at', { detail: path }));

export function Row({ label, note, children }: { label: string; note?: string; children?: ReactNode }) {
  return (
    <div className="set-row">
      <span className="set-label">{label}</span>
      {children}
      {note && <p className="set-note">{note}</p>}
    </div>
  );
}

export function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="set-group">
      <h2 className="set-gtitle">{title}</h2>
      {children}
    </section>
  );
}

export function OpenRow({ page, label, sub }: { page: YouPage; label: string; sub?: string }) {
  return (
    <li>
      <button type="button" className="set-open" data-page={page} onClick={() => go({ kind: 'you', page })}>
        <span>{label}</span>
        {sub && <small>{sub}</small>}
      </button>
    </li>
  );
}
