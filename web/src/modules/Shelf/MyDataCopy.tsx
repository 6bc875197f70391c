// "Download a copy": the person's data and projects copied into a dated folder in Documents.
import { useState } from 'react';
import { translate } from '../../i18n/lang';
import { useLanguage } from '../../frame/useLanguage';
import { useStudio } from '../../frame/kit3';
import { api } from '../../frame/apiCore';
import { copyMyData, withoutErrorWord } from '../../frame/exports';
import { loadNotes, notesText } from '../TeachingNotes';

export function MyDataCopy() {
  useLanguage();
  const sketch = useStudio((s) => s.sketchOn);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<{ text: string; error: boolean } | null>(null);
  const copy = async () => {
    setBusy(true);
    try {
      const r = await copyMyData(
        {
          api: (path) => api(path),
          t: translate,
          sketch,
          teachingNotes: async () => {
            const notes = await loadNotes((path) => api(path));
            return notes.groups.some((g) => g.notes.length > 0) ? notesText(notes) : null;
          },
          progress: (text) => setStatus({ text, error: false }),
        },
        new Date(),
      );
      setStatus({ text: r.missed ? translate('md.doneSome', { n: r.missed, where: r.where }) : translate('md.done', { where: r.where }), error: false });
    } catch (e) {
      setStatus({ text: translate('md.failed', { e: withoutErrorWord(e) }), error: true });
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="md-copy" aria-label={translate('md.label')}>
      <h2 className="set-label">{translate('md.label')}</h2>
      <p>{translate('md.note')}</p>
      <button type="button" className="pane-btn" data-md="copy" disabled={busy} onClick={() => void copy()}>
        {busy ? translate('md.busy') : translate('md.button')}
      </button>
      {status && (
        <p role={status.error ? 'alert' : 'status'} data-md="status">
          {status.text}
        </p>
      )}
    </section>
  );
}
