// The roles place: who holds a role, the claims (also a teacher's claim panel), and the permission matrix the Head
// can change within its guardrails. Every change reloads what it shows and tells the page its identity may differ.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, confirmDialog, Loading, ErrorLine } from '../../../frame/kit3';
import { $, arr, dateText, momentText, obj, officeSource, str, unitMembers, type Json, type OfficeMe } from '../model';
import { ProgrammeChoice, SaidLine, undoIdOf, type Said } from './parts';
import { RoleHolders } from './RoleInvites';
import { AuditTab } from './SetupTabs';
import { cellKey, cellWordKey, claimGroup, claimRefusal, CLAIM_ROLES, firstClaimable, flipOf, matrixChanges, mayAnswer, mayTakeClaimBack, orderNotes, orderTitle, readMatrix, REASON_LIMIT, type Matrix } from './roles';

type RolesAnswer = Awaited<ReturnType<typeof $.roles>>;

const meChanged = () => window.dispatchEvent(new Event('kelm-office-me'));

export function roleName(me: Pick<OfficeMe, 'words'>, role: string): string {
  return role === 'head' ? me.words.head || translate('tt.role.head') : translate(`tt.role.${role}`);
}


function claimWhat(me: OfficeMe, c: Json): string {
  return [roleName(me, str(c.role)), str(c.programme)].filter(Boolean).join(' · ');
}

export function ClaimPanel({ me }: { me: OfficeMe }) {
  const [data, setData] = useState<{ claims: Json[]; claimable: Record<string, true | string>; programmes: string[] } | null>(null);
  const [said, setSaid] = useState<Said>(null);
  const [form, setForm] = useState({ role: '', programme: '', reason: '' });
  const [busy, setBusy] = useState(false);
  const name = me.faculty ?? me.person.name;
  const head = me.words.head;

  const load = useCallback(async () => {
    const c = await $.claims().catch(() => ({ claims: [], claimable: {}, programmes: [], days: null }));
    const claimable = Object.keys(c.claimable).length ? c.claimable : me.claim;
    setData({ claims: arr<Json>(c.claims), claimable, programmes: c.programmes.length ? c.programmes : me.coordProgrammes });
    setForm((f) => (f.role ? f : { ...f, role: firstClaimable(claimable) }));
  }, [me.claim, me.coordProgrammes]);
  useEffect(() => void load(), [load]);
  if (!data) return <Loading />;

  const act = async (call: () => Promise<unknown>, ok: Said | ((answer: unknown) => Said), failWord: string) => {
    setBusy(true);
    try {
      const answer = await call();
      setSaid(typeof ok === 'function' ? ok(answer) : ok);
      meChanged();
    } catch (e) {
      setSaid({ ok: false, t: translate(failWord), s: errorText(e) });
    } finally {
      setBusy(false);
      await load();
    }
  };
  const send = () => {
    const no = claimRefusal(form, data.claimable);
    if (no) return setSaid({ ok: false, t: translate('om.cl.notClaimed'), s: 'text' in no ? no.text : translate(no.key) });
    const role = roleName(me, form.role);
    void act(
      () => $.claim(form.role, form.role === 'coord' ? form.programme : null, form.reason.trim()),
      { ok: true, t: translate('om.cl.claimed', { role }), s: translate(form.role === 'head' ? 'om.cl.waitsLead' : 'om.cl.waitsHead', { head }) },
      'om.cl.notClaimed',
    ).then(() => setForm((f) => ({ ...f, reason: '' })));
  };

  const groups = { answer: [] as Json[], recorded: [] as Json[], mine: [] as Json[], done: [] as Json[] };
  for (const c of data.claims) groups[claimGroup(c, name)].push(c);
  const orderWords = { head, lead: translate('os.ah.lead'), you: translate('os.cl.byYou'), office: translate('os.cl.byOffice'), date: (d: string) => (d ? dateText(d) : '…') };
  // Confirming an order answers with a numeric undo while its window lasts.
  const undoOfAnswer = (answer: unknown) => {
    const id = undoIdOf(answer);
    return id !== null && /^\d+$/.test(id) ? { undo: () => void $.undo(id).then(load, load).then(() => setSaid({ ok: true, t: translate('om.rec.undone') })) } : {};
  };
  const takeOrderBack = async (c: Json) => {
    const v = { name: str(c.name), head, from: orderWords.date(str(c.from)), until: orderWords.date(str(c.to)), ref: str(c.order) };
    if (!(await confirmDialog(`${translate('os.ah.takeBackQ')} ${translate('os.ah.takeBackText', v)}`, translate('os.ah.takeBack')))) return;
    await act(() => $.withdrawClaim(c.id), { ok: true, t: translate('os.ah.takenBack', { name: v.name }) }, 'om.cl.notAnswered');
  };
  const row = (c: Json) => {
    const group = claimGroup(c, name);
    const own = group === 'mine';
    const acting = c.acting === true;
    const what = claimWhat(me, c);
    const open = c.state === 'open';
    const title = acting ? orderTitle(c, name, me.headless, orderWords) : null;
    const vars = title?.vars ?? {};
    const confirmed = acting ? translate('os.cl.actingNow', vars) : translate('om.cl.nowRole', { name: str(c.name), role: roleName(me, str(c.role)) });
    const declined = acting ? translate('os.cl.actingDeclined', vars) : translate('om.cl.declined', { name: str(c.name), role: roleName(me, str(c.role)) });
    return (
      <li key={String(c.id)} data-claim={String(c.id)} data-acting={acting || undefined}>
        <strong>{title ? translate(title.key, title.vars) : own ? translate('om.cl.yours', { what }) : translate('om.cl.theirs', { name: str(c.name), what })}</strong>
        <br />
        {!acting && c.reason ? `“${str(c.reason)}” · ` : ''}
        {c.at ? momentText(str(c.at)) : ''}
        {acting
          ? orderNotes(c, group, me.headless, orderWords.date).map((n) => ` · ${translate(n.key, { head, ...n.vars })}`).join('')
          : open && c.until
            ? ` · ${translate('om.cl.waitsUntil', { date: dateText(str(c.until).slice(0, 10)) })}`
            : ''}
        {!open && <span className="om-tag"> {translate(`om.cl.state.${str(c.state)}`)}</span>}
        {open && !own && group !== 'recorded' && c.can !== true && typeof c.can === 'string' && <span className="om-note"> {c.can}</span>}
        {mayAnswer(c, name) && (
          <>
            {' '}
            <Button kind="primary" disabled={busy} onClick={() => void act(() => $.answerClaim(c.id, 'confirmed'), (a) => ({ ok: true, t: confirmed, ...(acting ? undoOfAnswer(a) : { s: translate('om.cl.inboxLine') }) }), 'om.cl.notAnswered')}>
              {translate('om.cl.confirm')}
            </Button>
            <Button disabled={busy} onClick={() => void act(() => $.answerClaim(c.id, 'declined'), { ok: true, t: declined, ...(acting ? {} : { s: translate('om.cl.inboxLine') }) }, 'om.cl.notAnswered')}>
              {translate('om.cl.decline')}
            </Button>
          </>
        )}
        {mayTakeClaimBack(c, group) && (
          <>
            {' '}
            <Button disabled={busy} onClick={() => void (acting ? takeOrderBack(c) : act(() => $.withdrawClaim(c.id), { ok: true, t: translate('om.cl.takenBack') }, 'om.cl.notAnswered'))}>
              {translate(acting ? 'os.ah.takeBack' : 'om.cl.takeBack')}
            </Button>
          </>
        )}
      </li>
    );
  };
  const list = (key: string, items: Json[]) =>
    items.length > 0 && (
      <section key={key}>
        <h3>{translate(key)}</h3>
        <ul className="om-list">{items.map(row)}</ul>
      </section>
    );
  return (
    <section className="om-claims" data-claims>
      <p>{translate('om.cl.lede')}</p>
      {me.headless && <p role="note">{translate('om.cl.askLeadNoHead')}</p>}
      <SaidLine said={said} />
      {list('om.cl.toAnswer', groups.answer)}
      {list('om.cl.recorded', groups.recorded)}
      {list('om.cl.mine', groups.mine)}
      {list('om.cl.answered', groups.done)}
      <section className="om-form" data-claim-form>
        <h3>{translate('om.cl.make')}</h3>
        <label className="om-field">
          {translate('om.cl.role')}
          <select value={form.role} onChange={(e) => setForm({ ...form, role: e.target.value })}>
            {CLAIM_ROLES.map((r) => (
              <option key={r} value={r}>
                {data.claimable[r] === true ? roleName(me, r) : translate('om.cl.notNow', { role: roleName(me, r) })}
              </option>
            ))}
          </select>
        </label>
        <p className="om-note">{translate(form.role === 'head' ? 'om.cl.hintLead' : 'om.cl.hintHead', { head })}</p>
        {form.role === 'coord' && <ProgrammeChoice value={form.programme} programmes={data.programmes} onChange={(programme) => setForm({ ...form, programme })} />}
        <label className="om-field">
          {translate('om.cl.why')}
          <textarea maxLength={REASON_LIMIT} value={form.reason} onChange={(e) => setForm({ ...form, reason: e.target.value })} />
        </label>
        <Button kind="primary" disabled={busy} onClick={send}>
          {translate('om.cl.claimIt')}
        </Button>
      </section>
    </section>
  );
}

function MatrixTab({ me, raw, reload }: { me: OfficeMe; raw: unknown; reload: () => Promise<void> }) {
  const m: Matrix = readMatrix(raw);
  const [sel, setSel] = useState<{ role: string; cap: string }>({ role: 'coord', cap: 'send' });
  const [said, setSaid] = useState<Said>(null);
  const [busy, setBusy] = useState(false);
  const head = me.words.head;
  const capName = (cap: string) => translate(`tt.cap.${cap}`).replace(/\bHead\b/g, head);
  const cell = m.cells[sel.role]?.[sel.cap];
  const changes = matrixChanges(m);
  const flip = cell ? flipOf(cell) : null;
  const turn = async () => {
    if (!flip || flip.refusal) return;
    setBusy(true);
    try {
      await $.perm(sel.role, sel.cap, flip.on);
      await reload();
      meChanged();
      setSaid({ ok: true, t: translate(flip.on ? 'om.mx.nowOn' : 'om.mx.nowOff', { cap: capName(sel.cap), role: translate(`om.mx.plural.${sel.role}`) }) });
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notChanged'), s: errorText(e) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <section data-matrix>
      <p>{translate('om.mx.lede', { short: me.dept.short, head })}</p>
      {changes.length > 0 && (
        <>
          <p>{translate('om.mx.changedN', { n: changes.length })}</p>
          <ul className="om-list">
            {changes.map((c) => (
              <li key={`${c.cap}|${c.role}`}>
                {translate(c.on ? 'om.mx.changedOn' : 'om.mx.changedOff', { cap: capName(c.cap), role: roleName(me, c.role), by: c.by, at: momentText(c.at) })}
              </li>
            ))}
          </ul>
        </>
      )}
      <table className="om-matrix">
        <thead>
          <tr>
            <th />
            {m.roles.map((r) => (
              <th key={r} scope="col" className={me.roles.includes(r) ? 'mine' : undefined}>
                {roleName(me, r)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {m.caps.map((cap) => (
            <tr key={cap}>
              <th scope="row">{capName(cap)}</th>
              {m.roles.map((r) => {
                const x = m.cells[r]![cap]!;
                const on = sel.role === r && sel.cap === cap;
                return (
                  <td key={r}>
                    <button type="button" aria-pressed={on} data-cell={`${r}|${cap}`} onClick={() => setSel({ role: r, cap })}>
                      {translate(cellKey(x.v), { head })}
                      {x.changed && <small> {translate(x.changed.on ? 'om.mx.turnedOn' : 'om.mx.turnedOff')}</small>}
                    </button>
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
      {cell && flip && (
        <section className="om-cell" data-cell-panel>
          <h3>
            {capName(sel.cap)} · {roleName(me, sel.role)}
          </h3>
          <p>{translate('om.mx.now', { v: translate(cellWordKey(cell.v), { head }), std: translate(cellWordKey(cell.base), { head }) })}</p>
          <Button disabled={busy || !!flip.refusal} onClick={() => void turn()}>
            {translate(flip.on ? 'om.mx.turnOn' : 'om.mx.turnOff')}
          </Button>
          {flip.refusal && <p className="om-note">{flip.refusal}</p>}
        </section>
      )}
      <SaidLine said={said} />
      <p className="om-note">{translate('om.mx.foot', { head })}</p>
    </section>
  );
}

export function RolesPlace({ me, narrow = false }: { me: OfficeMe; narrow?: boolean }) {
  const [roles, setRoles] = useState<RolesAnswer | null>(null);
  const [members, setMembers] = useState<Json[]>([]);
  const [toAnswer, setToAnswer] = useState(0);
  const [tab, setTab] = useState<'holders' | 'claims' | 'matrix' | 'audit' | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const load = useCallback(async () => {
    try {
      // The unit's own members are read for the Head and the office on a real server; the sample has none.
      const readsMembers = (me.roles.includes('head') || me.roles.includes('office')) && officeSource() !== 'fixture';
      const [r, c, m] = await Promise.all([$.roles(), $.claims().catch(() => null), readsMembers ? unitMembers().catch(() => null) : null]);
      setRoles(r);
      setMembers(arr<Json>(obj(m)?.members));
      const name = me.faculty ?? me.person.name;
      const n = arr<Json>(c?.claims).filter((x) => mayAnswer(x, name)).length;
      setToAnswer(n);
      setTab((t) => t ?? (n > 0 ? 'claims' : 'holders'));
      setErr(null);
    } catch (e) {
      setErr(errorText(e));
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the roles decide whether the members are read
  }, [me.faculty, me.person.name, me.roles.join()]);
  useEffect(() => {
    void load();
    window.addEventListener('kelm-office-me', load);
    return () => window.removeEventListener('kelm-office-me', load);
  }, [load]);
  const head = me.words.head;
  const tabs: [typeof tab & string, string][] = [
    ['holders', translate('om.ro.tabHolders')],
    ['claims', toAnswer > 0 ? translate('om.ro.tabClaimsN', { n: toAnswer }) : translate('om.ro.tabClaims')],
    ['matrix', translate('om.ro.tabMatrix')],
    ['audit', translate('os.tab.audit')],
  ];
  return (
    <section className="om-page" data-place="roles">
      <h1>{translate('om.ro.title')}</h1>
      <p>{translate('om.ro.sub', { short: me.dept.short, head })}</p>
      {err && <ErrorLine>{err}</ErrorLine>}
      {!roles || !tab ? (
        !err && <Loading />
      ) : (
        <>
          <div role="tablist" className="om-tabs">
            {tabs.map(([k, label]) => (
              <button key={k} type="button" role="tab" aria-selected={tab === k} onClick={() => setTab(k)}>
                {label}
              </button>
            ))}
          </div>
          {/* a new identity starts the forms afresh: what they offer depends on it */}
          {tab === 'holders' && <RoleHolders key={`${me.account}|${me.roles.join()}|${me.headless}`} me={me} roles={roles} members={members} reload={load} narrow={narrow} />}
          {tab === 'claims' && <ClaimPanel me={me} />}
          {tab === 'matrix' && <MatrixTab me={me} raw={roles.matrix} reload={load} />}
          {tab === 'audit' && <AuditTab me={me} />}
        </>
      )}
    </section>
  );
}
