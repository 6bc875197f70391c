// The teacher's teaching notes: grouped by course, searched, and deleted one by one. Writing is the studio bar's.
import { useEffect, useMemo, useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { Page } from '../../frame/Page';
import { confirmDialog, Empty, Loading, SearchField, type BackOffer, ErrorLine } from '../../frame/kit3';
import { errorText, api } from '../../frame/apiCore';
import { aboutKindKey, createNotesPage, type NotesView, type TeachingNote } from './notes';
import { useBarContext, type ScreenContext } from '../../frame/bar';

// Writing on this page keeps a teaching note unless the teacher picks another destination.
const NOTES_CONTEXT: ScreenContext = { toDefault: 'teachme' };

function noteTime(at: number): string {
  return new Date(at).toLocaleString(currentLocale(), { day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' });
}

function Note({ note, onDelete }: { note: TeachingNote; onDelete: () => void }) {
  const parts: string[] = [];
  if (note.about) parts.push(`${translate(aboutKindKey(note.about.kind))}: ${note.about.label}`);
  if (note.lesson && note.lesson !== note.about?.label) parts.push(`${translate('tn.k.lesson')}: ${note.lesson}`);
  return (
    <li className="tn-note">
      <div className="tn-meta">
        <time dateTime={new Date(note.at).toISOString()}>{noteTime(note.at)}</time>
        {parts.map((p) => (
          <span key={p} className="tn-about">
            {' · '}
            {p}
          </span>
        ))}
      </div>
      <p className="tn-words">{note.words}</p>
      <button type="button" className="pane-btn" onClick={onDelete}>
        {translate('tn.del')}
      </button>
    </li>
  );
}

export function TeachingNotesPage({ titleOf, back }: { titleOf: (slug: string) => string | null | undefined; back?: BackOffer }) {
  const [view, setView] = useState<NotesView>({ words: '', answer: null, failed: false, deleteFailed: '' });
  const page = useMemo(() => createNotesPage((path, options) => api(path, options), setView, (name) => window.dispatchEvent(new Event(name))), []);
  useEffect(() => {
    page.open();
    return () => page.close();
  }, [page]);
  useBarContext(NOTES_CONTEXT);

  const remove = async (id: string) => {
    if (await confirmDialog(translate('tn.delAsk'), translate('tn.del'))) await page.remove(id, (e) => errorText(e));
  };
  const { answer, words } = view;
  const notes = answer?.groups.reduce((n, g) => n + g.notes.length, 0) ?? 0;
  return (
    <Page title={translate('tn.title')} sub={translate('tn.sub')} teaching back={back ?? { label: translate('pl.classes') }}>
      {(answer || words) && <SearchField label={translate('tn.search')} value={words} onChange={(w) => page.search(w)} />}
      {view.deleteFailed && (
        <ErrorLine className="tn-error">
          {translate('tn.delFail', { e: view.deleteFailed })}
        </ErrorLine>
      )}
      {view.failed && (
        <ErrorLine className="tn-error">
          {translate('tn.loadFail')}
        </ErrorLine>
      )}
      {!answer && !view.failed && <Loading />}
      {answer && notes === 0 && <Empty>{translate(words.trim() ? 'tn.noMatch' : 'tn.none')}</Empty>}
      {answer &&
        notes > 0 &&
        answer.groups.map((g, i) => (
          <section key={`${g.course ?? ''}-${i}`} className="tn-group">
            <h2 className="set-label">{(g.course && titleOf(g.course)) || g.title || translate('tn.noCourse')}</h2>
            <ul className="tn-notes">
              {g.notes.map((n) => (
                <Note key={n.id} note={n} onDelete={() => void remove(n.id)} />
              ))}
            </ul>
          </section>
        ))}
      <p className="set-note">{translate('tn.private')}</p>
    </Page>
  );
}
