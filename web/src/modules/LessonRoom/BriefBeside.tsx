// The brief a studio session was started for, kept in the room's side column beside the Easel: its title, hand-in
// and text. Loaded with the brief album's readers, only when a room is opened with a brief.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { go } from '../../frame/nav';
import { briefFacts } from '../../frame/brief';
import { ErrorLine } from '../../frame/kit3';

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});

export interface BriefBesideProps {
  slug: string;
  thing: string;
  close(): void;
  /** Drawn in the panel frame, whose header names it. */
  framed?: boolean;
  /** The wire's reader; the page's gateway call unless a test gives its own. */
  call?: (path: string) => Promise<unknown>;
}

export default function BriefBeside({ slug, thing, close, framed = false, call = (p) => api(p) }: BriefBesideProps) {
  const [brief, setBrief] = useState<Rec | null>(null);
  const [error, setError] = useState('');
  useEffect(() => {
    let live = true;
    call(`/v1/wire/${encodeURIComponent(slug)}/thing/${encodeURIComponent(thing)}`).then(
      (b) => live && setBrief(rec(rec(b).thing ?? b)),
      (e: unknown) => live && setError((e instanceof Error ? e.message : String(e)).replace(/^Error: /, '')),
    );
    return () => {
      live = false;
    };
    // the reader is fixed for the panel's life
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [slug, thing]);
  const facts = brief ? briefFacts(brief) : null;
  const paragraphs = facts ? facts.text.split(/\n\s*\n/).filter((p) => p.trim() !== '') : [];
  const title = typeof brief?.title === 'string' ? brief.title : '';
  return (
    <section className="room-brief" aria-label={translate('bf.brief')} data-brief={thing}>
      <div className="v3-btns">
        {!framed && <h2 className="set-label">{translate('bf.brief')}</h2>}
        <button type="button" className="pane-btn" onClick={() => go({ kind: 'album', slug, thing })}>
          {translate('h3.openAlbum')}
        </button>
        <button type="button" className="pane-btn" onClick={close}>
          {translate('lr.briefHide')}
        </button>
      </div>
      {error ? (
        <ErrorLine className="set-note">
          {error}
        </ErrorLine>
      ) : !facts ? (
        <p className="set-note">{translate('lr.briefOpening')}</p>
      ) : (
        <>
          {title && <h3 className="room-brief-title">{title}</h3>}
          {facts.due !== null && <p className="set-note">{translate('al.due', { date: new Date(facts.due).toLocaleString() })}</p>}
          {paragraphs.length ? paragraphs.map((p, i) => <p key={i}>{p}</p>) : <p className="set-note">{translate('bf.noText')}</p>}
        </>
      )}
    </section>
  );
}
