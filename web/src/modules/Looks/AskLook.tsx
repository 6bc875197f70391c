// "Ask for a look": a sheet and a question sent to the teachers, classmates and mentors the person ticks.
import { useEffect, useState } from 'react';
import { api, errorText } from '../../frame/apiCore';
import { Dialog, Loading } from '../../frame/kit3';
import { translate, translateCount } from '../../i18n/lang';
import { lookBody, LOOKS_ERRORS, mentorAreas, readMentors, readPeople, type Mentor, type Person, type Prepared } from './looks';
import { LookWords } from './LookWords';
import { LookFoot, type Saying } from './Said';

export type Call = (path: string, options?: { method?: 'POST'; body?: unknown }) => Promise<unknown>;
const callApi: Call = (p, o) => api(p, o);

export interface AskLookProps {
  course: string;
  tool: string;
  source: string | null;
  /** Makes the picture (a JPEG data address) and the sheet's text. */
  prepare(): Promise<Prepared>;
  close(): void;
  call?: Call;
}

export function AskLook({ course, tool, source, prepare, close, call = callApi }: AskLookProps) {
  const [people, setPeople] = useState<{ teachers: Person[]; classmates: Person[] } | null>(null);
  const [mentors, setMentors] = useState<Mentor[]>([]);
  const [area, setArea] = useState('');
  const [asked, setAsked] = useState<string[]>([]);
  const [question, setQuestion] = useState('');
  const [busy, setBusy] = useState(false);
  const [sent, setSent] = useState(false);
  const [said, setSaid] = useState<Saying>(null);

  useEffect(() => {
    let live = true;
    const c = encodeURIComponent(course);
    call(`/v1/courses/${c}/people`).then(
      (r) => live && setPeople(readPeople(r)),
      (e: unknown) => live && (setPeople({ teachers: [], classmates: [] }), setSaid({ text: errorText(e, LOOKS_ERRORS), ok: false })),
    );
    // Mentors are a bonus: their list failing says nothing.
    call('/v1/mentors').then(
      (r) => live && setMentors(readMentors(r)),
      () => { /* without mentors the ask offers teachers and classmates only */ },
    );
    return () => void (live = false);
  }, [course, call]);

  const areas = mentorAreas(mentors);
  const shownMentors = area ? mentors.filter((m) => m.areas.includes(area)) : mentors;
  const locked = busy || sent;

  const send = async () => {
    setBusy(true);
    setSaid(null);
    try {
      const p = await prepare();
      await call(`/v1/courses/${encodeURIComponent(course)}/looks`, { method: 'POST', body: lookBody(question, p, tool, source, asked) });
      window.dispatchEvent(new Event('kelm-looks-changed'));
      setSent(true);
      setSaid({ text: translateCount('look.sent', asked.length, { n: asked.length }), ok: true });
    } catch (e) {
      setSaid({ text: errorText(e, LOOKS_ERRORS), ok: false });
    } finally {
      setBusy(false);
    }
  };

  const group = (label: string, rows: Person[], note?: (p: Person) => string) =>
    rows.length > 0 && (
      <fieldset data-look-group={label}>
        <legend>{translate(label)}</legend>
        {rows.map((p) => (
          <label key={p.username} className="trail-check">
            <input
              type="checkbox"
              disabled={locked}
              checked={asked.includes(p.username)}
              onChange={(e) => setAsked(e.target.checked ? [...asked, p.username] : asked.filter((u) => u !== p.username))}
            />{' '}
            {p.name}
            {note?.(p) ? <small> · {note(p)}</small> : null}
          </label>
        ))}
      </fieldset>
    );

  const nobody = people && people.teachers.length + people.classmates.length + mentors.length === 0;
  return (
    <Dialog title={translate('look.askTitle')} className="lk-ask">
      <LookWords id="look-question" label="look.question" course={course} words={question} setWords={setQuestion} disabled={locked} />
      {!people ? (
        <Loading />
      ) : nobody ? (
        <p>{translate('look.nobody')}</p>
      ) : (
        <>
          {group('looks.teachers', people.teachers)}
          {group('looks.classmates', people.classmates)}
          {mentors.length > 0 && areas.length > 0 && (
            <label className="lk-areas">
              {translate('looks.areas')}{' '}
              <select value={area} onChange={(e) => setArea(e.target.value)} disabled={locked}>
                <option value="">{translate('looks.allAreas')}</option>
                {areas.map((a) => (
                  <option key={a} value={a}>
                    {a}
                  </option>
                ))}
              </select>
            </label>
          )}
          {group('looks.mentors', shownMentors, (p) => (p as Mentor).org)}
        </>
      )}
      <LookFoot said={said} close={close} act="send" label={translateCount('looks.send', asked.length, { n: asked.length })} disabled={locked || !question.trim() || asked.length === 0} run={() => void send()} />
    </Dialog>
  );
}
