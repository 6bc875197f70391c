// The teachers' editor of the credit line under every lesson video of the course, with its preview.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { useDirty } from '../../frame/dirty';
import { CreditLine, readCredit, type Credit } from '../../frame/video';
import { coursePath } from './changes';
import { CREDIT_LIMITS, draftChanged, draftOf, importNoteKey, licenceSubKey, type CreditDraft } from './video';

const sameDraft = (a: CreditDraft | null, b: CreditDraft | null) => !!a && !!b && !draftChanged(a, b);

/** The teachers' editor of the credit line under every lesson video of the course. */
export function CreditEditor({ slug, courseLicence, title }: { slug: string; courseLicence: string | null; title: string }) {
  const [record, setRecord] = useState<{ credit: Credit; choices: { id: string; label: string }[]; nptel: boolean } | null>(null);
  const [draft, setDraft] = useState<CreditDraft | null>(null);
  const [message, setMessage] = useState('');
  const read = (v: unknown) => {
    const r = (v ?? {}) as { credit?: unknown; choices?: unknown; nptel?: unknown };
    const credit = readCredit(r.credit);
    const choices = Array.isArray(r.choices) ? (r.choices as { id: string; label: string }[]) : [];
    setRecord({ credit, choices, nptel: r.nptel === true });
    setDraft(draftOf(credit));
  };
  useEffect(() => {
    api(coursePath(slug, 'video-credit')).then(read, () => setRecord(null));
  }, [slug]);
  const changed = !!record && !!draft && !sameDraft(draft, draftOf(record.credit));
  useDirty(changed);
  if (!record || !draft) return null;
  const set = (k: keyof CreditDraft, v: string) => setDraft({ ...draft, [k]: v.slice(0, k === 'licence' ? 60 : CREDIT_LIMITS[k]) });
  const save = async (body: unknown, done: string) => {
    try {
      read(await api(coursePath(slug, 'video-credit'), { method: 'POST', body }));
      setMessage(translate(done));
    } catch (e) {
      setMessage(errorText(e));
    }
  };
  const preview: Credit = { ...record.credit, ...draft, licence: { ...record.credit.licence, id: draft.licence, label: record.choices.find((c) => c.id === draft.licence)?.label ?? '' } };
  const note = importNoteKey(record.credit, record.nptel);
  const ownAmong = courseLicence && record.choices.some((c) => c.id === courseLicence) && courseLicence !== draft.licence;
  return (
    <section className="cp-credit-editor" data-credit-editor>
      <h2 className="set-label">{translate('vc.title')}</h2>
      {note && <p className="v3-sub">{translate(note)}</p>}
      {(['lecturer', 'institute', 'source', 'course'] as const).map((k) => (
        <label key={k} className="cp-field">
          {translate(`vc.f.${k}`)}
          <input value={draft[k]} maxLength={CREDIT_LIMITS[k]} onChange={(e) => set(k, e.target.value)} />
        </label>
      ))}
      <fieldset>
        <legend>{translate('vc.f.licence')}</legend>
        {record.choices.map((c) => (
          <label key={c.id} className="cp-choice">
            <input type="radio" name="vc-licence" checked={draft.licence === c.id} onChange={() => set('licence', c.id)} />
            {c.label} <span className="v3-sub">{translate(licenceSubKey(c.id))}</span>
          </label>
        ))}
      </fieldset>
      {record.nptel && draft.licence !== 'cc-by-nc-sa-4.0' && <p className="cp-error">{translate('vc.nptelWarn')}</p>}
      {ownAmong && (
        <p>
          {translate('fp.vc.differs')}{' '}
          <button type="button" className="pane-btn" onClick={() => set('licence', courseLicence)}>
            {translate('vc.useCourse')}
          </button>
        </p>
      )}
      <p className="v3-sub">{translate('vc.studentsSee')}</p>
      <CreditLine credit={preview} title={title} original={false} />
      <p className="v3-sub">{translate('fp.vc.originalNote')}</p>
      <button type="button" className="v3-btn" disabled={!changed} onClick={() => void save(draft, 'vc.saved')}>
        {translate('vc.save')}
      </button>
      {record.credit.set && (
        <button type="button" className="pane-btn" onClick={() => void save({ reset: true }, 'vc.wasReset')}>
          {translate('vc.reset')}
        </button>
      )}
      {message && <p role="status">{message}</p>}
    </section>
  );
}
