// The lesson-draft dialog: a picture of the page and a few sentences become a draft lesson of a course one teaches.
import { useState } from 'react';
import { api, errorText } from '../../frame/apiCore';
import { translate } from '../../i18n/lang';
import { base64Of } from './conversation';
import { ErrorLine } from '../../frame/kit3';

export const TITLE_MAX = 200;

export interface LessonDraftProps {
  slug: string;
  from: string;
  picture: () => Promise<string | null>;
  onOpen: (address: string) => void;
  onClose: () => void;
}

export function LessonDraft({ slug, from, picture, onOpen, onClose }: LessonDraftProps) {
  const [title, setTitle] = useState('');
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [done, setDone] = useState<{ section: string; edit: string } | null>(null);

  const make = async () => {
    setBusy(true);
    setError('');
    try {
      const pic = await picture().catch(() => null);
      if (!pic) {
        setError(translate('ld.empty'));
        return;
      }
      const got = (await api(`/v1/courses/${encodeURIComponent(slug)}/lesson-draft`, {
        method: 'POST',
        body: { title: title.trim(), text, picture: base64Of(pic), from },
      })) as { section?: unknown; edit?: unknown } | null;
      setDone({ section: String(got?.section ?? ''), edit: typeof got?.edit === 'string' ? got.edit : '' });
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="ask-draft" role="dialog" aria-label={translate('ld.title')}>
      <h2>{translate('ld.title')}</h2>
      <label>
        {translate('ld.titleField')}
        <input value={title} maxLength={TITLE_MAX} readOnly={!!done} onChange={(e) => setTitle(e.target.value.slice(0, TITLE_MAX))} />
      </label>
      <label>
        {translate('ld.text')}
        <textarea value={text} readOnly={!!done} onChange={(e) => setText(e.target.value)} />
      </label>
      {error && <ErrorLine>{error}</ErrorLine>}
      {done ? (
        <p role="status">
          {translate('ld.done', { section: done.section })}{' '}
          {done.edit && (
            <button
              type="button"
              className="pane-btn"
              onClick={() => {
                onOpen(done.edit);
                onClose();
              }}
            >
              {translate('ld.open')}
            </button>
          )}
        </p>
      ) : (
        <button type="button" className="pane-btn is-primary" disabled={busy || !title.trim()} onClick={() => void make()}>
          {translate('ld.send')}
        </button>
      )}
      <button type="button" className="pane-btn" onClick={onClose}>
        {translate('ask.close')}
      </button>
    </div>
  );
}
