// New accounts: applications from people outside any known institution, joining requests of new accounts, and the
// recognised schools whose addresses prove membership.
import { useCallback, useEffect, useRef, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, Buttons, Dialog, EmptyLine, Loading, Said } from '../../../frame/kit3';
import { get, post } from './api';
import { DEFAULT_GROUP, domainLine, emptySchoolForm, GROUPS, mayAddSchool, schoolBody, type Application, type NewJoining, type Review, type School, type SchoolForm } from './newAccounts';
import { CloseButton, TextField } from './dayParts';
import './officeDay.css';

const groupLabel = (g: string) => ((GROUPS as readonly string[]).includes(g) ? translate(`su.g.${g}`) : g);
const reviewPath = (id: string) => `/v1/signup/review/${encodeURIComponent(id)}`;

export function NewAccounts() {
  const [review, setReview] = useState<Review | null>(null);
  const [error, setError] = useState('');
  const [said, setSaid] = useState('');
  const [app, setApp] = useState<Application | null>(null);
  const [join, setJoin] = useState<NewJoining | null>(null);

  const load = useCallback(() => {
    get<Review>('/v1/signup/review').then(
      (r) => setReview({ may: r.may ?? { applications: false, joining: false, schools: false, addSchool: false }, applications: r.applications ?? [], groups: r.groups ?? [], joining: r.joining ?? [], schools: r.schools ?? [] }),
      (e) => setError(errorText(e)),
    );
  }, []);
  useEffect(load, [load]);

  if (error) return <Said ok={false}>{error}</Said>;
  if (!review) return <Loading />;
  const waiting = review.applications.filter((a) => a.state === 'waiting');
  const answered = review.applications.filter((a) => a.state !== 'waiting');
  const done = (text: string) => {
    setSaid(text);
    setApp(null);
    setJoin(null);
    load();
  };

  return (
    <section className="od-signups" data-screen="newaccounts">
      <h1>{translate('su.na.title')}</h1>
      {said && <Said>{said}</Said>}
      {review.may.applications && (
        <div className="od-block" data-block="applications">
          <h2>{translate('su.apps')}</h2>
          {review.applications.length === 0 && <EmptyLine>{translate('su.noApps')}</EmptyLine>}
          <ul className="ou-list">
            {[...waiting, ...answered].map((a) => (
              <li key={a.id} data-application={a.id} data-state={a.state}>
                <button type="button" className="ou-row" onClick={() => setApp(a)}>
                  <span>
                    <strong>{a.name}</strong> · {a.state === 'waiting' ? [a.institution, a.asked].filter(Boolean).join(' · ') : `${translate(`su.st.${a.state}`)}${a.group ? ` · ${groupLabel(a.group)}` : ''}`}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      {review.may.joining && (
        <div className="od-block" data-block="joining">
          <h2>{translate('su.joining')}</h2>
          {review.joining.length === 0 && <EmptyLine>{translate('su.noJoining')}</EmptyLine>}
          <ul className="ou-list">
            {review.joining.map((j) => (
              <li key={j.id} data-joining={j.id} data-state={j.state}>
                <button type="button" className="ou-row" onClick={() => setJoin(j)}>
                  <span>{translate('su.j.row', { name: j.name, role: translate(`ofc.role.${j.role}`), unit: j.unit })}</span>
                  {j.state !== 'open' && <span className="ou-chip">{translate(`ofc.st.${j.state}`)}</span>}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      {review.may.schools && <Schools schools={review.schools} mayAdd={review.may.addSchool} onAdded={(schools) => setReview({ ...review, schools })} />}
      {app && <ApplicationDialog a={app} groups={review.groups.length ? review.groups : [...GROUPS]} onClose={() => setApp(null)} onDone={done} />}
      {join && <JoiningDialog j={join} onClose={() => setJoin(null)} onDone={done} />}
    </section>
  );
}

function ApplicationDialog({ a, groups, onClose, onDone }: { a: Application; groups: string[]; onClose: () => void; onDone: (text: string) => void }) {
  const [group, setGroup] = useState(groups.includes(DEFAULT_GROUP) ? DEFAULT_GROUP : (groups[0] ?? DEFAULT_GROUP));
  const [reason, setReason] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const answer = async (yes: boolean) => {
    setBusy(true);
    try {
      const r = await post<{ mailed?: boolean }>(reviewPath(a.id), yes ? { yes, group, reason: reason.trim() } : { yes, reason: reason.trim() });
      onDone(yes ? translate(r?.mailed === false ? 'su.yesNoMail' : 'su.yesSaid', { name: a.name }) : translate('su.noSaid', { name: a.name }));
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  return (
    <Dialog title={a.name} className="od-application">
      <dl className="od-facts">
        <dt>{translate('su.email')}</dt>
        <dd>{a.email}</dd>
        <dt>{translate('su.institution')}</dt>
        <dd>{a.institution || '—'}</dd>
        <dt>{translate('su.asked')}</dt>
        <dd>{a.asked ?? '—'}</dd>
        <dt>{translate('su.answer')}</dt>
        <dd>{translate(`su.st.${a.state}`)}</dd>
      </dl>
      {a.reason && <p>{translate('su.why', { reason: a.reason })}</p>}
      {a.note && <p>{translate('su.noteNo', { note: a.note })}</p>}
      {a.state === 'waiting' && (
        <>
          <fieldset className="od-checks">
            <legend>{translate('su.group')}</legend>
            {groups.map((g) => (
              <label key={g}>
                <input type="radio" name="group" value={g} checked={group === g} onChange={() => setGroup(g)} />
                {groupLabel(g)}
                {(GROUPS as readonly string[]).includes(g) && <span className="od-note"> — {translate(`su.g.${g}.line`)}</span>}
              </label>
            ))}
          </fieldset>
          <label className="ou-field od-wide">
            {translate('su.reason')}
            <textarea name="reason" value={reason} maxLength={600} onChange={(e) => setReason(e.target.value)} />
          </label>
        </>
      )}
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        {a.state === 'waiting' && (
          <>
            <Button disabled={busy} onClick={() => void answer(false)}>
              {translate('su.no')}
            </Button>
            <Button kind="primary" disabled={busy} onClick={() => void answer(true)}>
              {translate('su.yes')}
            </Button>
          </>
        )}
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

function JoiningDialog({ j, onClose, onDone }: { j: NewJoining; onClose: () => void; onDone: (text: string) => void }) {
  const [reason, setReason] = useState<string | null>(null);
  const [error, setError] = useState('');
  const box = useRef<HTMLTextAreaElement | null>(null);
  useEffect(() => {
    if (reason === '') box.current?.focus();
  }, [reason]);
  const answer = async (yes: boolean, role: string) => {
    if (!yes && !reason?.trim()) {
      // The first No without a reason opens the reason box; nothing is sent.
      setReason(reason ?? '');
      setError(translate('su.j.reasonFirst'));
      return;
    }
    try {
      await post(reviewPath(j.id), { yes, role, reason: (reason ?? '').trim() });
      onDone(yes ? translate('su.j.in', { name: j.name, unit: j.unit }) : translate('su.j.noSaid', { name: j.name }));
    } catch (e) {
      setError(errorText(e));
    }
  };
  const open = j.state === 'open';
  return (
    <Dialog title={j.name} className="od-newjoin">
      <p>
        {translate(`ofc.role.${j.role}`)} · {j.email} · {j.asked ?? ''}
      </p>
      <p>{translate('su.j.proven')}</p>
      {open && !j.mayAnswer && <p>{translate('su.j.headAnswers')}</p>}
      {open && j.mayAnswer && reason !== null && (
        <label className="ou-field od-wide">
          {translate('su.reason')}
          <textarea ref={box} name="reason" value={reason} maxLength={600} onChange={(e) => setReason(e.target.value)} />
        </label>
      )}
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        {open && j.mayAnswer && (
          <>
            <Button onClick={() => void answer(false, j.role)}>{translate('su.no')}</Button>
            {j.role !== 'student' && <Button onClick={() => void answer(true, 'student')}>{translate('ofc.j.yesAs', { role: translate('ofc.role.student') })}</Button>}
            <Button kind="primary" onClick={() => void answer(true, j.role)}>
              {translate('ofc.j.yesAs', { role: translate(`ofc.role.${j.role}`) })}
            </Button>
          </>
        )}
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

function Schools({ schools, mayAdd, onAdded }: { schools: School[]; mayAdd: boolean; onAdded: (s: School[]) => void }) {
  const [f, setF] = useState<SchoolForm>(emptySchoolForm());
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const field = (name: Exclude<keyof SchoolForm, 'subdomains'>, max: number) => (
    <TextField label={translate(`su.s.f.${name}`)} name={`school-${name}`} value={f[name]} max={max} onChange={(v) => setF({ ...f, [name]: v })} />
  );
  const add = async () => {
    try {
      const body = schoolBody(f);
      const a = await post<{ schools?: School[] }>('/v1/signup/schools', body);
      if (Array.isArray(a?.schools)) onAdded(a.schools);
      setSaid({ ok: true, text: translate('su.s.added', { domain: body.domain as string }) });
      setF(emptySchoolForm());
    } catch (e) {
      setSaid({ ok: false, text: errorText(e) });
    }
  };
  return (
    <div className="od-block" data-block="schools">
      <h2>{translate('su.schools')}</h2>
      <ul className="ou-list">
        {schools.map((s) => (
          <li key={s.name} data-school={s.name}>
            <strong>{s.name}</strong> · {s.domains.map((d) => translate(domainLine(d).key, { d: d.domain })).join(', ')}
            {s.units.length > 0 && ` · ${s.units.map((u) => u.short || u.name).join(', ')}`}
          </li>
        ))}
      </ul>
      {!mayAdd ? (
        <p className="od-note">{translate('su.schoolsWp')}</p>
      ) : (
        <div className="od-school-form">
          {field('name', 160)}
          {field('short', 40)}
          {field('slug', 40)}
          {field('domain', 120)}
          <label className="ou-field">
            <span>
              <input type="checkbox" name="school-subdomains" checked={f.subdomains} onChange={(e) => setF({ ...f, subdomains: e.target.checked })} /> {translate('su.s.f.subdomains')}
            </span>
          </label>
          {field('unitName', 160)}
          {field('unitSlug', 40)}
          <p className="od-note">{translate('su.s.hint')}</p>
          <Button kind="primary" disabled={!mayAddSchool(f)} onClick={() => void add()}>
            {translate('su.s.add')}
          </Button>
          {said && <Said ok={said.ok}>{said.text}</Said>}
        </div>
      )}
    </div>
  );
}
