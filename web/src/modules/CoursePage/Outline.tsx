// The outline editor: sections and lessons, moved by dragging or Alt with an arrow, renamed, published, binned and
// brought back, a lesson's history with its diff and restore, and the lesson's quiz.
import { useCallback, useEffect, useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { confirmDialog, ErrorLine } from '../../frame/kit3';
import { useDirty } from '../../frame/dirty';
import { coursePath } from './changes';
import {
  applyOps,
  canStep,
  cleanTitle,
  didKey,
  dropOps,
  htmlText,
  lessonNumbers,
  lineDiff,
  readHistory,
  readOutlineAnswer,
  renameOps,
  stepOps,
  toggledStatus,
  type Outline,
  type OutlineOp,
  type Version,
} from './outline';
import { addChoice, markCorrect, moveItem, newQuestion, questionProblems, quizBody, quizProblems, readQuiz, removeChoice, type Question } from './quiz';

export type Seen = 'now' | 'on-check' | null;

type Item = { kind: 'section' | 'lesson'; id: string };

const localDate = (iso: string) => {
  const d = new Date(iso.length === 10 ? `${iso}T00:00:00` : iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleDateString(currentLocale(), { day: 'numeric', month: 'short', year: 'numeric' });
};

export function OutlineEditor({ slug, seen, waiting, onChanged }: { slug: string; seen: Seen; waiting: number; onChanged?: () => void }) {
  const [outline, setOutline] = useState<Outline | null>(null);
  const [failed, setFailed] = useState(false);
  const [note, setNote] = useState('');
  const [error, setError] = useState('');
  const [open, setOpen] = useState<{ lesson: string; part: 'history' | 'quiz' } | null>(null);
  // The section list of "Move to section" is drawn for one lesson at a time: a long course has many lessons.
  const [moving, setMoving] = useState<string | null>(null);
  const [naming, setNaming] = useState<{ at: string; label: string; value: string; ops: (typed: string) => OutlineOp[] } | null>(null);
  const flying = useRef(false);
  const dragged = useRef<Item | null>(null);
  const rows = useRef(new Map<string, HTMLElement>());

  const load = useCallback(() => {
    api(coursePath(slug, 'outline')).then(
      (v) => {
        const read = readOutlineAnswer(v);
        if (read) setOutline(read);
        else setFailed(true);
      },
      () => setFailed(true),
    );
  }, [slug]);
  useEffect(load, [load]);

  const change = useCallback(
    async (ops: OutlineOp[], focus?: string) => {
      if (!outline || ops.length === 0 || flying.current) return;
      flying.current = true;
      const before = outline;
      setOutline(applyOps(outline, ops));
      setError('');
      try {
        const read = readOutlineAnswer(await api(coursePath(slug, 'outline'), { method: 'POST', body: { ops } }));
        if (read) {
          setOutline(read);
          setNote(translate(didKey(ops)));
        } else {
          // The change may have been made: the outline is read again rather than guessed.
          setOutline(before);
          setError(translate('cpg.unreadable'));
          load();
        }
        onChanged?.();
      } catch (e) {
        setOutline(before);
        setError(errorText(e));
      } finally {
        flying.current = false;
        if (focus) requestAnimationFrame(() => rows.current.get(focus)?.focus());
      }
    },
    [outline, slug, onChanged, load],
  );

  if (failed) return null;
  if (!outline) return <p className="v3-sub">{translate('csx.loading')}</p>;
  const numbers = lessonNumbers(outline.outline);
  const sections = outline.outline;

  const onKey = (item: Item) => (e: KeyboardEvent) => {
    if (!e.altKey || (e.key !== 'ArrowUp' && e.key !== 'ArrowDown')) return;
    e.preventDefault();
    void change(stepOps(sections, item, e.key === 'ArrowUp'), item.id);
  };
  const dragProps = (item: Item) => ({
    draggable: true,
    onDragStart: (e: DragEvent) => {
      dragged.current = item;
      e.dataTransfer.setData('text/plain', item.id);
      e.dataTransfer.effectAllowed = 'move';
    },
    onDragOver: (e: DragEvent) => {
      if (dragged.current) e.preventDefault();
    },
    onDrop: (e: DragEvent) => {
      e.preventDefault();
      const d = dragged.current;
      dragged.current = null;
      if (d) void change(dropOps(sections, d, item));
    },
    onKeyDown: onKey(item),
    tabIndex: 0,
    ref: (el: HTMLElement | null) => {
      if (el) rows.current.set(item.id, el);
      else rows.current.delete(item.id);
    },
  });
  const rename = (id: string, title: string) => setNaming({ at: id, label: 'csx.renameAsk', value: title, ops: (typed) => renameOps(title, id, typed) });
  const add = (section?: string) =>
    setNaming({
      at: section ? `add:${section}` : 'add',
      label: section ? 'csx.newLesson' : 'csx.newSection',
      value: '',
      ops: (typed) => {
        const title = cleanTitle(typed);
        return title ? [section ? { op: 'lesson', section, title } : { op: 'section', title }] : [];
      },
    });
  const nameField = (at: string) =>
    naming?.at === at && (
      <form
        className="cp-name"
        onSubmit={(e) => {
          e.preventDefault();
          const ops = naming.ops(naming.value);
          setNaming(null);
          void change(ops);
        }}
      >
        <label>
          {translate(naming.label)}
          <input autoFocus maxLength={200} value={naming.value} onChange={(e) => setNaming({ ...naming, value: e.target.value })} />
        </label>
        <button type="submit" className="pane-btn">
          {translate('csx.ok')}
        </button>
        <button type="button" className="pane-btn" onClick={() => setNaming(null)}>
          {translate('csx.cancel')}
        </button>
      </form>
    );
  const bin = async (id: string, ask: string) => {
    if (await confirmDialog(translate(ask), translate('csx.toBin'))) await change([{ op: 'trash', id }]);
  };
  const stepButtons = (item: Item) => (
    <>
      {canStep(sections, item, true) && (
        <button type="button" className="pane-btn" onClick={() => void change(stepOps(sections, item, true), item.id)}>
          {translate('csx.up')}
        </button>
      )}
      {canStep(sections, item, false) && (
        <button type="button" className="pane-btn" onClick={() => void change(stepOps(sections, item, false), item.id)}>
          {translate('csx.down')}
        </button>
      )}
    </>
  );

  return (
    <section className="cp-outline" data-outline aria-label={translate('csx.title')}>
      <h2 className="set-label">{translate('csx.title')}</h2>
      {seen && <p className="v3-sub">{translate(seen === 'now' ? 'csx.seenNow' : 'csx.seenOnCheck', { n: waiting })}</p>}
      {note && (
        <p className="cp-note" role="status" data-outline-note>
          {note}
        </p>
      )}
      {error && (
        <ErrorLine className="cp-error">
          {error}
        </ErrorLine>
      )}
      <ol className="cp-sections">
        {sections.map((s, si) => (
          <li key={s.id} data-section={s.id}>
            <div className="cp-row cp-section-row" {...dragProps({ kind: 'section', id: s.id })}>
              <strong>
                {si + 1}. {s.title}
              </strong>
              <span className="cp-row-tools">
                <button type="button" className="pane-btn" onClick={() => rename(s.id, s.title)}>
                  {translate('csx.rename')}
                </button>
                {stepButtons({ kind: 'section', id: s.id })}
                <button type="button" className="pane-btn" onClick={() => void bin(s.id, 'csx.binSectionAsk')}>
                  {translate('csx.toBin')}
                </button>
                <button type="button" className="pane-btn" data-add-lesson onClick={() => add(s.id)}>
                  {translate('csx.addLesson')}
                </button>
              </span>
            </div>
            {nameField(s.id)}
            {nameField(`add:${s.id}`)}
            <ol className="cp-lessons">
              {s.lessons.map((l) => (
                <li key={l.id} data-lesson={l.id} data-status={l.status}>
                  <div className="cp-row" {...dragProps({ kind: 'lesson', id: l.id })}>
                    <span>
                      {numbers.get(l.id)}. {l.title} <em className="cp-status">{translate(l.status === 'publish' ? 'csx.published' : 'csx.draft')}</em>
                    </span>
                    <span className="cp-row-tools">
                      <button type="button" className="pane-btn" data-publish={l.id} onClick={() => void change([{ op: 'status', id: l.id, status: toggledStatus(l.status) }])}>
                        {translate(l.status === 'publish' ? 'csx.makeDraft' : 'csx.publish')}
                      </button>
                      <button type="button" className="pane-btn" onClick={() => rename(l.id, l.title)}>
                        {translate('csx.rename')}
                      </button>
                      {stepButtons({ kind: 'lesson', id: l.id })}
                      {moving === l.id ? (
                        <select
                          autoFocus
                          aria-label={translate('csx.moveTo')}
                          value=""
                          onBlur={() => setMoving(null)}
                          onChange={(e) => {
                            setMoving(null);
                            if (e.target.value) void change(dropOps(sections, { kind: 'lesson', id: l.id }, { kind: 'section', id: e.target.value }));
                          }}
                        >
                          <option value="">{translate('csx.moveTo')}</option>
                          {sections
                            .filter((x) => x.id !== s.id)
                            .map((x) => (
                              <option key={x.id} value={x.id}>
                                {x.title}
                              </option>
                            ))}
                        </select>
                      ) : (
                        <button type="button" className="pane-btn" onClick={() => setMoving(l.id)}>
                          {translate('csx.moveTo')}
                        </button>
                      )}
                      <button type="button" className="pane-btn" onClick={() => setOpen({ lesson: l.id, part: 'history' })}>
                        {translate('csx.history')}
                      </button>
                      <button type="button" className="pane-btn" onClick={() => setOpen({ lesson: l.id, part: 'quiz' })}>
                        {translate('csx.quiz')}
                      </button>
                      <button type="button" className="pane-btn" onClick={() => void bin(l.id, l.quiz ? 'csx.binLessonAsk' : 'csx.binLessonAsk0')}>
                        {translate('csx.toBin')}
                      </button>
                    </span>
                  </div>
                  {nameField(l.id)}
                  {open?.lesson === l.id && open.part === 'history' && <History slug={slug} lesson={l.id} seen={seen} onRestored={load} onClose={() => setOpen(null)} />}
                  {open?.lesson === l.id && open.part === 'quiz' && <QuizEditor slug={slug} lesson={l.id} seen={seen} onClose={() => setOpen(null)} />}
                </li>
              ))}
            </ol>
          </li>
        ))}
      </ol>
      {nameField('add')}
      <button type="button" className="pane-btn" data-add-section onClick={() => add()}>
        {translate('csx.addSection')}
      </button>
      {outline.bin.length > 0 && (
        <section className="cp-bin">
          <h3>{translate('csx.bin')}</h3>
          <ul>
            {outline.bin.map((b) => (
              <li key={b.id}>
                {b.title}{' '}
                <button type="button" className="pane-btn" onClick={() => void change([{ op: 'untrash', id: b.id }])}>
                  {translate('csx.bringBack')}
                </button>
              </li>
            ))}
          </ul>
          <p className="v3-sub">{translate('csx.binNote')}</p>
        </section>
      )}
    </section>
  );
}

function History({ slug, lesson, seen, onRestored, onClose }: { slug: string; lesson: string; seen: Seen; onRestored: () => void; onClose: () => void }) {
  const [versions, setVersions] = useState<Version[] | null>(null);
  const [shown, setShown] = useState<{ sha: string; lines: ReturnType<typeof lineDiff> | string[]; titleWas: string | null } | null>(null);
  const [message, setMessage] = useState('');
  const load = useCallback(() => {
    api(coursePath(slug, 'lessons', lesson, 'history')).then(
      (v) => setVersions(readHistory(v, localDate)),
      (e) => setMessage(errorText(e)),
    );
  }, [slug, lesson]);
  useEffect(load, [load]);
  const show = async (sha: string, diff: boolean) => {
    try {
      const v = (await api(coursePath(slug, 'lessons', lesson, 'version', sha))) as { title?: string; html?: string; now?: { title?: string; html?: string } };
      const was = htmlText(v.html ?? '');
      const title = v.title ?? '';
      const nowTitle = v.now?.title ?? '';
      setShown({ sha, lines: diff ? lineDiff(was, htmlText(v.now?.html ?? '')) : was, titleWas: diff && title !== nowTitle ? title : null });
    } catch (e) {
      setMessage(errorText(e));
    }
  };
  const restore = async (v: Version) => {
    if (!(await confirmDialog(translate('csx.restoreAsk', { date: localDate(v.at) })))) return;
    try {
      await api(coursePath(slug, 'lessons', lesson, 'restore'), { method: 'POST', body: { sha: v.sha } });
      setMessage(translate(seen === 'now' ? 'csx.restoredNow' : seen === 'on-check' ? 'csx.restoredWaits' : 'csx.restored'));
      load();
      onRestored();
    } catch (e) {
      setMessage(errorText(e));
    }
  };
  return (
    <div className="cp-sub">
      <button type="button" className="pane-btn" onClick={onClose}>
        {translate('csx.close')}
      </button>
      {message && <p role="status">{message}</p>}
      <ol>
        {versions?.map((v, i) => (
          <li key={v.sha}>
            {localDate(v.at)} · {v.who} · {i === 0 ? translate('csx.asNow') : v.what}{' '}
            {i > 0 && (
              <>
                <button type="button" className="pane-btn" onClick={() => void show(v.sha, false)}>
                  {translate('csx.show')}
                </button>
                <button type="button" className="pane-btn" onClick={() => void show(v.sha, true)}>
                  {translate('csx.since')}
                </button>
                <button type="button" className="pane-btn" onClick={() => void restore(v)}>
                  {translate('csx.restore')}
                </button>
              </>
            )}
          </li>
        ))}
      </ol>
      {shown && (
        <div className="cp-version">
          {shown.titleWas !== null && <p>{translate('csx.titleWas', { title: shown.titleWas })}</p>}
          {shown.lines.map((l, i) =>
            typeof l === 'string' ? (
              <p key={i}>{l}</p>
            ) : l.kind === 'gone' ? (
              <p key={i} title={translate('csx.gone')}>
                <s>{l.text}</s>
              </p>
            ) : (
              <p key={i} className={l.kind === 'new' ? 'cp-new' : undefined} title={l.kind === 'new' ? translate('csx.new') : undefined}>
                {l.text}
              </p>
            ),
          )}
        </div>
      )}
    </div>
  );
}

function QuizEditor({ slug, lesson, seen, onClose }: { slug: string; lesson: string; seen: Seen; onClose: () => void }) {
  const [questions, setQuestions] = useState<Question[] | null>(null);
  const [changed, setChanged] = useState(false);
  const [message, setMessage] = useState('');
  useDirty(changed);
  useEffect(() => {
    api(coursePath(slug, 'quiz', lesson)).then(
      (v) => setQuestions(readQuiz(v)),
      (e) => setMessage(errorText(e)),
    );
  }, [slug, lesson]);
  if (!questions) return message ? <ErrorLine>{message}</ErrorLine> : null;
  const edit = (next: Question[]) => {
    setQuestions(next);
    setChanged(true);
  };
  const setQ = (i: number, q: Question) => edit(questions.map((x, k) => (k === i ? q : x)));
  const save = async () => {
    const problems = quizProblems(questions);
    if (problems.length) return setMessage(problems.map((p) => translate(p)).join(' '));
    try {
      setQuestions(readQuiz(await api(coursePath(slug, 'quiz', lesson), { method: 'POST', body: quizBody(questions) })));
      setChanged(false);
      setMessage(translate(seen === 'now' ? 'csx.q.savedNow' : seen === 'on-check' ? 'csx.q.savedWaits' : 'csx.q.saved'));
    } catch (e) {
      setMessage(errorText(e));
    }
  };
  const close = async () => {
    if (!changed || (await confirmDialog(translate('csx.q.leave'), translate('csx.q.leaveYes')))) onClose();
  };
  return (
    <div className="cp-sub cp-quiz">
      {questions.length === 0 && <p>{translate('csx.q.none')}</p>}
      {questions.map((q, i) => (
        <fieldset key={i}>
          <label>
            {translate('csx.q.question', { n: i + 1 })}
            <textarea maxLength={500} value={q.title} onChange={(e) => setQ(i, { ...q, title: e.target.value })} />
          </label>
          {q.choices.map((c, k) => (
            <div key={k} className="cp-choice">
              <input type="radio" aria-label={translate('csx.q.correct')} checked={c.correct} onChange={() => setQ(i, markCorrect(q, k))} />
              <input value={c.text} maxLength={300} onChange={(e) => setQ(i, { ...q, choices: q.choices.map((x, j) => (j === k ? { ...x, text: e.target.value } : x)) })} />
              <button type="button" className="pane-btn" onClick={() => setQ(i, { ...q, choices: moveItem(q.choices, k, true) })}>
                {translate('csx.up')}
              </button>
              <button type="button" className="pane-btn" onClick={() => setQ(i, removeChoice(q, k))}>
                {translate('csx.q.removeChoice')}
              </button>
            </div>
          ))}
          <button type="button" className="pane-btn" onClick={() => setQ(i, addChoice(q))}>
            {translate('csx.q.addChoice')}
          </button>
          <label>
            {translate('csx.q.clarify')}
            <textarea maxLength={4000} value={q.clarifications} onChange={(e) => setQ(i, { ...q, clarifications: e.target.value })} />
          </label>
          {questionProblems(q).map((p) => (
            <p key={p} className="cp-error">
              {translate(p)}
            </p>
          ))}
          <button type="button" className="pane-btn" onClick={() => edit(moveItem(questions, i, true))}>
            {translate('csx.up')}
          </button>
          <button type="button" className="pane-btn" onClick={() => edit(questions.filter((_, k) => k !== i))}>
            {translate('csx.q.removeQuestion')}
          </button>
        </fieldset>
      ))}
      <button type="button" className="pane-btn" onClick={() => edit([...questions, newQuestion()])}>
        {translate('csx.q.add')}
      </button>
      <button type="button" className="pane-btn" onClick={() => void save()}>
        {translate('csx.q.save')}
      </button>
      <button type="button" className="pane-btn" onClick={() => void close()}>
        {translate('csx.close')}
      </button>
      {message && <p role="status">{message}</p>}
    </div>
  );
}
