// People › Members: the unit's members with their marks, the role menu with its undo, a member's dialog (pause,
// move, end, resume), the ended members to restore, and the term's class list.
import { useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Buttons, Dialog, EmptyLine, Said } from '../../../frame/kit3';
import { push } from '../../../frame/undo';
import { ensureUnitsMe, post, refusalText, unitPath } from './api';
import { classList, memberActBody, memberActs, membersInOrder, roleChoices, type EndedMember, type MemberAct, type MemberRow } from './members';
import type { Unit } from './units';
import type { InvitationsAnswer } from './Joining';
import { BarReason, CloseButton, ListFileField, SaidText, sayAfter, UnitSelect } from './parts';

const role = (r: string) => translate(`ofc.role.${r}`);
const today = () => new Date().toISOString().slice(0, 10);
const memberPath = (unit: string, id: string, act: string) => unitPath(unit, `/members/${encodeURIComponent(id)}/${act}`);

export interface MembersAnswer {
  members: MemberRow[];
  ended?: EndedMember[];
  /** Other units of the same institution a member may move to. */
  units?: Unit[];
}

export function Members({ unit, answer, onChanged }: { unit: string; answer: MembersAnswer; onChanged: () => void }) {
  const [open, setOpen] = useState<MemberRow | null>(null);
  const [students, setStudents] = useState(false);
  const [error, setError] = useState('');
  const { working, students: studentRows } = membersInOrder(answer.members);

  const setRole = async (m: MemberRow, to: string) => {
    setError('');
    try {
      await post(memberPath(unit, m.id, 'role'), { role: to });
      push(translate('ofc.m.roleSet', { name: m.name, role: role(to) }), () => post(memberPath(unit, m.id, 'role'), { role: m.role }).then(onChanged));
      onChanged();
    } catch (e) {
      setError(refusalText(e));
    }
  };

  const row = (m: MemberRow) => (
    <li key={m.id} className="ou-row" data-member={m.id}>
      <button type="button" className="ou-member" onClick={() => setOpen(m)}>
        {m.name} · {role(m.role)}
        {m.since ? ` · ${translate('ofc.a.since', { day: m.since })}` : ''}
        {m.address ? ` · ${m.address}` : ''}
        {m.curator ? ` · ${translate('ofc.m.curator')}` : ''}
      </button>
      {m.recheck && <span className="ou-chip">{translate('ofc.m.recheck')}</span>}
      {(m.state === 'paused' || m.paused) && <span className="ou-chip">{translate('ofc.m.paused')}</span>}
      {m.moving && <span className="ou-chip">{translate('ofc.m.moving', { unit: m.moving })}</span>}
      {roleChoices(m).map((r) => (
        <Button key={r} onClick={() => void setRole(m, r)}>
          {translate('ofc.m.make', { role: role(r) })}
        </Button>
      ))}
    </li>
  );

  return (
    <div className="ou-members">
      {error && <Said ok={false}>{error}</Said>}
      <ul className="ou-list">{working.map(row)}</ul>
      {studentRows.length > 0 && (
        <>
          <Button onClick={() => setStudents((s) => !s)}>{translate(students ? 'ofc.m.hideStudents' : 'ofc.m.showStudents', { n: studentRows.length })}</Button>
          {students && <ul className="ou-list">{studentRows.map(row)}</ul>}
        </>
      )}
      {(answer.ended ?? []).length > 0 && <h2>{translate('ofc.m.ended')}</h2>}
      <ul className="ou-list">
        {(answer.ended ?? []).map((m) => (
          <li key={m.id} className="ou-row" data-ended={m.id}>
            <span>{translate('ofc.m.endedRow', { name: m.name, role: role(m.role), day: m.until ?? '', reason: m.reason ?? '', grace: m.graceUntil ?? '' })}</span>
            {m.mayRestore && (
              <Button onClick={() => void post(memberPath(unit, m.id, 'restore')).then(onChanged, (e) => setError(refusalText(e)))}>{translate('ofc.m.restore')}</Button>
            )}
          </li>
        ))}
      </ul>
      {open && (
        <MemberDialog
          unit={unit}
          member={open}
          units={answer.units ?? []}
          onClose={() => setOpen(null)}
          onDone={() => {
            setOpen(null);
            onChanged();
          }}
        />
      )}
    </div>
  );
}

function MemberDialog({ unit, member: m, units, onClose, onDone }: { unit: string; member: MemberRow; units: Unit[]; onClose: () => void; onDone: () => void }) {
  const [f, setF] = useState({ reason: '', until: '', to: units[0]?.slug ?? '' });
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const acts = memberActs(m);

  const act = async (a: MemberAct) => {
    const checked = memberActBody(a, f, today());
    if ('key' in checked) return setError(translate(checked.key));
    setBusy(true);
    setError('');
    try {
      await post(memberPath(unit, m.id, a), checked.body);
      onDone();
    } catch (e) {
      setError(refusalText(e));
      setBusy(false);
    }
  };

  return (
    <Dialog title={`${m.name} · ${role(m.role)}`} className="ou-member-dialog">
      {m.paused?.reason && <p>{translate('ofc.m.pausedWhy', { reason: m.paused.reason, day: m.paused.until ?? '' })}</p>}
      {acts.some((a) => a !== 'resume') && (
        <BarReason id="member-life" to={m.name} reason={f.reason} onReason={(reason) => (setF((was) => ({ ...was, reason })), setError(''))} />
      )}
      {acts.includes('pause') && (
        <label className="ou-field">
          {translate('ofc.m.lastDay')}
          <input type="date" name="until" value={f.until} min={today()} onChange={(e) => setF({ ...f, until: e.target.value })} />
        </label>
      )}
      {acts.includes('move') && units.length > 0 && <UnitSelect label={translate('ofc.m.moveTo')} name="to" units={units} value={f.to} onChange={(to) => setF({ ...f, to })} />}
      {acts.length === 0 && <EmptyLine>{translate('ofc.m.nothingToDo')}</EmptyLine>}
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        {acts.map((a) => (
          <Button key={a} kind={a === 'end' ? 'plain' : 'primary'} disabled={busy} onClick={() => void act(a)}>
            {translate(`ofc.m.${a}`)}
          </Button>
        ))}
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

export function ClassList({ unit, terms, onLoaded }: { unit: string; terms: InvitationsAnswer; onLoaded: () => void }) {
  const [term, setTerm] = useState(terms.terms?.[0]?.key ?? '');
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const read = async (text: string) => {
    const me = await ensureUnitsMe();
    const record = me?.memberships.find((m) => m.unit.slug === unit)?.unit ?? { domains: [] };
    const list = classList(text, record);
    if (!list.emails.length) return setSaid({ ok: false, text: translate('ofc.e.list-size') });
    const sent = await sayAfter(
      () => post<{ added?: number; listed?: number; leftOut?: number; joined?: number }>(unitPath(unit, '/roster'), { term: term || terms.terms?.[0]?.key || '', emails: list.emails }),
      (a) => translate('ofc.c.done', { added: a?.added ?? 0, listed: a?.listed ?? 0, left: (a?.leftOut ?? 0) + list.leftOut, joined: a?.joined ?? 0 }),
      setSaid,
    );
    if (sent) onLoaded();
  };
  return (
    <div className="ou-classlist">
      <p className="ou-note">{translate('ofc.c.note')}</p>
      <label className="ou-field">
        {translate('ofc.c.term')}
        <select value={term} onChange={(e) => setTerm(e.target.value)}>
          {(terms.terms ?? []).map((t) => (
            <option key={t.key} value={t.key}>
              {t.name || t.key}
            </option>
          ))}
        </select>
      </label>
      <ListFileField onText={(t) => void read(t)} />
      <SaidText said={said} />
      <ul className="ou-list">
        {(terms.rosters ?? []).map((r) => (
          <li key={r.term}>{translate('ofc.c.row', { term: terms.terms?.find((t) => t.key === r.term)?.name ?? r.term, listed: r.listed, joined: r.joined })}</li>
        ))}
      </ul>
    </div>
  );
}
