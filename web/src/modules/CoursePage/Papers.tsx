// The course papers screen: the institute's form and the NPTEL proposal filled from the teacher's answers (which save
// themselves), the week names of a course begun from a blank page, and each paper saved as Word or PDF.
import { useEffect, useMemo, useReducer, useState } from 'react';
import { currentLanguage, currentLocale, translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { useDirty } from '../../frame/dirty';
import { Page } from '../../frame/Page';
import { COURSE_PAPERS, exportFile, showFolder } from '../../frame/exports';
import { coursePath } from './changes';
import { DORVIK_FIELDS, NPTEL_FIELDS, shownFields, type PaperField } from './paperFields';
import { createAutosave, orderedChecks, type Autosave, papersOf, saveThenFetch, suggestedFields, type Check, type Fields, type Paper, type Shape } from './papers';
import { ErrorLine } from '../../frame/kit3';

interface PapersRecord {
  fields: Fields;
  checks: Check[];
  suggested: string[];
  weeks: number;
  /** How many references the server found in the course's lessons. */
  referencesFound?: number;
  shape?: Shape;
  due?: { date?: string; for?: string };
  untitled?: boolean;
  weekList?: { section: string; topic: string }[];
}

const query = () => `?lang=${encodeURIComponent(currentLanguage())}`;

function FieldInput({ f, value, onChange }: { f: PaperField; value: unknown; onChange: (v: unknown) => void }) {
  const id = `pp-${f.key}`;
  if (f.kind === 'choice')
    return (
      <select id={id} value={String(value ?? '')} onChange={(e) => onChange(e.target.value)}>
        <option value="" />
        {f.options!.map(([k, label]) => (
          <option key={k} value={k}>
            {label}
          </option>
        ))}
      </select>
    );
  if (f.kind === 'several') {
    const on = Array.isArray(value) ? (value as string[]) : [];
    return (
      <span id={id}>
        {f.options!.map(([k, label]) => (
          <label key={k} className="cp-choice">
            <input type="checkbox" checked={on.includes(k)} onChange={(e) => onChange(e.target.checked ? [...on, k] : on.filter((x) => x !== k))} />
            {label}
          </label>
        ))}
      </span>
    );
  }
  if (f.kind === 'number') return <input id={id} type="number" min={0} max={20} value={String(value ?? '')} onChange={(e) => onChange(e.target.value === '' ? null : Math.min(20, Math.max(0, Number(e.target.value))))} />;
  if (f.kind === 'lines') return <textarea id={id} rows={4} value={Array.isArray(value) ? value.join('\n') : ''} onChange={(e) => onChange(e.target.value.split('\n'))} />;
  if (f.kind === 'text') return <textarea id={id} rows={3} value={String(value ?? '')} onChange={(e) => onChange(e.target.value)} />;
  return <input id={id} data-field={f.key} value={String(value ?? '')} onChange={(e) => onChange(e.target.value)} />;
}

export function PapersScreen({ slug }: { slug: string }) {
  const [record, setRecord] = useState<PapersRecord | null>(null);
  const [failure, setFailure] = useState('');
  const [message, setMessage] = useState('');
  const [saved, setSaved] = useState<string | null>(null);
  const [names, setNames] = useState<Record<string, string>>({});
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  useEffect(() => {
    api<PapersRecord>(coursePath(slug, 'papers') + query()).then(setRecord, (e) => setFailure(errorText(e)));
  }, [slug]);
  const autosave: Autosave | null = useMemo(
    () =>
      record &&
      createAutosave({
        queueKey: `papers:${slug}`,
        initial: record.fields ?? {},
        // the answer brings new checks; the answers shown stay as typed
        send: (fields) => api<PapersRecord>(coursePath(slug, 'papers') + query(), { method: 'POST', body: { fields } }).then((r) => setRecord(r)),
        onChange: redraw,
        onError: (e) => setMessage(errorText(e)),
      }),
    // one autosave per course, made when its record first arrives
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [slug, record === null],
  );
  useEffect(() => () => autosave?.stop(), [autosave]);
  useEffect(() => {
    if (!autosave) return;
    const onClose = () => void autosave.flush();
    window.addEventListener('kelm-before-close', onClose);
    return () => window.removeEventListener('kelm-before-close', onClose);
  }, [autosave]);
  useDirty(!!autosave && autosave.changed().length > 0);

  if (failure) return <Page title={translate('pp.title')}><ErrorLine>{failure}</ErrorLine></Page>;
  if (!record || !autosave) return <Page title={translate('pp.title')}><p className="v3-sub">{translate('csx.loading')}</p></Page>;
  const values = autosave.values();
  const status = autosave.status();

  const fetchFile = async (paper: Paper, ext: 'docx' | 'pdf') => {
    setMessage('');
    autosave.busy(true);
    try {
      const file = await saveThenFetch(autosave, () => api<{ name: string; data: string }>(coursePath(slug, 'papers', `${paper}.${ext}`)));
      if (!file) return;
      setSaved((await exportFile(COURSE_PAPERS, file.name, file.data, { base64: true })) || file.name);
    } catch (e) {
      setMessage(errorText(e));
    } finally {
      autosave.busy(false);
    }
  };
  const keepSuggestions = async () => {
    for (const [k, v] of Object.entries(suggestedFields(record.fields, record.suggested))) autosave.change(k, v);
    if (await autosave.flush()) setMessage(translate('pp.keptSug'));
  };
  const saveWeeks = async () => {
    autosave.busy(true);
    try {
      setRecord(await api<PapersRecord>(coursePath(slug, 'weeks') + query(), { method: 'POST', body: { names } }));
    } catch (e) {
      setMessage(errorText(e));
    } finally {
      autosave.busy(false);
    }
  };
  const fileButtons = (paper: Paper) => (
    <p>
      <button type="button" className="pane-btn" data-file={`${paper}.docx`} onClick={() => void fetchFile(paper, 'docx')}>
        {translate('pp.word')}
      </button>
      <button type="button" className="pane-btn" data-file={`${paper}.pdf`} onClick={() => void fetchFile(paper, 'pdf')}>
        {translate('pp.pdf')}
      </button>
    </p>
  );
  const form = (paper: 'dorvik' | 'nptel', fields: PaperField[]) => {
    const checks = orderedChecks(record.checks ?? [], paper);
    const refsFound = typeof record.referencesFound === 'number' && Number.isFinite(record.referencesFound) ? record.referencesFound : 0;
    const fine = checks.filter((c) => c.level === 'ok').length;
    return (
      <section key={paper} data-paper={paper}>
        <h2 className="set-label">{translate(`pp.${paper}`)}</h2>
        {shownFields(fields, values).map((f) => (
          <div key={f.key} className="cp-field">
            <label htmlFor={`pp-${f.key}`}>{f.label}</label>
            <FieldInput f={f} value={values[f.key]} onChange={(v) => autosave.change(f.key, v)} />
            {f.key === 'references' && <p className="v3-sub">{translate('pp.refsNote')}</p>}
            {f.key === 'references' && refsFound > 0 && <p className="v3-sub">{translate(refsFound === 1 ? 'pp.refsFoundOne' : 'pp.refsFound', { n: refsFound })}</p>}
          </div>
        ))}
        {paper === 'nptel' && (
          <>
            {[0, 1].map((i) => {
              const reviewers = Array.isArray(values.reviewers) ? (values.reviewers as Record<string, string>[]) : [{}, {}];
              return (
                <fieldset key={i}>
                  <legend>{`Reviewer ${i + 1} (from another institute)`}</legend>
                  {(['name', 'dept', 'inst', 'email'] as const).map((k) => (
                    <label key={k} className="cp-field">
                      {{ name: 'Name', dept: 'Dept.', inst: 'Institute', email: 'Email' }[k]}
                      <input
                        value={reviewers[i]?.[k] ?? ''}
                        onChange={(e) => autosave.change('reviewers', [0, 1].map((j) => (j === i ? { ...reviewers[j], [k]: e.target.value } : (reviewers[j] ?? {}))))}
                      />
                    </label>
                  ))}
                </fieldset>
              );
            })}
            <p className="v3-sub">{record.weeks === 1 ? translate('pp.nptelNoteOne') : translate('pp.nptelNote', { n: record.weeks })}</p>
          </>
        )}
        <h3>{translate(fine === 1 ? 'pp.fineOne' : 'pp.fineN', { n: fine })}</h3>
        <ul>
          {checks.map((c, i) => (
            <li key={i} data-level={c.level}>
              {translate(`pp.level.${c.level}`)}: {c.text}
            </li>
          ))}
        </ul>
        {fileButtons(paper)}
      </section>
    );
  };
  const shape = record.shape;
  return (
    <Page title={translate('pp.title')} sub={slug} teaching>
      <div data-screen="course-papers">
        {record.due && <p className="v3-sub">{record.due.date ? translate('pp.due', { date: new Date(`${record.due.date}T00:00:00`).toLocaleDateString(currentLocale(), { day: 'numeric', month: 'long', year: 'numeric' }), for: record.due.for ?? '' }) : translate('pp.dueUnknown')}</p>}
        <p className="v3-sub" data-autosave={status}>
          {translate(status === 'saving' ? 'pp.saving' : status === 'saved' ? 'pp.autoSaved' : 'pp.autoNote')}
        </p>
        {message && <p role="status">{message}</p>}
        {saved && (
          <p role="status" data-saved-file>
            {translate('pp.savedFile', { path: saved })}{' '}
            <button type="button" className="pane-btn" onClick={() => void showFolder(COURSE_PAPERS)}>
              {translate('pp.show')}
            </button>
          </p>
        )}
        {record.suggested?.length > 0 && autosave.changed().length === 0 && (
          <button type="button" className="pane-btn" onClick={() => void keepSuggestions()}>
            {translate('pp.keepSug')}
          </button>
        )}
        {record.untitled && (record.weekList ?? []).length > 0 && (
          <section>
            <h2 className="set-label">{translate('pp.nameWeeks')}</h2>
            {(record.weekList ?? []).map((w) => (
              <input key={w.section} maxLength={100} value={names[w.section] ?? w.topic} onChange={(e) => setNames({ ...names, [w.section]: e.target.value })} />
            ))}
            <button type="button" className="pane-btn" disabled={!(record.weekList ?? []).some((w) => (names[w.section] ?? w.topic).trim())} onClick={() => void saveWeeks()}>
              {translate('pp.saveTopics')}
            </button>
          </section>
        )}
        {form('dorvik', DORVIK_FIELDS)}
        {form('nptel', NPTEL_FIELDS)}
        {shape &&
          papersOf(shape)
            .filter((p) => p === 'kit' || p === 'plan' || p === 'dna')
            .map((p) => (
              <section key={p} data-paper={p}>
                <h2 className="set-label">{translate(`pp.${p}`)}</h2>
                <p className="v3-sub">{p === 'kit' ? `${translate('pp.kitH', { n: shape.days ?? 1 })} ${translate('pp.kitNote')}` : translate(p === 'plan' ? 'pp.planNote' : 'pp.dnaNote')}</p>
                {fileButtons(p)}
              </section>
            ))}
        <p className="v3-sub">{translate('pp.sendNote')}</p>
      </div>
    </Page>
  );
}
