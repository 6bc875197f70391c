// Bringing a course from a Moodle backup: a check that makes nothing, then the import as a draft, with the report.
import { useState } from 'react';
import { api, toApiError } from '../../frame/apiCore';
import { apiPath } from '../../frame/outbox';
import { ErrorLine, Head, Warn, pickedFile, projectLine, t } from './parts';
import { fileBase64, shownError, sizeText } from './prep';
import { MOODLE_ACCEPT, MOODLE_MAX_BYTES, countedKind, kindKey, reasonKey, reportParts, splitBox, type Report, type ReportItem } from './moodle';

interface Answer {
  title?: string;
  sections?: number;
  lessons?: number;
  files?: number;
  quizzes?: number;
  questions?: number;
  slug?: string;
  project?: { repo?: string; error?: string; shared?: boolean };
  report?: Report;
}

const STEPS = [1, 2, 3, 4];

export function MoodleImport({ onBack, onOpen }: { onBack: () => void; onOpen: (slug: string) => void }) {
  const [file, setFile] = useState<File | null>(null);
  const [title, setTitle] = useState('');
  const [status, setStatus] = useState('');
  const [error, setError] = useState('');
  const [people, setPeople] = useState(false);
  const [checked, setChecked] = useState<Answer | null>(null);
  const [made, setMade] = useState<Answer | null>(null);

  const send = async (dry: boolean) => {
    if (!file || status) return;
    setError('');
    setPeople(false);
    setStatus('mi.reading');
    try {
      const data = await fileBase64(file);
      setStatus('mi.sending');
      const a = (await api<Answer>(apiPath('courses', 'import-moodle'), { method: 'POST', body: { name: file.name, data, title: title.trim().slice(0, 120), dry } })) ?? {};
      if (dry) setChecked(a);
      else setMade(a);
    } catch (e) {
      setPeople(toApiError(e).status === 422);
      setError(shownError(e));
    } finally {
      setStatus('');
    }
  };

  if (made) {
    return (
      <section className="cprep mi" data-screen="moodle" data-made>
        <h1>{t('mi.madeH', { title: made.title ?? '' })}</h1>
        <p>{t('mi.madeNote', { sections: made.sections ?? 0, lessons: made.lessons ?? 0, quizzes: made.quizzes ?? 0, questions: made.questions ?? 0 })}</p>
        <p>{t('mi.madeDraft')}</p>
        <p>
          {projectLine(made.project)}
          {made.project?.shared ? ` ${t('ft14.projShared')}` : ''}
        </p>
        <button type="button" className="pane-btn primary" disabled={!made.slug} onClick={() => made.slug && onOpen(made.slug)}>
          {t('mi.openTeaching')}
        </button>
        <ReportView report={made.report} />
      </section>
    );
  }

  const size = file ? sizeText(file.size) : null;
  return (
    <section className="cprep mi" data-screen="moodle">
      <Head back={t('mi.back')} onBack={onBack} title={t('mi.title')} />
      <p>{t('mi.promise')}</p>
      <div className="mi-boxes">
        {['mi.well', 'mi.partly', 'mi.notIn'].map((k) => {
          const b = splitBox(t(k));
          return (
            <div key={k} className="cprep-box">
              {b.head && <h3>{b.head}</h3>}
              <p>{b.body}</p>
            </div>
          );
        })}
      </div>
      <h2>{t('mi.firstH')}</h2>
      <ol>
        {STEPS.map((i) => (
          <li key={i}>{t(`mi.step${i}`)}</li>
        ))}
      </ol>
      <label className="tch-field">
        <span>{t('mi.file')}</span>
        <input
          type="file"
          data-field="mbz"
          accept={MOODLE_ACCEPT}
          onChange={(e) => setFile(pickedFile(e, MOODLE_MAX_BYTES, t('mi.tooBig', { n: 100 }), setError))}
        />
        <small data-file>{file && size ? `${file.name} · ${t(size.key, { n: size.n })}` : t('mi.limit')}</small>
      </label>
      <label className="tch-field">
        <span>{t('mi.titleLabel')}</span>
        <input data-field="mi-title" value={title} maxLength={120} placeholder={t('mi.titlePh')} onChange={(e) => setTitle(e.target.value)} />
      </label>
      <div className="v3-btns">
        <button type="button" className="pane-btn" data-act="check" disabled={!file || !!status} onClick={() => void send(true)}>
          {t('mi.check')}
        </button>
        <button type="button" className="pane-btn primary" data-act="import" disabled={!file || !!status} onClick={() => void send(false)}>
          {t('mi.import')}
        </button>
      </div>
      {status && <p role="status">{t(status)}</p>}
      {people && (
        <div className="cprep-warn" data-people>
          <h3>{t('mi.peopleH')}</h3>
          <ol>
            {STEPS.map((i) => (
              <li key={i}>{t(`mi.step${i}`)}</li>
            ))}
          </ol>
        </div>
      )}
      <ErrorLine text={error} />
      {checked && (
        <section className="tch-sec" data-checked>
          <h2>{t('mi.checkH', { title: checked.title ?? '' })}</h2>
          <p>{t('mi.checkNote', { sections: checked.sections ?? 0, lessons: checked.lessons ?? 0, files: checked.files ?? 0 })}</p>
          <ReportView report={checked.report} />
        </section>
      )}
    </section>
  );
}

const itemKind = (i: ReportItem) => (countedKind(i.kind) ? `${t(kindKey(i.kind))} (${i.n ?? 1})` : t(kindKey(i.kind)));
const reason = (i: ReportItem) => t(reasonKey(i.code), { n: i.n ?? '', of: i.of ?? '', type: i.type ?? '', mb: i.mb ?? '' });

function ReportView({ report }: { report: Report | undefined }) {
  const r = reportParts(report);
  return (
    <div className="mi-report" data-report>
      <p>
        <span className="chip">{t('mi.cImported', { n: r.counts.imported })}</span> <span className="chip">{t('mi.cPartly', { n: r.counts.partly })}</span> <span className="chip">{t('mi.cNot', { n: r.counts.not })}</span>
      </p>
      {r.toFinish.length > 0 && (
        <>
          <h3>{t('mi.finishH')}</h3>
          <ol>
            {r.toFinish.map((i, n) => (
              <li key={n}>
                <small>
                  {t(`mi.st.${i.status === 'partly' ? 'partly' : 'not'}`)} · {i.section ?? ''}
                </small>{' '}
                {`${itemKind(i)}: ${i.title ?? ''}`} <small>{reason(i)}</small>
                {i.text && <p className="tch-note">{i.text}</p>}
              </li>
            ))}
          </ol>
        </>
      )}
      {r.done.length > 0 && (
        <details>
          <summary>{t('mi.doneH', { n: r.done.length })}</summary>
          <ul>
            {r.done.map((i, n) => (
              <li key={n}>
                {`${itemKind(i)}: ${i.title ?? ''}`}
                {i.code === 'hidden' && <small> {reason(i)}</small>}
              </li>
            ))}
          </ul>
        </details>
      )}
      {r.notes.map((n) => (
        <Warn key={n}>{t(`mi.note.${n}`)}</Warn>
      ))}
    </div>
  );
}
