// The roles place's "Who has a role": inviting the Head while there is none, the role holders with taking a role
// away, the acting-Head card and giving a role. Every change reloads and tells the page its identity may differ.
import { useState } from 'react';
import { translate } from '../../../i18n/lang';
import { ApiError, errorText } from '../../../frame/apiCore';
import { Button } from '../../../frame/kit3';
import { $, arr, dateText, gate, momentText, str, whoOf, type Json, type OfficeMe } from '../model';
import { PersonChoice, personKey, ProgrammeChoice, SaidLine, type Said } from './parts';
import { roleName } from './Roles';
import { ActingHeadCard } from './ActingHead';
import { actingCalls } from './actingCalls';
import { giveGate, giveRefusal, inviteRefusal, isMine, memberRows, rolesToGive, takeAwayRefusal } from './roleRules';

type RolesAnswer = Awaited<ReturnType<typeof $.roles>>;

export function RoleHolders({ me, roles, members = [], reload, narrow = false }: { me: OfficeMe; roles: RolesAnswer; members?: Json[]; reload: () => Promise<void>; narrow?: boolean }) {
  const who = whoOf(me);
  const head = me.words.head;
  const names = [me.faculty ?? '', me.person.name, me.account];
  const rolesGate = gate(who, 'roles');
  const appoint = gate(who, 'appoint');
  const mayGive = rolesGate === true;
  const holders = arr<Json>(roles.holders);
  const invitation = holders.find((h) => h.role === 'head' && h.invited === true);
  const headless = roles.headless || me.headless;
  const rows = [...holders.filter((h) => h.invited !== true && h.pending !== true), ...memberRows(members, holders)];
  const offered = rolesToGive(mayGive);
  const [said, setSaid] = useState<Said>(null);
  const [busy, setBusy] = useState(false);
  const [inv, setInv] = useState({ name: '', address: '' });
  // The form's person and role until one is chosen: the first person and the first role this person may give now,
  // which follow the list and the person's rights as they arrive (a form drawn with an earlier identity would
  // otherwise keep offering what that identity could give).
  const [chosen, setGive] = useState({ person: '', role: '', programme: '', until: '' });
  const firstPerson = roles.people[0];
  const give = {
    ...chosen,
    person: roles.people.some((p) => personKey(p) === chosen.person) ? chosen.person : firstPerson ? personKey(firstPerson) : '',
    role: offered.includes(chosen.role) ? chosen.role : mayGive ? 'office' : 'head',
  };

  const run = async (call: () => Promise<unknown>, ok: Said) => {
    setBusy(true);
    try {
      await call();
      await reload();
      window.dispatchEvent(new Event('kelm-office-me'));
      setSaid(ok);
    } catch (e) {
      if (e instanceof ApiError && (e.status === 404 || e.status === 409)) await reload();
      setSaid({ ok: false, t: translate('om.notChanged'), s: errorText(e) });
    } finally {
      setBusy(false);
    }
  };
  const refusedWith = (r: string | { why: string; vars?: Record<string, string> }) => setSaid({ ok: false, t: translate('om.notChanged'), s: typeof r === 'string' ? translate(r, { head }) : translate(r.why, { head, ...r.vars }) });

  const invite = () => {
    const no = inviteRefusal(inv.name, inv.address);
    if (no) return refusedWith(no);
    if (appoint !== true) return refusedWith(appoint);
    const name = inv.name.trim();
    void run(() => $.inviteHead(inv.address.trim(), name), { ok: true, t: translate('os.inv.invited', { name, head }), s: translate('os.inv.invitedLine') }).then(() => setInv({ name: '', address: '' }));
  };
  const takeAway = (h: Json) => {
    const no = takeAwayRefusal(h, holders, names, rolesGate === true ? true : rolesGate);
    if (no) return refusedWith(no);
    if (h.acting) return void run(() => actingCalls.endActing(h.id), { ok: true, t: translate('os.ah.ended') });
    void run(() => $.roleRow(h.id, { remove: true }), { ok: true, t: translate('os.ro.noLonger', { name: str(h.name), role: roleName(me, str(h.role)) }) });
  };
  const giveRole = () => {
    const g = gate(who, giveGate(give.role, mayGive));
    if (g !== true) return refusedWith(g);
    const no = giveRefusal(give);
    if (no) return refusedWith(no);
    const person = roles.people.find((p) => personKey(p) === give.person);
    const body: { person: unknown; role: string; programme?: string; until?: string } = { person: person?.id ?? give.person, role: give.role };
    if (give.role === 'coord') body.programme = give.programme;
    void run(() => $.giveRole({ ...body, ...(give.until ? { until: give.until } : {}) }), {
      ok: true,
      t: translate('os.ro.nowRole', { name: person?.name ?? give.person, role: roleName(me, give.role) }),
    });
  };

  return (
    <section data-role-holders>
      {headless && !invitation && (
        <p>
          {translate('om.ro.none', { head })} {translate(appoint === true ? 'os.inv.noHeadMay' : 'om.cl.askLeadNoHead', { head })}
        </p>
      )}
      {invitation && (
        <section className="om-form" data-invitation>
          <p>
            <strong>{translate('os.inv.pending', { name: str(invitation.name), head })}</strong>
          </p>
          <p>{translate('os.inv.pendingLine', { at: momentText(str(invitation.at)) })}</p>
          {appoint === true && (
            <Button disabled={busy} onClick={() => void run(() => $.cancelHeadInvite(), { ok: true, t: translate('os.inv.withdrawn') })}>
              {translate('os.inv.withdraw')}
            </Button>
          )}
        </section>
      )}
      {headless && !invitation && (
        <section className="om-form" data-invite-head>
          <h3>{translate('os.inv.title', { head })}</h3>
          <p className="om-note">{translate('os.inv.lede')}</p>
          <label className="om-field">
            {translate('os.inv.name')}
            <input value={inv.name} onChange={(e) => setInv({ ...inv, name: e.target.value })} />
          </label>
          <label className="om-field">
            {translate('os.inv.address')}
            <input type="email" value={inv.address} onChange={(e) => setInv({ ...inv, address: e.target.value })} />
          </label>
          <p className="om-note">{translate('os.inv.hint')}</p>
          <Button kind="primary" disabled={busy} onClick={invite}>
            {translate('os.inv.invite')}
          </Button>
        </section>
      )}
      <SaidLine said={said} />
      {rows.length > 0 && (
        <table className="om-holders" data-holders>
          <thead>
            <tr>
              <th>{translate('om.ro.name')}</th>
              <th>{translate('om.ro.role')}</th>
              <th>{translate('os.ro.which')}</th>
              <th>{translate('om.ro.programme')}</th>
              <th>{translate('om.ro.until')}</th>
              <th>{translate('om.ro.givenBy')}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((h) => (
              <tr key={String(h.id)} data-holder={String(h.id)}>
                <td>
                  {str(h.name)} {isMine(h, names) && <span className="om-tag">{translate('om.ro.you')}</span>}
                  {h.now === false && <span className="om-tag">{translate('om.ro.notToday')}</span>}
                </td>
                <td>{h.unitMember === true ? translate(`ofc.role.${str(h.role)}`) : roleName(me, str(h.role))}</td>
                <td>{translate(h.fromUnit === true || h.unitMember === true ? 'os.ro.unitWhich' : 'os.ro.timetableWhich')}</td>
                <td>{str(h.programme)}</td>
                <td>{h.unitMember === true ? '' : h.until ? dateText(str(h.until)) : translate('om.ro.noEnd')}</td>
                <td>{[str(h.by), h.at ? momentText(str(h.at)) : ''].filter(Boolean).join(' · ')}</td>
                <td>
                  <Button disabled={busy} onClick={() => takeAway(h)}>
                    {translate('os.ro.takeAway')}
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <ActingHeadCard me={me} holders={holders} people={roles.people} narrow={narrow} reload={reload} />
      <section className="om-form" data-give-role>
        <h3>{translate('os.ro.give')}</h3>
        <p className="om-note">{translate('os.ro.giveLede', { head })}</p>
        {roles.people.length === 0 ? (
          <p>{translate('os.ro.nobodyJoined')}</p>
        ) : (
          <>
            <PersonChoice label={translate('os.ro.person')} people={roles.people} value={give.person} onChange={(person) => setGive({ ...chosen, person })} />
            <label className="om-field">
              {translate('om.ro.role')}
              <select value={give.role} onChange={(e) => setGive({ ...chosen, role: e.target.value })}>
                {offered.map((r) => (
                  <option key={r} value={r}>
                    {roleName(me, r)}
                  </option>
                ))}
              </select>
            </label>
            {give.role === 'coord' && <ProgrammeChoice value={give.programme} programmes={roles.programmes} onChange={(programme) => setGive({ ...chosen, programme })} />}
            <label className="om-field">
              {translate('om.ro.until')}
              <input type="date" min={me.today} value={give.until} onChange={(e) => setGive({ ...chosen, until: e.target.value })} />
            </label>
            <p className="om-note">{translate('os.ro.untilHint')}</p>
            <Button kind="primary" disabled={busy} onClick={giveRole}>
              {translate('os.ro.giveIt')}
            </Button>
          </>
        )}
      </section>
    </section>
  );
}
