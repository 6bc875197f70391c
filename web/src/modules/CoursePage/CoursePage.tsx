// The course page screen for a course's teachers: what students read before they join, the licence, the checks and
// rights before publishing, the changes waiting for a check, the outline, the video credit, publishing, the
// teachers and the class code.
import { useCallback, useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import './CoursePage.css';
import { translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { useDirty } from '../../frame/dirty';
import { confirmDialog, ErrorLine } from '../../frame/kit3';
import { Page } from '../../frame/Page';
import { go } from '../../frame/nav';
import { currentLanguage } from '../../i18n/lang';
import { canSavePage, coursePath, groupChanges, publishState, SUMMARY_MAX, type ChangeGroup } from './changes';
import { boxView, canJoin, codeToSend, readClassCode, serverAction, typedCode, type BoxAction, type ClassCode } from './classCode';
import { studioBar } from '../../frame/bar';
import { OutlineEditor, type Seen } from './Outline';
import { CreditEditor } from './Video';
import { readEdits, readPageRecord, readTeachers, type PageRecord, type Person, type TeacherList } from './pageRecord';

const langQuery = () => `?lang=${encodeURIComponent(currentLanguage())}`;

function useCall() {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');
  const run = useCallback(async <T,>(call: () => Promise<T>, done?: (v: T) => string | void) => {
    setBusy(true);
    setMessage('');
    try {
      const v = await call();
      const m = done?.(v);
      if (m) setMessage(m);
      return v;
    } catch (e) {
      setMessage(errorText(e));
      return undefined;
    } finally {
      setBusy(false);
    }
  }, []);
  return { busy, message, run };
}

export function CoursePageScreen({ slug }: { slug: string }) {
  const [page, setPage] = useState<PageRecord | null>(null);
  const [failure, setFailure] = useState('');
  const [summary, setSummary] = useState('');
  const [description, setDescription] = useState('');
  const [ai, setAi] = useState<string | null>(null);
  const [licence, setLicence] = useState('');
  const [credits, setCredits] = useState('');
  const [edits, setEdits] = useState<{ own: boolean; groups: ChangeGroup[]; waiting: number; ahead: boolean } | null>(null);
  const [showAll, setShowAll] = useState(false);
  const { busy, message, run } = useCall();

  const took = useCallback((p: PageRecord) => {
    setPage(p);
    setSummary(p.summary ?? '');
    setDescription(p.description ?? '');
    setLicence(p.licence?.id ?? '');
    setAi(null);
  }, []);
  const loadEdits = useCallback(() => {
    api(coursePath(slug, 'edits')).then(
      (v) => {
        const r = readEdits(v);
        setEdits(r && { own: r.own, groups: groupChanges(r.waiting), waiting: r.waiting.length, ahead: r.ahead });
      },
      () => setEdits(null),
    );
  }, [slug]);
  useEffect(() => {
    api(coursePath(slug, 'page') + langQuery()).then(
      (v) => {
        const p = readPageRecord(v);
        if (p) took(p);
        else setFailure(translate('cpg.unreadable'));
      },
      (e) => setFailure(errorText(e)),
    );
    loadEdits();
  }, [slug, took, loadEdits]);

  const textChanged = !!page && (summary !== (page.summary ?? '') || description !== (page.description ?? ''));
  const licenceChanged = !!page && licence !== (page.licence?.id ?? '');
  const unsaved = textChanged || licenceChanged;
  useDirty(unsaved);
  if (failure) return <Page title={translate('cpg.title')}><ErrorLine>{failure}</ErrorLine></Page>;
  if (!page) return <Page title={translate('cpg.title')}><p className="v3-sub">{translate('csx.loading')}</p></Page>;

  const pub = publishState(page, unsaved);
  const seen: Seen = edits ? (edits.own ? 'on-check' : 'now') : null;
  const saveText = () =>
    run(
      () => api(coursePath(slug, 'page') + langQuery(), { method: 'POST', body: { summary, description, ai: ai !== null } }),
      (v) => {
        const p = readPageRecord(v);
        if (!p) return translate('cpg.unreadable');
        took(p);
        return translate(p.desc?.by === 'ai' ? 'cpg.checkedAi' : 'cpg.checkedBy', { who: p.desc?.checkedBy ?? '' });
      },
    );
  const draft = async () => {
    if (textChanged && !(await confirmDialog(translate('cpg.draftReplace')))) return;
    await run(
      () => api(coursePath(slug, 'page', 'draft'), { method: 'POST', body: {} }),
      (v) => {
        const d = (v && typeof v === 'object' ? v : {}) as { summary?: unknown; description?: unknown; model?: unknown };
        if (typeof d.summary !== 'string' || typeof d.description !== 'string') return translate('cpg.unreadable');
        setSummary(d.summary.slice(0, SUMMARY_MAX));
        setDescription(d.description);
        setAi(typeof d.model === 'string' ? d.model : '');
      },
    );
  };
  const saveLicence = (body: Record<string, unknown>) =>
    run(
      () => api(coursePath(slug, 'licence') + langQuery(), { method: 'POST', body }),
      (v) => {
        const p = readPageRecord(v);
        if (!p) return translate('cpg.unreadable');
        took(p);
        loadEdits();
        return translate(p.licence?.pending ? 'cpg.licWaits' : 'cpg.licSaved');
      },
    );
  const publish = async (flag: boolean) => {
    if (flag && !(await confirmDialog(translate('cpg.publishAsk')))) return;
    await run(
      () => api(coursePath(slug, 'publish') + langQuery(), { method: 'POST', body: { publish: flag } }),
      (v) => {
        const p = readPageRecord(v);
        if (!p) return translate('cpg.unreadable');
        took(p);
      },
    );
  };
  const checkedPublish = async () => {
    if (!(await confirmDialog(translate('cpg.editsAsk')))) return;
    await run(() => api(coursePath(slug, 'edits', 'publish'), { method: 'POST', body: { publish: true } }), () => {
      loadEdits();
      return translate('cpg.editsDone');
    });
  };
  const checks = [...page.checks].sort((a, b) => Number(a.ok) - Number(b.ok) || Number(b.must) - Number(a.must));
  const embeds = Object.entries(page.rights?.embeds ?? {})
    .map(([host, n]) => `${host} (${n})`)
    .join(', ');
  const lic = page.licence;

  return (
    <Page title={page.title} sub={translate('cpg.title')} teaching>
      <div className="cp-page" data-screen="course-page">
        <p className="cp-status-box" data-course-status={page.status}>
          {page.status === 'publish' ? translate('cpg.isPublished', { n: page.students }) : translate('cpg.isDraft')}
        </p>
        <nav className="cp-links">
          <button type="button" className="pane-btn" onClick={() => go({ kind: 'coursepage', slug, page: 'papers' })}>
            {translate('pp.title')}
          </button>
          <button type="button" className="pane-btn" onClick={() => go({ kind: 'coursepage', slug, page: 'audio' })}>
            {translate('aud.title')}
          </button>
        </nav>
        {message && (
          <p role="status" data-page-message>
            {message}
          </p>
        )}

        <section>
          <h2 className="set-label">{translate('cpg.about')}</h2>
          <label className="cp-field">
            {translate('cpg.summary')}
            <input value={summary} maxLength={SUMMARY_MAX} onChange={(e) => setSummary(e.target.value)} />
          </label>
          <label className="cp-field">
            {translate('cpg.description')}
            <textarea rows={6} value={description} onChange={(e) => setDescription(e.target.value)} />
          </label>
          {ai !== null && <p className="v3-sub">{translate('cpg.aiNote', { model: ai })}</p>}
          {!page.desc && <p className="v3-sub">{translate(page.fromMoodle ? 'ft14.moodleText' : page.fromSeed ? 'cpg.seedText' : 'ft14.oldText')}</p>}
          <button type="button" className="pane-btn" disabled={busy} onClick={() => void draft()}>
            {translate('cpg.draft')}
          </button>
          <button type="button" className="v3-btn" disabled={busy || !canSavePage(textChanged, description)} onClick={() => void saveText()}>
            {translate('cpg.save')}
          </button>
        </section>

        <section>
          <h2 className="set-label">{translate('cpg.licence')}</h2>
          {!lic.set && <p className="v3-sub">{translate('cpg.licDefault')}</p>}
          {lic.nptel && <p className="v3-sub">{translate('cpg.licNptel', { source: lic.nptelSource ?? 'NPTEL' })}</p>}
          {lic.set && lic.id && lic.id !== lic.default && <p className="cp-error">{translate(lic.nptel ? 'fp.lic.wasOther' : 'cpg.licConflict')}</p>}
          {lic.pending && (
            <p>
              {translate('cpg.licPending', { label: lic.pending.label, who: lic.pending.byName })}{' '}
              {lic.mayConfirm && (
                <>
                  <button type="button" className="pane-btn" onClick={() => void saveLicence({ confirm: true })}>
                    {translate('cpg.confirm')}
                  </button>
                  <button type="button" className="pane-btn" onClick={() => void saveLicence({ decline: true })}>
                    {translate('cpg.decline')}
                  </button>
                </>
              )}
            </p>
          )}
          {lic.choices.map((c) => (
            <label key={c.id} className="cp-choice" title={lic.nptel && c.id !== lic.default ? translate('fp.lic.notNptel') : undefined}>
              <input type="radio" name="cp-licence" checked={licence === c.id} disabled={lic.nptel && c.id !== lic.default} onChange={() => setLicence(c.id)} />
              {c.label} <span className="v3-sub">{translate(`cpg.lic.${c.id}`)}</span>
            </label>
          ))}
          <label className="cp-field">
            {translate('cpg.credits')}
            <input value={credits} maxLength={200} onChange={(e) => setCredits(e.target.value)} />
          </label>
          <button type="button" className="v3-btn" disabled={busy || !licence || (lic.set && !licenceChanged)} onClick={() => void saveLicence({ id: licence, note: credits, confirm: lic.mayConfirm })}>
            {translate('cpg.saveLicence')}
          </button>
        </section>

        {edits?.own && (edits.waiting > 0 || edits.ahead) && (
          <section data-edits>
            <h2 className="set-label">{translate('cpg.edits')}</h2>
            <ul>
              {(showAll ? edits.groups : edits.groups.slice(0, 5)).map((g) => (
                <li key={`${g.kind} ${g.number}`}>
                  {g.kind} {g.number}
                  {g.title && ` “${g.title}”`}: {g.changes.map((c) => translate(`fp.e.c${c}`)).join(', ')}
                  {g.times > 1 && ` · ${translate('fp.e.times', { n: g.times })}`}
                  {g.by.length > 0 && ` · ${g.by.map((b) => (b === 'the course site' ? translate('fp.e.site') : b)).join(', ')}`}
                </li>
              ))}
            </ul>
            {!showAll && edits.groups.length > 5 && (
              <button type="button" className="pane-btn" onClick={() => setShowAll(true)}>
                {translate('fp.e.all')}
              </button>
            )}
            <button type="button" className="v3-btn" disabled={busy} onClick={() => void checkedPublish()}>
              {translate('cpg.checkedPublish')}
            </button>
          </section>
        )}

        <OutlineEditor slug={slug} seen={seen} waiting={edits?.waiting ?? 0} onChanged={loadEdits} />

        <CreditEditor slug={slug} courseLicence={page.licence?.id ?? null} title={page.title} />

        <section>
          <h2 className="set-label">{translate('cpg.before')}</h2>
          <ul className="cp-checks">
            {checks.map((c, i) => (
              <li key={i} data-ok={c.ok}>
                {c.ok ? '✓' : c.must ? '✗' : '○'} {c.text}
              </li>
            ))}
          </ul>
          {(page.rights?.uncredited ?? []).map((u, i) => (
            <p key={i} className="v3-sub">
              {u.lesson}: {u.src}
            </p>
          ))}
          {(page.rights?.sourcesUnknown ?? []).length > 0 && <p className="v3-sub">{(page.rights?.sourcesUnknown ?? []).join(', ')}</p>}
          <p className="v3-sub">{translate('cpg.rightsHow')}</p>
          {embeds && <p className="v3-sub">{translate('cpg.rightsEmbeds', { hosts: embeds })}</p>}
          <p className="v3-sub">{translate('cpg.picture')}</p>
          {pub.why && <p className="cp-error">{translate(pub.why)}</p>}
          {page.status === 'publish' ? (
            <button type="button" className="pane-btn" disabled={busy || !pub.unpublish} onClick={() => void publish(false)}>
              {translate('cpg.unpublish')}
            </button>
          ) : (
            <button type="button" className="v3-btn" data-publish-course disabled={busy || !pub.publish} onClick={() => void publish(true)}>
              {translate('cpg.publish')}
            </button>
          )}
        </section>

        <Teachers slug={slug} />
        <ClassCodeBox slug={slug} />
      </div>
    </Page>
  );
}

function Teachers({ slug }: { slug: string }) {
  const [r, setR] = useState<TeacherList | null>(null);
  const [pick, setPick] = useState('');
  const [pickCo, setPickCo] = useState('');
  const { busy, message, run } = useCall();
  useEffect(() => {
    api(coursePath(slug, 'instructors')).then((v) => setR(readTeachers(v)), () => setR(null));
  }, [slug]);
  if (!r) return null;
  const call = (body: Record<string, unknown>, done: string) =>
    run(() => api(coursePath(slug, 'instructors'), { method: 'POST', body }), (v) => {
      const next = readTeachers(v);
      if (!next) return translate('cpg.unreadable');
      setR(next);
      return translate(done);
    });
  const listed = new Set(r.instructors.map((i) => i.id));
  const coChoices = [...r.former, ...r.candidates.filter((c) => !listed.has(c.id) && !r.former.some((f) => f.id === c.id))];
  const remove = async (p: Person) => {
    if (await confirmDialog(translate('co.removeAsk', { name: p.name }))) await call({ remove: p.id }, 'co.removed');
  };
  return (
    <section data-teachers>
      <h2 className="set-label">{translate('co.title')}</h2>
      <ul>
        {r.instructors.map((p) => (
          <li key={p.id}>
            {p.name}
            {p.me && ` ${translate('co.you')}`}
            {p.role === 'coteacher' && ` · ${translate('co.coteacher')}`}{' '}
            {!p.me && r.instructors.length > 1 && (
              <button type="button" className="pane-btn" disabled={busy} onClick={() => void remove(p)}>
                {translate('co.remove')}
              </button>
            )}
          </li>
        ))}
      </ul>
      {r.candidates.length === 0 && coChoices.length === 0 ? (
        <p className="v3-sub">{translate('co.noneToAdd')}</p>
      ) : (
        <>
          <select aria-label={translate('co.add')} value={pick} onChange={(e) => setPick(e.target.value)}>
            <option value="" />
            {r.candidates.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </select>
          <button type="button" className="pane-btn" disabled={busy || !pick} onClick={() => void call({ add: pick }, 'co.added')}>
            {translate('co.add')}
          </button>
          <select aria-label={translate('co.addCo')} value={pickCo} onChange={(e) => setPickCo(e.target.value)}>
            <option value="" />
            {coChoices.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </select>
          <button type="button" className="pane-btn" disabled={busy || !pickCo} onClick={() => void call({ add: pickCo, as: 'coteacher' }, 'co.coAdded')}>
            {translate('co.addCo')}
          </button>
        </>
      )}
      {message && <p role="status">{message}</p>}
    </section>
  );
}

const ACTION_WORDS: Record<BoxAction, string> = { copy: 'code.copy', new: 'code.new', off: 'code.off', make: 'code.make' };

export function ClassCodeBox({ slug }: { slug: string }) {
  const [record, setRecord] = useState<ClassCode | null>(null);
  const { busy, message, run } = useCall();
  useEffect(() => {
    api(coursePath(slug, 'class-code')).then((v) => setRecord(readClassCode(v)), () => setRecord(null));
  }, [slug]);
  if (!record) return null;
  const view = boxView(record);
  const act = async (a: BoxAction) => {
    if (a === 'copy') {
      await run(() => navigator.clipboard.writeText(view.shown ?? ''), () => translate('code.copied'));
      return;
    }
    const ask = view.asks[a];
    if (ask && !(await confirmDialog(translate(ask)))) return;
    await run(() => api(coursePath(slug, 'class-code'), { method: 'POST', body: { action: serverAction(a) } }), (v) => void setRecord(readClassCode(v)));
  };
  return (
    <section data-class-code>
      <h2 className="set-label">{translate('code.title')}</h2>
      {view.shown && <p className="cp-code">{view.shown}</p>}
      <p className="v3-sub">{translate(view.note, { n: record.joined })}</p>
      {view.actions.map((a) => (
        <button key={a} type="button" className="pane-btn" disabled={busy} onClick={() => void act(a)}>
          {translate(ACTION_WORDS[a])}
        </button>
      ))}
      {message && <p role="status">{message}</p>}
    </section>
  );
}

/**
 * The students' join box; tells the host which course was joined. The host may frame it with its own heading, name
 * its field, offer a way to cancel and have the field take the focus when shown. Joining goes through the shell's own
 * join, so the person's courses are read again after it.
 */
export function JoinBox({
  onJoined,
  label = translate('code.joinTitle'),
  intro,
  onCancel,
  className,
  focus = false,
}: {
  onJoined: (slug: string) => void;
  label?: string;
  intro?: ReactNode;
  onCancel?: () => void;
  className?: string;
  focus?: boolean;
}) {
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [said, setSaid] = useState<{ text: string; alert: boolean } | null>(null);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (focus) field.current?.focus();
  }, [focus]);
  useEffect(() => {
    const onJoin = () => {
      field.current?.scrollIntoView({ block: 'center' });
      field.current?.focus();
    };
    window.addEventListener('kelm-join', onJoin);
    return () => window.removeEventListener('kelm-join', onJoin);
  }, []);
  const join = async (e: FormEvent) => {
    e.preventDefault();
    if (!canJoin(code, busy)) return;
    const sent = codeToSend(code);
    if (!sent) return setSaid({ text: translate('sbar5.code.notCode', { typed: code.trim().slice(0, 24) }), alert: true });
    setBusy(true);
    setSaid(null);
    try {
      const shell = studioBar.get().app?.join;
      const r = shell ? await shell(sent, false) : await api<{ slug: string; title: string; already?: boolean }>('/v1/join', { method: 'POST', body: { code: sent } });
      setCode('');
      setSaid({ text: translate(r.already ? 'code.already' : 'code.joined', { course: r.title }), alert: false });
      onJoined(r.slug);
    } catch (err) {
      setSaid({ text: errorText(err), alert: true });
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className={className} data-join aria-label={label} onSubmit={(e) => void join(e)}>
      {intro ?? <h2 className="set-label">{label}</h2>}
      <input
        ref={field}
        data-join-field
        type="text"
        name="code"
        autoComplete="off"
        spellCheck={false}
        aria-label={label}
        value={code}
        placeholder={translate('fp.join.eg')}
        onChange={(e) => setCode(typedCode(e.target.value))}
      />
      {said?.alert && <ErrorLine>{said.text}</ErrorLine>}
      <div className="v3-btns">
        <button type="submit" className="primary" disabled={!canJoin(code, busy)}>
          {translate('code.join')}
        </button>
        {onCancel && (
          <button type="button" className="pane-btn" onClick={onCancel}>
            {translate('common.cancel')}
          </button>
        )}
      </div>
      {said && !said.alert && <p role="status">{said.text}</p>}
    </form>
  );
}
