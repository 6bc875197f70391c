// A lesson's lecture text from its slides or notes (read by the server, or by the campus AI in a paid run), and the
// course's list of sources with a reading listed by hand.
import { useState } from 'react';
import { api } from '../../frame/apiCore';
import { record_help_fact } from '../../frame/aihelp/record';
import { Dialog, confirmDialog } from '../../frame/kit3';
import { SLIDES_MAX_BYTES } from './moodle';
import { ErrorLine, Progress, Warn, openInApp, pickedFile, t, units, useRunFollower } from './parts';
import { POLL_MS, clock, coursePath, fileBase64, isRunning, postRun, runDone, shownError, sizeText, stopRun, type PrepLesson, type PrepRecord, type Run } from './prep';

interface ReadResult {
  source?: string;
  timed?: boolean;
  passages?: [number, string][];
  pagesTotal?: number;
  scanned?: boolean;
  model?: string;
  lang?: string;
}
interface Offer {
  read?: { on?: boolean; pending?: string; pages?: number; tokens?: number; cap?: number };
  pagesTotal?: number;
}

export const titleFromFile = (name: string) => name.replace(/\.pdf$/i, '');

/** A read run's result as the dialog shows it: not timed, scanned, with the run's model and language. */
export function runReadResult(run: Run, offer: Offer): ReadResult | null {
  const r = (run.result ?? {}) as { source?: string; passages?: [number, string][]; pages?: unknown[]; model?: string; lang?: string };
  if (!r.source || !Array.isArray(r.passages) || !r.passages.length) return null;
  return { source: r.source, timed: false, scanned: true, passages: r.passages, pagesTotal: offer.pagesTotal ?? (Array.isArray(r.pages) ? r.pages.length : r.passages.length), model: r.model, lang: r.lang };
}

export function SlidesDialog({ slug, lesson, rec, onClose }: { slug: string; lesson: PrepLesson; rec: PrepRecord; onClose: (changed: boolean) => void }) {
  const [kind, setKind] = useState<'slides' | 'notes'>('slides');
  const [title, setTitle] = useState('');
  const [by, setBy] = useState(rec.lecturer ?? '');
  const [licence, setLicence] = useState('own');
  const [file, setFile] = useState<File | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [result, setResult] = useState<ReadResult | null>(null);
  const [offer, setOffer] = useState<Offer | null>(null);
  const [scanned, setScanned] = useState(false);
  const [run, setRun] = useState<Run | null>(null);
  const [nothing, setNothing] = useState(false);
  const [kept, setKept] = useState<number | null>(null);
  const ai = !!result?.model;
  const licences = rec.licences?.length ? rec.licences : [{ id: 'own', label: t('prep.lic.own') }];
  const unknown = licence === 'unknown';

  useRunFollower(slug, run, POLL_MS, setRun, (r) => {
    setRun(null);
    const read = r && String(r.id) === String(run?.id) ? runReadResult(r, offer ?? {}) : null;
    if (read) setResult(read);
    else setNothing(true);
  });

  const read = async () => {
    if (!file) return;
    setBusy(true);
    setError('');
    try {
      const data = await fileBase64(file);
      const a = (await api<ReadResult & Offer>(coursePath(slug, 'lessons', lesson.slug, 'slides'), { method: 'POST', body: { name: file.name, data, title: title.trim(), by, licence, kind } })) ?? {};
      if (Array.isArray(a.passages)) setResult(a);
      else if (a.read?.on) setOffer(a);
      else setScanned(true);
    } catch (e) {
      setError(shownError(e));
    } finally {
      setBusy(false);
    }
  };
  const startRead = async () => {
    setError('');
    try {
      const a = await postRun(slug, { job: 'read-pages', pending: offer?.read?.pending, start: true, cap: offer?.read?.cap });
      if (a.run) setRun(a.run);
    } catch (e) {
      setError(shownError(e));
    }
  };
  const keep = async () => {
    if (!result) return;
    setBusy(true);
    setError('');
    try {
      const a = await api<{ kept?: number }>(coursePath(slug, 'lessons', lesson.slug, 'lecture-text'), {
        method: 'POST',
        body: { source: result.source, timed: !!result.timed, passages: result.passages ?? [], ai, aiModel: result.model ?? null, lang: result.lang ?? 'en' },
      });
      setKept(a?.kept ?? 0);
      if (ai) record_help_fact('L', 'draft', slug);
    } catch (e) {
      setError(shownError(e));
    } finally {
      setBusy(false);
    }
  };
  const close = async () => {
    if (ai && kept === null && !(await confirmDialog(t('prep.dropRead'), t('prep.dropReadYes')))) return;
    onClose(kept !== null || !!result);
  };
  const size = file ? sizeText(file.size) : null;

  return (
    <Dialog title={t('prep.slidesTitle', { title: lesson.title })} className="cprep-dialog">
      {!result && !offer && !scanned && (
        <div data-slides-form>
          <div role="radiogroup" className="v3-btns">
            {(['slides', 'notes'] as const).map((k) => (
              <label key={k}>
                <input type="radio" name="slides-kind" checked={kind === k} onChange={() => setKind(k)} /> {t(`prep.kind.${k}`)}
              </label>
            ))}
          </div>
          <input aria-label={t('prep.srcTitle')} placeholder={t('prep.srcTitle')} value={title} onChange={(e) => setTitle(e.target.value)} />
          <input aria-label={t('prep.whose')} placeholder={t('prep.whose')} value={by} onChange={(e) => setBy(e.target.value)} />
          <select aria-label={t('prep.licence')} value={licence} onChange={(e) => setLicence(e.target.value)}>
            {licences.map((l) => (
              <option key={l.id} value={l.id}>
                {l.label}
              </option>
            ))}
            <option value="unknown">{t('prep.lic.unknown')}</option>
          </select>
          {unknown && <Warn>{t('prep.unknownNote')}</Warn>}
          <input
            type="file"
            accept="application/pdf,.pdf"
            onChange={(e) => {
              const f = pickedFile(e, SLIDES_MAX_BYTES, t('prep.tooBig', { n: 30 }), setError);
              setFile(f);
              if (f && !title) setTitle(titleFromFile(f.name));
            }}
          />
          {file && size && <small>{t(size.key, { n: size.n })}</small>}
          <button type="button" className="pane-btn primary" disabled={!file || !title.trim() || busy} onClick={() => void read()}>
            {t('prep.readIt')}
          </button>
        </div>
      )}
      {scanned && <p>{t('prep.scanned')}</p>}
      {offer && !result && (
        <div data-read-offer>
          <Warn>{t('prep.picturesOnly', { n: offer.pagesTotal ?? 0 })}</Warn>
          <p>{t('prep.readPlan', { pages: offer.read?.pages ?? 0, tokens: units(offer.read?.tokens), cap: units(offer.read?.cap) })}</p>
          {(offer.read?.pages ?? 0) < (offer.pagesTotal ?? 0) && <p className="tch-note">{t('prep.readFirst', { n: offer.read?.pages ?? 0 })}</p>}
          <p className="tch-note">{t('prep.readNote')}</p>
          {isRunning(run) ? (
            <>
              <p>{t('prep.readingPages', { n: runDone(run) + 1, total: run.total ?? 0 })}</p>
              <Progress run={run} />
              <p className="tch-note">{t('prep.used', { n: units(run.used) })}</p>
              <button type="button" className="pane-btn" onClick={() => void stopRun(slug).catch(() => null)}>
                {t('prep.stop')}
              </button>
            </>
          ) : nothing ? (
            <p>{t('prep.readNothing')}</p>
          ) : (
            <button type="button" className="pane-btn primary" onClick={() => void startRead()}>
              {t('prep.readAi')}
            </button>
          )}
        </div>
      )}
      {result && (
        <div data-read-result>
          {ai && <p className="tch-note">{t('prep.aiReadNote', { model: result.model ?? '' })}</p>}
          <p>{t(result.timed ? 'prep.readTimed' : 'prep.readPages', { n: result.passages?.length ?? 0, pages: result.pagesTotal ?? 0 })}</p>
          <ol className="prep-passages">
            {(result.passages ?? []).map(([at, text], i) => (
              <li key={i}>
                <small>{result.timed ? clock(at) : t('prep.slideN', { n: i + 1 })}</small> {ai && <span className="chip">AI</span>} {text}
              </li>
            ))}
          </ol>
          <p className="tch-note">{t(unknown ? 'prep.unknownBlock' : 'prep.useNote')}</p>
          {kept !== null ? (
            <p role="status">{t('prep.kept', { n: kept })}</p>
          ) : (
            <button type="button" className="pane-btn primary" disabled={unknown || busy} onClick={() => void keep()}>
              {t('prep.useText')}
            </button>
          )}
        </div>
      )}
      <ErrorLine text={error} />
      <button type="button" className="pane-btn" disabled={isRunning(run)} onClick={() => void close()}>
        {t(kept !== null ? 'prep.done' : 'prep.cancel')}
      </button>
    </Dialog>
  );
}

export function SourcesList({ slug, rec, onChanged }: { slug: string; rec: PrepRecord; onChanged: () => void }) {
  const empty = { title: '', url: '', by: '', licence: 'unknown' };
  const [form, setForm] = useState<typeof empty | null>(null);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const list = [...(rec.sources ?? [])].reverse();
  const lessonTitle = (s: string | undefined) => rec.lessons.find((l) => l.slug === s)?.title ?? s ?? '';
  const licenceLabel = (id: string | undefined) => rec.licences?.find((l) => l.id === id)?.label ?? id ?? '';
  const list_ = async () => {
    if (!form) return;
    setBusy(true);
    setError('');
    try {
      await api(coursePath(slug, 'sources'), { method: 'POST', body: { title: form.title.trim(), by: form.by, url: form.url, licence: form.licence, kind: 'reading' } });
      setForm(empty);
      onChanged();
    } catch (e) {
      setError(shownError(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="tch-sec" data-sources>
      <ul>
        {list.map((s) => (
          <li key={s.id}>
            {s.url ? (
              <button type="button" className="page-link" onClick={() => openInApp(s.url)}>
                {s.title}
              </button>
            ) : (
              <span>{s.title}</span>
            )}{' '}
            <small>
              {[s.at, t(`prep.kind.${s.kind ?? 'other'}`), s.by].filter(Boolean).join(' · ')}
            </small>{' '}
            {s.licence === 'unknown' ? <span className="chip warn">{t('prep.lic.unknown')}</span> : <small>{licenceLabel(s.licence)}</small>} <small>{lessonTitle(s.lesson)}</small>
          </li>
        ))}
      </ul>
      {!form ? (
        <button type="button" className="pane-btn" onClick={() => setForm(empty)}>
          {t('prep.listReading')}
        </button>
      ) : (
        <div className="cprep-box">
          <input aria-label={t('prep.srcTitle')} placeholder={t('prep.srcTitle')} value={form.title} onChange={(e) => setForm({ ...form, title: e.target.value })} />
          <input aria-label={t('prep.link')} placeholder="https://" value={form.url} onChange={(e) => setForm({ ...form, url: e.target.value })} />
          <input aria-label={t('prep.whose')} placeholder={t('prep.whose')} value={form.by} onChange={(e) => setForm({ ...form, by: e.target.value })} />
          <select aria-label={t('prep.licence')} value={form.licence} onChange={(e) => setForm({ ...form, licence: e.target.value })}>
            <option value="unknown">{t('prep.lic.unknown')}</option>
            {(rec.licences ?? []).map((l) => (
              <option key={l.id} value={l.id}>
                {l.label}
              </option>
            ))}
          </select>
          <button type="button" className="pane-btn primary" disabled={!form.title.trim() || busy} onClick={() => void list_()}>
            {t('prep.listIt')}
          </button>
        </div>
      )}
      <ErrorLine text={error} />
    </section>
  );
}
