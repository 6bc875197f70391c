// The dialog in which the person answers a tool's permission question; both buttons end it with `library_answer`.
import { useEffect, useMemo, useRef, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { Dialog, DialogFoot, useStudio, ErrorLine } from '../../frame/kit3';
import { libError } from './errors';
import { loadLibrary, readLibrary } from './model';
import { briefsPath, canAllow, isReady, needsCourse, postGrants, readAsk, readWords, scopeOf, wordsPath, type Words } from './ask';
import { libraryAnswer } from '../../frame/core/library';

type Rec = Record<string, unknown>;

export function teachingCourses(list: unknown): { slug: string; title: string }[] {
  return (Array.isArray(list) ? list : [])
    .map((c) => (c && typeof c === 'object' ? (c as Rec) : {}))
    .filter((c) => typeof c.slug === 'string' && c.slug !== '' && (c.teaching === true || c.role === 'teacher'))
    .map((c) => ({ slug: c.slug as string, title: typeof c.title === 'string' && c.title ? c.title : (c.slug as string) }));
}

export function LibraryAskDialog({ payload, onClose }: { payload: unknown; onClose: () => void }) {
  const ask = useMemo(() => readAsk(payload), [payload]);
  const raw = useStudio((s) => s.lib);
  const lib = readLibrary(raw);
  const libOff = useStudio((s) => s.libOff);
  const courses = teachingCourses(useStudio((s) => s.courses));
  const [course, setCourse] = useState('');
  const [brief, setBrief] = useState(0);
  const [briefs, setBriefs] = useState<{ id: number; title: string }[] | null>(null);
  const [words, setWords] = useState<Record<string, Words | null | undefined>>({});
  const [ticked, setTicked] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const generation = useRef(0);

  const tool = ask?.tool ?? '';
  const perms = ask?.perms ?? [];
  const permsKey = perms.join(',');
  const item = lib?.items.find((i) => i.id === tool) ?? null;
  const anyCourse = perms.some(needsCourse);
  const anyBrief = perms.some((a) => scopeOf(a) === 'brief');

  // The tool's name and permission texts come from the Library; a question may come before it was read.
  useEffect(() => {
    if (raw === null && !libOff) void loadLibrary();
  }, [raw, libOff]);

  // A new question starts from nothing chosen and nothing ticked.
  useEffect(() => {
    setCourse('');
    setBrief(0);
    setBriefs(null);
    setTicked([]);
    setError('');
    setBusy(false);
  }, [payload]);

  useEffect(() => {
    setBriefs(null);
    if (!anyBrief || !course) return;
    let live = true;
    api(briefsPath(tool, course)).then(
      (a) => live && setBriefs(readWords(a)?.briefs ?? []),
      (e) => live && setError(libError(e)),
    );
    return () => {
      live = false;
    };
  }, [tool, course, anyBrief]);

  useEffect(() => {
    const mine = ++generation.current;
    const choice = { course, brief };
    setWords({});
    for (const area of permsKey ? permsKey.split(',') : []) {
      if (!isReady(area, choice)) continue;
      api(wordsPath(tool, area, choice)).then(
        (a) => generation.current === mine && setWords((w) => ({ ...w, [area]: readWords(a) })),
        (e) => generation.current === mine && setError(libError(e)),
      );
    }
  }, [tool, permsKey, course, brief]);

  if (!ask) return null;
  const choice = { course, brief };

  const answer = () => {
    libraryAnswer(ask.req).catch(() => { /* the tool's question has already gone; there is no one left to answer */ });
    onClose();
  };
  const allow = async () => {
    setBusy(true);
    setError('');
    const done = await postGrants((path, body) => api(path, { method: 'POST', body }), tool, ticked, choice, words);
    if (done.ok) {
      answer();
      return;
    }
    setError(translate('lib.ask.cantAllow', { e: libError(done.error) }));
    setBusy(false);
  };
  const toggle = (area: string, on: boolean) => setTicked((t) => (on ? [...t.filter((a) => a !== area), area] : t.filter((a) => a !== area)));

  return (
    <Dialog title={translate('lib.ask.title', { tool: item?.name ?? tool })} className="library-ask">
      <p className="v3-lead">{translate('lib.ask.lead')}</p>
      {anyCourse &&
        (courses.length > 0 ? (
          <label className="v3-field">
            <span>{translate('lib.ask.whichCourse')}</span>
            <select
              data-ask="course"
              value={course}
              disabled={busy}
              onChange={(e) => {
                setCourse(e.target.value);
                setBrief(0);
              }}
            >
              <option value="">{translate('lib.chooseCourse')}</option>
              {courses.map((c) => (
                <option key={c.slug} value={c.slug}>
                  {c.title}
                </option>
              ))}
            </select>
          </label>
        ) : (
          <p className="v3-note">{translate('lib.ask.noCourse')}</p>
        ))}
      {anyBrief &&
        course &&
        briefs !== null &&
        (briefs.length > 0 ? (
          <label className="v3-field">
            <span>{translate('lib.ask.whichBrief')}</span>
            <select data-ask="brief" value={brief} disabled={busy} onChange={(e) => setBrief(Number(e.target.value))}>
              <option value={0}>{translate('lib.ask.chooseBrief')}</option>
              {briefs.map((b) => (
                <option key={b.id} value={b.id}>
                  {b.title}
                </option>
              ))}
            </select>
          </label>
        ) : (
          <p className="v3-note">{translate('lib.ask.noBrief')}</p>
        ))}
      <ul className="lib-ask-perms">
        {perms.map((area) => {
          const w = words[area];
          const label = w?.label || item?.perms.find((p) => p.id === area)?.text || area;
          return (
            <li key={area}>
              <label>
                <input
                  type="checkbox"
                  data-perm={area}
                  checked={ticked.includes(area)}
                  disabled={busy || !isReady(area, choice) || !w}
                  onChange={(e) => toggle(area, e.target.checked)}
                />
                <span>{label}</span>
              </label>
              {w?.body && <p className="v3-hint">{w.body}</p>}
            </li>
          );
        })}
      </ul>
      <p className="v3-note">{translate('lib.ask.nothingTicked')}</p>
      {error && (
        <ErrorLine className="v3-said is-err">
          {error}
        </ErrorLine>
      )}
      <DialogFoot>
        <button type="button" className="pane-btn" data-dismiss data-ask="not-now" onClick={answer}>
          {translate('lib.ask.notNow')}
        </button>
        <button type="button" className="primary" data-ask="allow" disabled={!canAllow(busy, ticked, choice, words)} onClick={() => void allow()}>
          {translate('lib.ask.allow')}
        </button>
      </DialogFoot>
    </Dialog>
  );
}
