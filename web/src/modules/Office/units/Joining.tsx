// People › Members and joining: the unit's requests answered by its head or office, and its members.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Buttons, Dialog, EmptyLine, Loading, Said, Tabs } from '../../../frame/kit3';
import { ensureUnitsMe, get, post, refusalText, unitPath, type Invitation, type JoinRequest } from './api';
import { daysBetween, INVITE_ROLES, invitationProblem, type Unit, type UnitRole } from './units';
import { ClassList, Members, type MembersAnswer } from './MemberDialogs';
import { invitationChip, inviteList } from './members';
import { BarReason, CloseButton, ListFileField, SaidText, sayAfter } from './parts';

type Tab = 'requests' | 'invitations' | 'members' | 'classlist';
const role = (r: string) => translate(`ofc.role.${r}`);
const today = () => new Date().toISOString().slice(0, 10);

export function Joining({ unit }: { unit: string }) {
  const [requests, setRequests] = useState<JoinRequest[] | null>(null);
  const [members, setMembers] = useState<MembersAnswer>({ members: [] });
  const [invitations, setInvitations] = useState<Invitation[]>([]);
  const [terms, setTerms] = useState<InvitationsAnswer>({});
  const [tab, setTab] = useState<Tab>('requests');
  const [open, setOpen] = useState<JoinRequest | null>(null);
  const [error, setError] = useState('');

  const load = useCallback(async () => {
    try {
      const [r, m] = await Promise.all([
        get<{ requests: JoinRequest[] }>(unitPath(unit, '/requests')),
        // A failed secondary load leaves its list empty.
        get<MembersAnswer>(unitPath(unit, '/members')).catch(() => ({ members: [] })),
        get<{ invitations: Invitation[] } & InvitationsAnswer>(unitPath(unit, '/invitations')).then(
          (a) => {
            setInvitations(a.invitations ?? []);
            setTerms(a);
          },
          () => setInvitations([]),
        ),
      ]);
      setRequests((r.requests ?? []).map(readRequest));
      setMembers({ ...m, members: (m.members ?? []).map((x, i) => ({ ...x, id: String(x.id ?? `${x.name}-${i}`) })) });
    } catch (e) {
      setError(refusalText(e));
      setRequests([]);
    }
  }, [unit]);
  useEffect(() => void load(), [load]);

  if (requests === null) return <Loading />;
  const waiting = requests.filter((r) => r.state === 'open');
  const ordered = [...waiting, ...requests.filter((r) => r.state !== 'open')];
  return (
    <section className="ou-joining" data-screen="joining">
      <h1>{translate('ofc.j.title')}</h1>
      <Tabs
        label={translate('ofc.j.title')}
        value={tab}
        onChange={setTab}
        tabs={[
          { id: 'requests', label: translate('ofc.j.requests', { n: waiting.length }) },
          { id: 'invitations', label: translate('ofc.j.invitations') },
          { id: 'members', label: translate('ofc.j.members') },
          { id: 'classlist', label: translate('ofc.c.title') },
        ]}
      />
      {error && <Said ok={false}>{error}</Said>}
      {tab === 'requests' &&
        (ordered.length === 0 ? (
          <EmptyLine>{translate('ofc.j.none')}</EmptyLine>
        ) : (
          <ul className="ou-list">
            {ordered.map((r) => (
              <li key={r.id} data-request={r.id} data-state={r.state}>
                <button type="button" className="ou-row" onClick={() => setOpen(r)}>
                  <span>{translate('ofc.j.asks', { name: r.name, role: role(r.role) })}</span>
                  <span className="ou-chip">{translate(`ofc.st.${r.state}`)}</span>
                </button>
              </li>
            ))}
          </ul>
        ))}
      {tab === 'invitations' && <Invitations unit={unit} list={invitations} onSent={() => void load()} />}
      {tab === 'members' && <Members unit={unit} answer={members} onChanged={() => void load()} />}
      {tab === 'classlist' && <ClassList unit={unit} terms={terms} onLoaded={() => void load()} />}
      {open && (
        <RequestDialog
          unit={unit}
          request={open}
          onClose={() => setOpen(null)}
          onAnswered={(list) => {
            setOpen(null);
            if (list) setRequests(list.map(readRequest));
            window.dispatchEvent(new Event('kelm-units-requests'));
            void load();
          }}
        />
      )}
    </section>
  );
}

function RequestDialog({ unit, request: r, onClose, onAnswered }: { unit: string; request: JoinRequest; onClose: () => void; onAnswered: (list: JoinRequest[] | null) => void }) {
  const [reason, setReason] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const answer = async (yes: boolean, asRole: string) => {
    if (!yes && !reason.trim()) {
      setError(translate('ofc.j.reasonFirst'));
      return;
    }
    setBusy(true);
    setError('');
    try {
      const a = await post<{ requests?: JoinRequest[] }>(unitPath(unit, `/requests/${encodeURIComponent(r.id)}/answer`), { yes, role: asRole, reason: yes ? '' : reason.trim() });
      onAnswered(Array.isArray(a?.requests) ? a.requests : null);
    } catch (e) {
      setError(refusalText(e));
      setBusy(false);
    }
  };

  const open = r.state === 'open';
  return (
    <Dialog title={translate('ofc.j.asks', { name: r.name, role: role(r.role) })} className="ou-request">
      <p>{r.evidence?.address ? translate('ofc.j.address', { domain: r.evidence.address }) : translate('ofc.j.noAddress')}</p>
      {r.asked && <p>{translate('ofc.j.asked', { day: r.asked, n: daysBetween(today(), r.lapses ?? today()) })}</p>}
      <p data-request-others>
        {r.evidence?.others?.length
          ? translate('ofc.j.others', { list: r.evidence.others.map((o) => translate('ofc.j.other', { unit: o.unit, role: role(o.role) })).join(', ') })
          : translate('ofc.j.noOthers')}
      </p>
      {r.move && (
        <p data-request-move>
          {translate('ofc.j.move', {
            person: translate(r.move.person === 'yes' || r.move.person === true ? 'ofc.j.moveYes' : 'ofc.j.moveWaiting'),
            head: translate(r.move.headYes ? 'ofc.j.moveYes' : 'ofc.j.moveWaiting'),
          })}
        </p>
      )}
      {r.note && <p>{translate('ofc.j.note', { note: r.note })}</p>}
      {!open && <p>{translate('ofc.j.answered', { state: translate(`ofc.st.${r.state}`) })}</p>}
      {open && r.mine && <Said ok={false}>{translate('ofc.j.notOwn')}</Said>}
      {open && r.mayAnswer && !r.mine && (
        <BarReason id="join-answer" to={r.name} reason={reason} onReason={(w) => (setReason(w), setError(''))} />
      )}
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        {open && r.mayAnswer && !r.mine && (
          <>
            <Button disabled={busy} onClick={() => void answer(false, r.role)}>
              {translate('ofc.j.no')}
            </Button>
            {r.role !== 'student' && (
              <Button disabled={busy} onClick={() => void answer(true, 'student')}>
                {translate('ofc.j.yesAs', { role: role('student') })}
              </Button>
            )}
            <Button kind="primary" disabled={busy} onClick={() => void answer(true, r.role)}>
              {translate('ofc.j.yesAs', { role: role(r.role) })}
            </Button>
          </>
        )}
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

function Invitations({ unit, list, onSent }: { unit: string; list: Invitation[]; onSent: () => void }) {
  const [record, setRecord] = useState<{ unit: Unit; role: UnitRole } | null>(null);
  const [f, setF] = useState({ email: '', name: '', role: 'student' });
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  useEffect(() => {
    void ensureUnitsMe().then((me) => {
      const m = me?.memberships.find((x) => x.unit.slug === unit && x.state === 'active');
      if (m) setRecord({ unit: m.unit, role: m.role });
    });
  }, [unit]);
  const roles = record?.role === 'head' ? INVITE_ROLES : (['student'] as const);

  const send = async () => {
    if (!record) return;
    const problem = invitationProblem(f, record.unit, record.role);
    if (problem) {
      setSaid({ ok: false, text: translate(problem.key, problem.values) });
      return;
    }
    const sent = await sayAfter(
      () => post<{ mailed?: boolean; mask?: string }>(unitPath(unit, '/invitations'), { email: f.email.trim().toLowerCase(), name: f.name.trim(), role: f.role }),
      (a) => translate(a?.mailed ? 'ofc.v.sent' : 'ofc.v.sentNoMail', { mask: a?.mask ?? '' }),
      setSaid,
    );
    if (!sent) return;
    setF({ email: '', name: '', role: f.role });
    onSent();
  };

  return (
    <div className="ou-invite">
      <label className="ou-field">
        {translate('ofc.v.email')}
        <input name="email" value={f.email} onChange={(e) => setF({ ...f, email: e.target.value })} />
      </label>
      <label className="ou-field">
        {translate('ofc.v.name')}
        <input name="name" value={f.name} maxLength={160} onChange={(e) => setF({ ...f, name: e.target.value })} />
      </label>
      <RoleSelect label={translate('ofc.v.role')} roles={roles} value={f.role} onChange={(r) => setF({ ...f, role: r })} />
      <Button kind="primary" disabled={!record} onClick={() => void send()}>
        {translate('ofc.v.invite')}
      </Button>
      <SaidText said={said} />
      <InviteFromFile unit={unit} roles={roles} onSent={onSent} />
      <ul className="ou-list">
        {list.map((i) => {
          const chip = invitationChip(i, today());
          return (
            <li key={i.id} data-invitation={i.id} className="ou-row">
              <span>{translate('ofc.v.row', { name: i.name, domain: i.domain, role: role(i.role) })}{i.by ? ` · ${i.by}` : ''}</span>
              <span className="ou-chip">{translate(chip.key, chip.values)}</span>
              {i.mayWithdraw && i.state === 'open' && (
                <Button onClick={() => void post(unitPath(unit, `/invitations/${encodeURIComponent(i.id)}/withdraw`)).then(onSent, (e) => setSaid({ ok: false, text: refusalText(e) }))}>
                  {translate('ofc.v.withdraw')}
                </Button>
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}

export interface InvitationsAnswer {
  terms?: { key: string; name?: string }[];
  rosters?: { term: string; listed: number; joined: number }[];
}

/** A request as the screens read it, whatever names its dates come under. */
function readRequest(r: JoinRequest & { askedOn?: string; lapsesOn?: string }): JoinRequest {
  return { ...r, id: String(r.id), state: r.state ?? 'open', asked: r.asked ?? r.askedOn, lapses: r.lapses ?? r.lapsesOn };
}

/** Invitations from a CSV or text file of names and addresses, all with one role. */
function InviteFromFile({ unit, roles, onSent }: { unit: string; roles: readonly string[]; onSent: () => void }) {
  const [roleFor, setRoleFor] = useState<string>(roles[0] ?? 'student');
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const read = async (text: string) => {
    const list = inviteList(text);
    if (!list.rows.length) return setSaid({ ok: false, text: translate('ofc.e.list-size') });
    const sent = await sayAfter(
      () => post<{ invited?: number; skipped?: number }>(unitPath(unit, '/invitations/list'), { rows: list.rows, role: roleFor }),
      (a) => translate('ofc.v.listDone', { n: a?.invited ?? 0, skipped: (a?.skipped ?? 0) + list.skipped }),
      setSaid,
    );
    if (sent) onSent();
  };
  return (
    <div className="ou-invite-file">
      <RoleSelect label={translate('ofc.v.listRole')} roles={roles} value={roleFor} onChange={setRoleFor} />
      <ListFileField onText={(t) => void read(t)} />
      <SaidText said={said} />
    </div>
  );
}

function RoleSelect({ label, roles, value, onChange }: { label: string; roles: readonly string[]; value: string; onChange: (r: string) => void }) {
  return (
    <label className="ou-field">
      {label}
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        {roles.map((r) => (
          <option key={r} value={r}>
            {role(r)}
          </option>
        ))}
      </select>
    </label>
  );
}
