// The forms of a course wire: making or changing a notice, brief, jury or lab job, inviting someone, and the list
// of invited people with their withdrawal.
import { useState } from 'react';
import { useFormBar } from '../../frame/bar';
import { translate } from '../../i18n/lang';
import { errorText } from '../../frame/apiCore';
import { confirmDialog, ErrorLine } from '../../frame/kit3';
import { useDirty } from '../../frame/dirty';
import { list, str } from '../../frame/wire/thing';
import { translateWord } from '../../frame/wire/translate';
import {
  canDraft,
  canSave,
  draftNotice,
  emailLooksRight,
  formChanged,
  INVITE_ROLES,
  invitationBody,
  invite,
  isoDateText,
  LEVELS,
  LIMITS,
  newInvitation,
  saveLabel,
  saveThing,
  type Invitation,
  type RubricRow,
  type ThingForm,
} from './make';

type Rec = Record<string, unknown>;
const failText = (e: unknown) => errorText(e, { signedOut: 'ask.signedOut' });

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <label className="wire-field">
      <span>{label}</span>
      {children}
    </label>
  );
}

/**
 * The making form. `changing` is the id of the draft being changed (null for a new thing); `course` is the course
 * wire answer, for the jury's jurors and briefs. Answers the saved thing through onSaved.
 */
export function MakeForm({ slug, start, changing, course, onSaved }: { slug: string; start: ThingForm; changing: number | string | null; course: Rec; onSaved: (answer: unknown) => void }) {
  const [form, setForm] = useState(start);
  const [words, setWords] = useState('');
  const wordsInBar = useFormBar('ai-words', 'wire.aiWords', setWords, LIMITS.words);
  const [saving, setSaving] = useState(false);
  const [drafting, setDrafting] = useState(false);
  const [said, setSaid] = useState('');
  const [error, setError] = useState('');
  useDirty(!saving && formChanged(form, start));
  const set = (part: Partial<ThingForm>) => setForm((f) => ({ ...f, ...part }));
  const setRow = (i: number, part: Partial<RubricRow>) => set({ rubric: form.rubric.map((r, j) => (j === i ? { ...r, ...part } : r)) });
  const jurors = list(course.jurors);
  const briefs = list(course.things).filter((t) => t.kind === 'brief');
  const k = form.kind;

  const draft = async () => {
    setDrafting(true);
    setError('');
    try {
      const d = await draftNotice(slug, words);
      set({ title: d.title, body: d.body, ai: true });
      setWords('');
      setSaid(translate('wire.aiDrafted'));
    } catch (e) {
      setError(failText(e));
    }
    setDrafting(false);
  };
  const save = async () => {
    setSaving(true);
    setError('');
    try {
      onSaved(await saveThing(slug, form, changing));
    } catch (e) {
      setError(failText(e));
    }
    setSaving(false);
  };
  const toggleJuror = (id: number, on: boolean) => set({ jurors: on ? [...form.jurors, id] : form.jurors.filter((j) => j !== id) });

  return (
    <form className="wire-make" data-make={k} onSubmit={(e) => (e.preventDefault(), void save())}>
      {k === 'notice' && changing === null && (
        <div className="wire-ai">
          <Field label={translate('wire.aiWords')}>
            <textarea value={words} maxLength={LIMITS.words} onChange={(e) => setWords(e.target.value)} />
          </Field>
          <button type="button" className="page-link" onClick={wordsInBar}>
            {translate('wire.bar.write')}
          </button>
          <button type="button" className="pane-btn" disabled={!canDraft(words) || drafting} onClick={() => void draft()}>
            {translate(drafting ? 'wire.working' : 'wire.draftIt')}
          </button>
        </div>
      )}
      {form.ai && <p className="v3-sub">{translate('wire.aiDraftLabel')}</p>}
      <Field label={translate('wire.f.title')}>
        <input name="title" value={form.title} maxLength={LIMITS.title} onChange={(e) => set({ title: e.target.value })} />
      </Field>
      <Field label={translate('wire.f.body')}>
        <textarea name="body" value={form.body} onChange={(e) => set({ body: e.target.value })} />
      </Field>
      {k !== 'notice' && (
        <div className="wire-row2">
          <Field label={translate('wire.f.date')}>
            <input type="date" value={form.date} onChange={(e) => set({ date: e.target.value })} />
          </Field>
          <Field label={translate('wire.f.time')}>
            <input type="time" value={form.time} onChange={(e) => set({ time: e.target.value })} />
          </Field>
        </div>
      )}
      {k === 'brief' && (
        <>
          <label className="wire-check">
            <input type="checkbox" checked={form.team} onChange={(e) => set({ team: e.target.checked })} /> {translate('wire.f.team')}
          </label>
          <label className="wire-check">
            <input type="checkbox" checked={form.blind} onChange={(e) => set({ blind: e.target.checked })} /> {translate('wire.f.blind')}
          </label>
          <table className="wire-rubric">
            <thead>
              <tr>
                <th>{translate('wire.f.criterion')}</th>
                {LEVELS.map((l) => (
                  <th key={l}>{translate(`wire.level.${l}`)}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {form.rubric.map((r, i) => (
                <tr key={i}>
                  {(['criterion', ...LEVELS] as const).map((c) => (
                    <td key={c}>
                      <input aria-label={translate(c === 'criterion' ? 'wire.f.criterion' : `wire.level.${c}`)} value={r[c]} onChange={(e) => setRow(i, { [c]: e.target.value })} />
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
          <button type="button" className="pane-btn" onClick={() => set({ rubric: [...form.rubric, { criterion: '', strong: '', developing: '', beginning: '' }] })}>
            {translate('wire.f.addRow')}
          </button>
        </>
      )}
      {k === 'jury' && (
        <>
          <Field label={translate('wire.f.place')}>
            <input value={form.place} maxLength={LIMITS.place} onChange={(e) => set({ place: e.target.value })} />
          </Field>
          <Field label={translate('wire.f.brief')}>
            <select value={form.brief} onChange={(e) => set({ brief: Number(e.target.value) })}>
              <option value={0}>{translate('wire.f.noBrief')}</option>
              {briefs.map((b) => (
                <option key={str(b.id)} value={Number(b.id)}>
                  {str(b.title)}
                </option>
              ))}
            </select>
          </Field>
          {jurors.length === 0 ? (
            <p className="v3-sub">{translate('wire.f.noJurors')}</p>
          ) : (
            <fieldset className="wire-jurors">
              <legend>{translate('wire.f.jurors')}</legend>
              {jurors.map((j) => {
                const id = Number(j.id);
                const on = form.jurors.includes(id);
                return (
                  <div key={id}>
                    <label className="wire-check">
                      <input type="checkbox" checked={on} onChange={(e) => toggleJuror(id, e.target.checked)} /> {str(j.name)} · {translateWord(str(j.role))}
                    </label>
                    {on && (
                      <label className="wire-check">
                        <input type="radio" name="community" checked={form.community === id} onChange={() => set({ community: id })} /> {translate('wire.f.community')}
                      </label>
                    )}
                  </div>
                );
              })}
            </fieldset>
          )}
        </>
      )}
      {k === 'labjob' &&
        (['machine', 'material', 'quantity'] as const).map((f) => (
          <Field key={f} label={translate(`wire.f.${f}`)}>
            <input value={form[f]} maxLength={LIMITS[f]} onChange={(e) => set({ [f]: e.target.value })} />
          </Field>
        ))}
      <div className="v3-btns">
        <button type="submit" className="primary" disabled={!canSave(form) || saving}>
          {saveLabel(form, changing !== null, saving)}
        </button>
      </div>
      {changing === null && k !== 'labjob' && <p className="v3-sub">{translate('wire.draftNote')}</p>}
      {said && <p className="v3-said" role="status">{said}</p>}
      {error && <ErrorLine className="v3-said is-err">{error}</ErrorLine>}
    </form>
  );
}

/** The invitation form; the answer's people replace the list. */
export function InviteForm({ slug, onPeople }: { slug: string; onPeople: (people: unknown) => void }) {
  const [inv, setInv] = useState<Invitation>(() => newInvitation(new Date()));
  const [sending, setSending] = useState(false);
  const [said, setSaid] = useState('');
  const [error, setError] = useState('');
  const set = (part: Partial<Invitation>) => setInv((i) => ({ ...i, ...part }));
  const noteInBar = useFormBar('invite-note', 'wire.i.note', (note) => set({ note }), LIMITS.note);
  const send = async () => {
    setSending(true);
    setError('');
    try {
      onPeople(await invite(slug, invitationBody(inv)));
      setSaid(translate('wire.invited'));
    } catch (e) {
      setError(failText(e));
    }
    setSending(false);
  };
  return (
    <form className="wire-make" data-make="invite" onSubmit={(e) => (e.preventDefault(), void send())}>
      <Field label={translate('wire.i.email')}>
        <input type="email" value={inv.email} onChange={(e) => set({ email: e.target.value })} />
      </Field>
      <Field label={translate('wire.i.name')}>
        <input value={inv.name} maxLength={LIMITS.name} onChange={(e) => set({ name: e.target.value })} />
      </Field>
      <Field label={translate('wire.i.role')}>
        <select value={inv.role} onChange={(e) => set({ role: e.target.value as Invitation['role'] })}>
          {INVITE_ROLES.map((r) => (
            <option key={r} value={r}>
              {translate(`wire.role.${r}`)}
            </option>
          ))}
        </select>
      </Field>
      <p className="v3-sub">{translate(`wire.roleSays.${inv.role}`)}</p>
      <Field label={translate('wire.i.ends')}>
        <input type="date" value={inv.ends} onChange={(e) => set({ ends: e.target.value })} />
      </Field>
      <Field label={translate('wire.i.note')}>
        <textarea value={inv.note} maxLength={LIMITS.note} onChange={(e) => set({ note: e.target.value })} />
        <button type="button" className="page-link" onClick={noteInBar}>
          {translate('wire.bar.write')}
        </button>
      </Field>
      <div className="v3-btns">
        <button type="submit" className="primary" disabled={!emailLooksRight(inv.email) || sending}>
          {translate(sending ? 'wire.sending' : 'wire.i.send')}
        </button>
      </div>
      <p className="v3-sub">{translate('wire.inviteNote')}</p>
      {said && <p className="v3-said" role="status">{said}</p>}
      {error && <ErrorLine className="v3-said is-err">{error}</ErrorLine>}
    </form>
  );
}

/** The invited people; each one not ended can be withdrawn. */
export function PeopleList({ slug, people, onPeople }: { slug: string; people: Rec[]; onPeople: (people: unknown) => void }) {
  const [error, setError] = useState('');
  const revoke = async (p: Rec) => {
    if (!(await confirmDialog(translate('wire.revokeAsk', { who: str(p.name) })))) return;
    setError('');
    try {
      onPeople(await invite(slug, { revoke: p.id }));
    } catch (e) {
      setError(failText(e));
    }
  };
  return (
    <section className="wire-people">
      <h2>{translate('wire.people')}</h2>
      <ul>
        {people.map((p) => (
          <li key={str(p.id)} data-person={str(p.id)}>
            {str(p.name)} · {str(p.email)} · {translateWord(str(p.roleName))} · {translate(`wire.state.${str(p.state)}`)}
            {str(p.ends) && <> · {translate('wire.until', { date: isoDateText(str(p.ends)) })}</>}
            {p.compact === true && <> · {translate('wire.compact')}</>}
            {p.state !== 'ended' && (
              <button type="button" className="pane-btn" onClick={() => void revoke(p)}>
                {translate('wire.withdrawPerson')}
              </button>
            )}
          </li>
        ))}
      </ul>
      {error && <ErrorLine className="v3-said is-err">{error}</ErrorLine>}
    </section>
  );
}

