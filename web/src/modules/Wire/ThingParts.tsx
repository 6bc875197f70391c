// Parts of a thing page: the reply, the panel of an action that needs a text, the hand-in form and the assessment.
import { useEffect, useState, type KeyboardEvent } from 'react';
import { translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { hasOutboxRoute, newOutboxItem, putInOutbox } from '../../frame/outbox';
import { feelingsIn } from '../../frame/safeguards';
import { useDirty } from '../../frame/dirty';
import { handinBody, keepHandin, offeredHandin, list, MAX_FILES, NOTE_ACTIONS, replyBody, sizeText, str, thingPath, type Thing } from '../../frame/wire/thing';
import { useFormBar } from '../../frame/bar';
import { aiReadingOn, canCopy, LEVEL_NAMES, readingRows, rubricOf, sameLevels, savedAssessment, sheetLines, type Level, type Levels } from './assess';
import { ErrorLine } from '../../frame/kit3';

const failText = (e: unknown) => errorText(e, { signedOut: 'ask.signedOut' });
// A reply being written survives leaving the page while the app runs.
const replyDrafts = new Map<string, string>();

export function ReplyBox({ slug, thing }: { slug: string; thing: Thing }) {
  const key = `${slug}/${thing.id}`;
  const [text, setText] = useState(replyDrafts.get(key) ?? '');
  const [said, setSaid] = useState('');
  const write = (t: string) => {
    setText(t);
    replyDrafts.set(key, t);
  };
  const to = thing.mine ? str(thing.data.toNames) || thing.owner : thing.by;
  const send = async () => {
    if (!text.trim()) return;
    if (feelingsIn(text)) return setSaid(translate('sbar.care.notSent'));
    if (!hasOutboxRoute('reply')) return setSaid(translate('fp2.reply.noRoute'));
    try {
      await putInOutbox(newOutboxItem('reply', to, text, null, replyBody(slug, thing.id, text, null)));
      write('');
      setSaid(translate('sbar5.r.replied', { name: to }));
    } catch {
      setSaid(translate('fp2.reply.failed'));
    }
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      void send();
    }
  };
  return (
    <div className="wire-reply">
      <label className="wire-field">
        <span>{translate('wire.replyTo', { who: to })}</span>
        <textarea value={text} onChange={(e) => write(e.target.value)} onKeyDown={onKey} />
      </label>
      <button type="button" className="primary" data-wire-act="reply" disabled={!text.trim()} onClick={() => void send()}>
        {translate('wire.sendReply')}
      </button>
      {said && <p className="v3-said" role="status">{said}</p>}
    </div>
  );
}

/** The text that decline and ask-approval need, with the action's button, "change it" and Cancel. */
export function NotePanel({ action, busy, onSend, onCancel }: { action: string; busy: boolean; onSend: (note: string) => void; onCancel: () => void }) {
  const [note, setNote] = useState('');
  const [label, prompt] = NOTE_ACTIONS[action] ?? ['', ''];
  useDirty(note.trim() !== '');
  const inBar = useFormBar(`note-${action}`, prompt, setNote);
  return (
    <div className="wire-note-panel" data-note-for={action}>
      <label className="wire-field">
        <span>{translate(prompt)}</span>
        <textarea value={note} onChange={(e) => setNote(e.target.value)} />
      </label>
      <div className="v3-btns">
        <button type="button" className="primary" disabled={!note.trim() || busy} onClick={() => onSend(note.trim())}>
          {translate(busy ? 'wire.working' : label)}
        </button>
        <button type="button" className="pane-btn" onClick={inBar}>
          {translate('wire.bar.write')}
        </button>
        <button type="button" className="pane-btn" onClick={onCancel}>
          {translate('common.cancel')}
        </button>
      </div>
    </div>
  );
}

export function HandinForm({ slug, brief, again, as, onDone }: { slug: string; brief: Thing; again: boolean; as: string; onDone: (answer: unknown) => void }) {
  // Files and a note another screen left for this brief, or this form held when it was last drawn, until handed in.
  const [offer] = useState(() => offeredHandin(slug, brief.id));
  const [files, setFiles] = useState<File[]>(offer?.files ?? []);
  const [note, setNote] = useState(offer?.note ?? '');
  useEffect(() => keepHandin(slug, brief.id, files, note), [slug, brief.id, files, note]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  useDirty(files.length > 0 || note.trim() !== '');
  const inBar = useFormBar('handin-note', 'wire.handinNote', setNote);
  const send = async () => {
    setError('');
    const body = await handinBody(files, note);
    if ('error' in body) return setError(body.error);
    setBusy(true);
    try {
      const answer = await api(thingPath(slug, brief.id, 'handin'), { method: 'POST', body });
      keepHandin(slug, brief.id, [], '');
      setFiles([]);
      setNote('');
      onDone(answer);
    } catch (e) {
      setError(failText(e));
    }
    setBusy(false);
  };
  return (
    <form className="wire-make" data-make="handin" onSubmit={(e) => (e.preventDefault(), void send())}>
      <h2>{translate(again ? 'wire.handinAgain' : 'wire.handin')}</h2>
      <input type="file" multiple aria-label={translate('wire.files')} onChange={(e) => setFiles([...(e.target.files ?? [])].slice(0, MAX_FILES))} />
      <ul>
        {files.map((f, i) => (
          <li key={i}>
            {f.name} <span className="v3-sub">{sizeText(f.size)}</span>
          </li>
        ))}
      </ul>
      <label className="wire-field">
        <span>{translate('wire.handinNote')}</span>
        <textarea value={note} onChange={(e) => setNote(e.target.value)} />
      </label>
      <button type="button" className="page-link" onClick={inBar}>
        {translate('wire.bar.write')}
      </button>
      {as && <p className="v3-sub">{translate('wire.handinAs', { who: as })}</p>}
      <button type="submit" className="primary" disabled={files.length === 0 || busy}>
        {translate(busy ? 'wire.working' : 'wire.handin')}
      </button>
      {error && <ErrorLine className="v3-said is-err">{error}</ErrorLine>}
    </form>
  );
}

export function AssessSection({ slug, thing, onThing }: { slug: string; thing: Thing; onThing: (answer: unknown) => void }) {
  const rubric = rubricOf(thing);
  const saved = savedAssessment(thing);
  const [levels, setLevels] = useState<Levels>(saved.levels);
  const [note, setNote] = useState(saved.note);
  const [busy, setBusy] = useState('');
  const [said, setSaid] = useState('');
  const [error, setError] = useState('');
  const unsaved = !sameLevels(levels, saved.levels) || note !== saved.note;
  useDirty(unsaved);
  const ai = aiReadingOn(thing);
  const reading = saved.reading;
  const rows = readingRows(reading?.rows, rubric.length);
  const call = async (what: 'assess' | 'reading') => {
    setBusy(what);
    setError('');
    try {
      onThing(await api(thingPath(slug, thing.id, what), { method: 'POST', body: what === 'assess' ? { levels, note } : {} }));
      if (what === 'assess') setSaid(translate('wire.assessSaved'));
    } catch (e) {
      setError(failText(e));
    }
    setBusy('');
  };
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(sheetLines(thing.title, rubric, levels));
      setSaid(translate('wire.copied'));
    } catch {
      setSaid(translate('wire.copyFailed'));
    }
  };
  if (!rubric.length) return <p className="v3-sub">{translate('wire.noRubric')}</p>;
  const unread = list(reading?.unread).map((f) => str(f.name) || str(f));
  return (
    <section className="wire-assess">
      <h2>{translate('mac20.k.assessment')}</h2>
      <table className="wire-rubric">
        <tbody>
          {rubric.map((r, i) => (
            <tr key={i}>
              <th>{str(r.criterion)}</th>
              <td>
                <select aria-label={str(r.criterion)} value={levels[i] ?? ''} onChange={(e) => setLevels({ ...levels, [i]: e.target.value as Level })}>
                  <option value="" disabled>
                    {translate('wire.choose')}
                  </option>
                  {LEVEL_NAMES.map((l) => (
                    <option key={l} value={l}>
                      {translate(`wire.level.${l}`)}
                    </option>
                  ))}
                </select>
              </td>
              {reading && (
                <td className="v3-sub">
                  {str(rows[i]?.note)} {str(rows[i]?.evidence) && <q>{str(rows[i]?.evidence)}</q>}
                </td>
              )}
            </tr>
          ))}
        </tbody>
      </table>
      {reading && <p className="v3-sub">{translate('wire.aiFrom', { who: str(reading.by), when: str(reading.at), model: str(reading.model) })}</p>}
      {unread.length > 0 && <p className="v3-sub">{translate('wire.aiUnread', { files: unread.join(', ') })}</p>}
      <label className="wire-field">
        <span>{translate('wire.assessNote')}</span>
        <textarea value={note} onChange={(e) => setNote(e.target.value)} />
      </label>
      <div className="v3-btns">
        <button type="button" className="primary" disabled={!unsaved || busy !== ''} onClick={() => void call('assess')}>
          {translate(busy === 'assess' ? 'wire.working' : 'wire.saveAssess')}
        </button>
        {ai ? (
          <button type="button" className="pane-btn" disabled={busy !== ''} onClick={() => void call('reading')}>
            {translate(busy === 'reading' ? 'wire.aiReadingBusy' : reading ? 'teach4.aiAgain' : 'teach4.aiAsk')}
          </button>
        ) : (
          <span className="v3-sub">{translate('teach4.aiOff')}</span>
        )}
        <button type="button" className="pane-btn" disabled={!canCopy(levels, rubric.length, unsaved)} onClick={() => void copy()}>
          {translate('wire.copySheet')}
        </button>
      </div>
      {said && <p className="v3-said" role="status">{said}</p>}
      {error && <ErrorLine className="v3-said is-err">{error}</ErrorLine>}
    </section>
  );
}
