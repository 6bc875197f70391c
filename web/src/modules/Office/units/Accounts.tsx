// The person's accounts and units (from the You menu), joining an institution with a proven address, and the
// platform lead's heads page.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Buttons, confirmDialog, Dialog, EmptyLine, Loading, Said, onPersonReset } from '../../../frame/kit3';
import { Page } from '../../../frame/Page';
import { go, setMode } from '../../../frame/nav';
import { get, loadUnitsMe, post, refusalText, unitPath, withLanguageQuery } from './api';
import { useUnitsMe } from './officeAccess';
import { codeDigits, inviteProblemForHead, maskedAddress, proofMinutes } from './members';
import { daysBetween, inGrace, needsAddress, readAddress, toRecheck, unitName, type Membership, type Unit, type UnitsMe } from './units';
import { BarNote, CloseButton, SaidText, sayAfter, UnitSelect } from './parts';
import type { Receipt } from '../../../frame/bar';

const role = (r: string) => translate(`ofc.role.${r}`);
const today = () => new Date().toISOString().slice(0, 10);

// The address proven in this page session pre-fills later address fields; it goes at sign-out.
let proven = '';
onPersonReset(() => {
  proven = '';
});
const provenFor = (unit: Pick<Unit, 'domains' | 'institution'> | undefined) => (unit?.institution && proven ? proven : '');

interface Words {
  title?: string;
  body?: string;
  fp?: string;
}
interface OpenInvitation {
  id: string;
  unit?: Unit | string;
  role: string;
  by?: string;
  until?: string;
  needsAddress?: boolean;
  domain?: string;
}
interface Move {
  id: string;
  from?: Unit;
  to?: Unit;
  role?: string;
  reason?: string;
  yours?: boolean;
  theirs?: boolean;
  lapses?: string;
}
interface MyRequest {
  id: string;
  unit?: Unit | string;
  role: string;
  state?: string;
  asked?: string;
  lapses?: string;
  answerBy?: string;
}
interface Pack {
  id: string;
  from?: string;
  event?: string;
  unit?: Unit | string;
  state?: string;
  forMe?: boolean;
  mine?: boolean;
  made?: string;
  to?: string;
  fromNote?: string;
}

type Extra = UnitsMe & { invitations?: OpenInvitation[]; moves?: Move[]; requests?: MyRequest[] };
const unitText = (u: Unit | string | undefined) => (typeof u === 'string' ? u : u ? unitName(u) : '');
const unitSlug = (u: Unit | string | undefined) => (typeof u === 'string' ? u : (u?.slug ?? ''));

/** One of the You menu's account pages. */
export function AccountsScreen({ page }: { page: string }) {
  if (page === 'join') return <JoinPage />;
  if (page === 'heads') return <HeadsPage />;
  return <AccountsPage />;
}

/** A change the person makes for themselves: the call, a receipt or the refusal, then the record again. */
function useChange(): { said: { ok: boolean; text: string } | null; run: (call: () => Promise<unknown>, receipt: string) => Promise<boolean> } {
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const run = useCallback(async (call: () => Promise<unknown>, receipt: string) => {
    try {
      await call();
      setSaid({ ok: true, text: receipt });
      void loadUnitsMe();
      return true;
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
      return false;
    }
  }, []);
  return { said, run };
}

function AccountsPage() {
  const { me, loaded } = useUnitsMe();
  const [packs, setPacks] = useState<Pack[]>([]);
  const [noteForId, setNoteFor] = useState<string | null>(null);
  const noteFor = packs.find((p) => p.id === noteForId && p.state === 'open') ?? null;
  const [accepting, setAccepting] = useState<OpenInvitation | null>(null);
  const { said, run } = useChange();
  const loadPacks = useCallback(() => get<{ handovers?: Pack[] }>('/v1/units/handovers/mine').then((a) => setPacks(a?.handovers ?? []), () => setPacks([])), []);
  useEffect(() => void loadPacks(), [loadPacks]);

  if (!loaded) return <Loading />;
  const x = (me ?? { on: false, memberships: [], units: [], addresses: [] }) as Extra;
  const current = x.memberships.filter((m) => m.state !== 'ended');
  const working = x.memberships.some((m) => m.state === 'active' && m.role !== 'student');
  const openRequests = (x.requests ?? []).filter((r) => (r.state ?? 'open') === 'open');
  return (
    <Page title={translate('ofc.a.title')} sub={translate('ofc.a.sub')}>
      <section className="ou-accounts" data-screen="accounts">
        <SaidText said={said} />
        {toRecheck(me).map((m) => (
          <RecheckCard key={`r-${m.unit.slug}`} m={m} run={run} />
        ))}
        {needsAddress(me).map((m) => (
          <KeepAddressCard key={`k-${m.unit.slug}`} m={m} run={run} />
        ))}
        {(x.moves ?? []).map((mv) => (
          <div key={mv.id} className="ou-card" data-move={mv.id}>
            <p>{translate('ofc.mv.line', { from: unitText(mv.from), to: unitText(mv.to), role: role(mv.role ?? 'faculty') })}</p>
            {mv.reason && <p>{translate('ofc.j.note', { note: mv.reason })}</p>}
            <Buttons>
              <Button kind="primary" onClick={() => void run(() => post(`/v1/units/moves/${encodeURIComponent(mv.id)}/answer`, { yes: true }), translate('ofc.mv.yesDone'))}>
                {translate('ofc.mv.yes')}
              </Button>
              <Button
                onClick={() =>
                  void confirmDialog(translate('ofc.mv.noAsk'), translate('ofc.j.no')).then(
                    (ok) => ok && run(() => post(`/v1/units/moves/${encodeURIComponent(mv.id)}/answer`, { yes: false }), translate('ofc.mv.noDone')),
                  )
                }
              >
                {translate('ofc.j.no')}
              </Button>
            </Buttons>
          </div>
        ))}
        {(x.invitations ?? []).length > 0 && <h2>{translate('ofc.a.invitations')}</h2>}
        {(x.invitations ?? []).map((i) => (
          <div key={i.id} className="ou-card" data-invitation={i.id}>
            <p>{translate('ofc.a.invited', { unit: unitText(i.unit), role: role(i.role), by: i.by ?? '' })}</p>
            <Button
              kind="primary"
              onClick={() => (i.needsAddress ? setAccepting(i) : void run(() => post(withLanguageQuery(`/v1/units/invitations/${encodeURIComponent(i.id)}/answer`), { yes: true }), translate('ofc.a.joined')))}
            >
              {translate('ofc.a.accept')}
            </Button>
          </div>
        ))}
        <h2>{translate('ofc.a.units')}</h2>
        <ul className="ou-list">
          {current.map((m) => (
            <li key={`${m.unit.slug}-${m.role}`} className="ou-row" data-unit={m.unit.slug}>
              <span>
                {unitName(m.unit)} · {role(m.role)}
                {m.home ? ` · ${translate('ofc.a.home')}` : ''}
                {(m as Membership & { since?: string }).since ? ` · ${translate('ofc.a.since', { day: (m as Membership & { since?: string }).since ?? '' })}` : ''}
                {m.address?.email ? ` · ${translate('ofc.a.kept', { address: m.address.email })}` : ''}
                {m.state === 'paused' ? ` · ${translate('ofc.a.paused', { why: m.paused === 'recheck' ? translate('ofc.a.byRecheck') : (m.paused ?? '') })}` : ''}
              </span>
              {m.role !== 'head' && (
                <Button
                  onClick={() =>
                    void confirmDialog(translate('ofc.a.leaveAsk', { unit: unitName(m.unit) }), translate('ofc.a.leave')).then(
                      (ok) => ok && run(() => post(unitPath(m.unit.slug, '/leave')), translate('ofc.a.left')),
                    )
                  }
                >
                  {translate('ofc.a.leave')}
                </Button>
              )}
            </li>
          ))}
          {inGrace(me).map((m) => (
            <li key={`g-${m.unit.slug}`} className="ou-row">
              {translate('ofc.a.ended', { unit: unitName(m.unit), day: m.graceUntil ?? '' })}
            </li>
          ))}
          <li className="ou-row">{translate('ofc.a.ownStudio')}</li>
        </ul>
        {openRequests.length > 0 && <h2>{translate('ofc.a.requests')}</h2>}
        <ul className="ou-list">
          {openRequests.map((r) => (
            <li key={r.id} className="ou-row" data-my-request={r.id}>
              <span>{translate('ofc.a.request', { unit: unitText(r.unit), role: role(r.role), day: r.asked ?? '', n: daysBetween(today(), r.lapses ?? today()) })}</span>
              <Button onClick={() => void run(() => post(unitPath(unitSlug(r.unit), '/request/withdraw')), translate('ofc.a.withdrawn'))}>{translate('ofc.a.takeBack')}</Button>
            </li>
          ))}
        </ul>
        <h2>{translate('ofc.a.addresses')}</h2>
        {x.addresses.length === 0 ? (
          <EmptyLine>{translate('ofc.a.noAddresses')}</EmptyLine>
        ) : (
          <ul className="ou-list">
            {x.addresses.map((a) => (
              <li key={a.domain}>{`${maskedAddress(a.domain ?? '')}${a.institution ? ` · ${a.institution}` : ''}`}</li>
            ))}
          </ul>
        )}
        {packs.length > 0 && <h2>{translate('ofc.a.packs')}</h2>}
        <ul className="ou-list">
          {packs.map((p) => (
            <li key={p.id} className="ou-row" data-pack={p.id}>
              <span>{translate(p.forMe ? 'ofc.a.packFor' : 'ofc.a.packAbout', { from: p.from ?? '', unit: unitText(p.unit), state: p.state ?? '' })}</span>
              {p.forMe && p.state === 'open' && (
                <Button onClick={() => void run(() => post(`/v1/units/handovers/${encodeURIComponent(p.id)}/accept`).then(loadPacks), translate('ofc.a.packTaken'))}>{translate('ofc.a.accept')}</Button>
              )}
              {p.mine && !p.forMe && p.state === 'open' && (
                <Button onClick={() => setNoteFor(p.id)}>{translate('ofc.a.packNote')}</Button>
              )}
            </li>
          ))}
        </ul>
        {noteFor && <LeavingNote key={noteFor.id} pack={noteFor} onKept={loadPacks} />}
        <Buttons>
          <Button onClick={() => go({ kind: 'you', page: 'join' })}>{translate('ofc.a.join')}</Button>
          {working && (
            <Button
              kind="primary"
              onClick={() => {
                setMode('office');
                go({ kind: 'officeunits', place: 'rooms', unit: '' });
              }}
            >
              {translate('ofc.a.toOffice')}
            </Button>
          )}
        </Buttons>
        <p className="ou-note">{translate('ofc.a.whatSeen')}</p>
      </section>
      {accepting && <AcceptDialog invitation={accepting} onClose={() => setAccepting(null)} run={run} />}
    </Page>
  );
}

type Run = (call: () => Promise<unknown>, receipt: string) => Promise<boolean>;

function useWords(unit: string): Words | null {
  const [words, setWords] = useState<Words | null>(null);
  useEffect(() => {
    if (!unit) return;
    void get<Words>(withLanguageQuery(unitPath(unit, '/words'))).then(setWords, () => setWords(null));
  }, [unit]);
  return words;
}

function WordsText({ words }: { words: Words | null }) {
  if (!words) return <Loading />;
  return (
    <div className="ou-words">
      {words.title && <h3>{words.title}</h3>}
      {words.body && <p>{words.body}</p>}
    </div>
  );
}

function AddressField({ value, onChange }: { value: string; onChange: (v: string) => void }) {
  return (
    <label className="ou-field">
      {translate('ofc.v.email')}
      <input name="address" type="email" value={value} maxLength={190} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

function KeepAddressCard({ m, run }: { m: Membership; run: Run }) {
  const words = useWords(m.unit.slug);
  const [email, setEmail] = useState(provenFor(m.unit));
  const [error, setError] = useState('');
  const keep = () => {
    const a = readAddress(email);
    if (!a) return setError(translate('ofc.e.address-needed'));
    setError('');
    void run(() => post(unitPath(m.unit.slug, '/address'), { email: a, fp: words?.fp ?? '' }), translate('ofc.a.keptDone'));
  };
  return (
    <div className="ou-card" data-keep={m.unit.slug}>
      <p>{translate('ofc.a.keepAsk', { unit: unitName(m.unit) })}</p>
      <WordsText words={words} />
      <AddressField value={email} onChange={setEmail} />
      {error && <Said ok={false}>{error}</Said>}
      <Button kind="primary" disabled={!words} onClick={keep}>
        {translate('ofc.a.keep')}
      </Button>
    </div>
  );
}

function CodeField({ value, onChange }: { value: string; onChange: (v: string) => void }) {
  return (
    <label className="ou-field">
      {translate('ofc.a.code')}
      <input name="code" inputMode="numeric" autoComplete="one-time-code" value={value} onChange={(e) => onChange(codeDigits(e.target.value))} />
    </label>
  );
}

function RecheckCard({ m, run }: { m: Membership; run: Run }) {
  const [code, setCode] = useState('');
  return (
    <div className="ou-card" data-recheck={m.unit.slug}>
      <p>{translate('ofc.a.recheck', { unit: unitName(m.unit) })}</p>
      {m.state === 'paused' && m.paused === 'recheck' && <Said ok={false}>{translate('ofc.e.recheck-paused')}</Said>}
      <CodeField value={code} onChange={setCode} />
      <Buttons>
        <Button onClick={() => void run(() => post(unitPath(m.unit.slug, '/recheck/send')), translate('ofc.a.codeSent'))}>{translate('ofc.a.newCode')}</Button>
        <Button kind="primary" disabled={code.length !== 6} onClick={() => void run(() => post(unitPath(m.unit.slug, '/recheck'), { code }), translate('ofc.a.rechecked'))}>
          {translate('ofc.a.confirm')}
        </Button>
      </Buttons>
    </div>
  );
}

function AcceptDialog({ invitation: i, onClose, run }: { invitation: OpenInvitation; onClose: () => void; run: Run }) {
  const slug = unitSlug(i.unit);
  const words = useWords(slug);
  const [email, setEmail] = useState(proven && i.domain && proven.endsWith(`@${i.domain}`) ? proven : '');
  const [error, setError] = useState('');
  const accept = async () => {
    const a = readAddress(email);
    if (!a) return setError(translate('ofc.e.address-needed'));
    if (await run(() => post(withLanguageQuery(`/v1/units/invitations/${encodeURIComponent(i.id)}/answer`), { yes: true, email: a, fp: words?.fp ?? '' }), translate('ofc.a.joined'))) onClose();
  };
  return (
    <Dialog title={translate('ofc.a.acceptTitle', { unit: unitText(i.unit) })} className="ou-accept">
      <WordsText words={words} />
      <AddressField value={email} onChange={setEmail} />
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        <Button kind="primary" disabled={!words} onClick={() => void accept()}>
          {translate('ofc.a.accept')}
        </Button>
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

// --- joining an institution ---

interface Found {
  institution?: string;
  joined?: Unit[];
  invitations?: OpenInvitation[];
  units?: (Unit & { answeredBy?: string })[];
}

function JoinPage() {
  const [step, setStep] = useState<'email' | 'code' | 'found' | 'sent'>('email');
  const [email, setEmail] = useState('');
  const [code, setCode] = useState('');
  const [minutes, setMinutes] = useState(10);
  const [found, setFound] = useState<Found | null>(null);
  const [error, setError] = useState('');
  const [ask, setAsk] = useState({ unit: '', role: 'student', note: '' });
  const [who, setWho] = useState('');

  const fail = (e: unknown) => setError(refusalText(e));
  const sendCode = async () => {
    const a = readAddress(email);
    if (!a) return setError(translate('ofc.e.not-address'));
    setError('');
    try {
      const r = await post<Record<string, unknown> & Found>('/v1/units/address/code', { email: a });
      if (r?.proven === true || r?.already === true) {
        proven = a;
        setFound(r);
        setStep('found');
      } else {
        setMinutes(proofMinutes(r));
        setStep('code');
      }
    } catch (e) {
      fail(e);
    }
  };
  const verify = async () => {
    try {
      const r = await post<Found>('/v1/units/address/verify', { email: readAddress(email), code });
      proven = readAddress(email) ?? '';
      setFound(r ?? {});
      setStep('found');
      void loadUnitsMe();
    } catch (e) {
      fail(e);
    }
  };
  const send = async () => {
    const units = found?.units ?? [];
    const unit = ask.unit || units[0]?.slug || '';
    try {
      await post(unitPath(unit, '/requests'), { role: ask.role, note: ask.note.trim() });
      setWho(ask.role === 'student' ? translate('ofc.r.byOffice') : translate('ofc.r.byHead'));
      setStep('sent');
      void loadUnitsMe();
    } catch (e) {
      fail(e);
    }
  };

  let body: ReactNode;
  if (step === 'email')
    body = (
      <>
        <AddressField value={email} onChange={setEmail} />
        <Button kind="primary" onClick={() => void sendCode()}>
          {translate('ofc.r.sendCode')}
        </Button>
      </>
    );
  else if (step === 'code')
    body = (
      <>
        <p>{translate('ofc.r.codeSent', { email, n: minutes })}</p>
        <CodeField value={code} onChange={setCode} />
        <Buttons>
          <Button
            onClick={() => {
              setCode('');
              setStep('email');
            }}
          >
            {translate('ofc.r.back')}
          </Button>
          <Button kind="primary" disabled={code.length !== 6} onClick={() => void verify()}>
            {translate('ofc.r.continue')}
          </Button>
        </Buttons>
      </>
    );
  else if (step === 'found') {
    const units = found?.units ?? [];
    body = (
      <>
        {found?.institution && <p>{translate('ofc.r.institution', { name: found.institution })}</p>}
        {(found?.joined ?? []).map((u) => (
          <p key={u.slug}>{translate('ofc.r.joinedAtOnce', { unit: unitName(u) })}</p>
        ))}
        {units.length === 0 ? (
          <EmptyLine>{translate('ofc.r.noUnits')}</EmptyLine>
        ) : (
          <div className="ou-card ou-ask">
            {units.length > 1 && <UnitSelect label={translate('ofc.r.unit')} name="unit" units={units} value={ask.unit || units[0]?.slug || ''} onChange={(unit) => setAsk({ ...ask, unit })} />}
            <label className="ou-field">
              {translate('ofc.v.role')}
              <select value={ask.role} onChange={(e) => setAsk({ ...ask, role: e.target.value })}>
                {['student', 'faculty', 'staff'].map((r) => (
                  <option key={r} value={r}>
                    {role(r)}
                  </option>
                ))}
              </select>
            </label>
            <p className="ou-note">{translate(ask.role === 'student' ? 'ofc.r.studentNote' : 'ofc.r.workerNote')}</p>
            <label className="ou-field">
              {translate('ofc.r.line')}
              <input name="note" value={ask.note} maxLength={400} onChange={(e) => setAsk({ ...ask, note: e.target.value })} />
            </label>
            <Button kind="primary" onClick={() => void send()}>
              {translate('ofc.r.send')}
            </Button>
          </div>
        )}
      </>
    );
  } else
    body = (
      <>
        <p>{translate('ofc.r.sent', { who })}</p>
        <Button kind="primary" onClick={() => go({ kind: 'you', page: 'accounts' })}>
          {translate('ofc.r.done')}
        </Button>
      </>
    );
  return (
    <Page title={translate('ofc.r.title')} sub={translate('ofc.r.sub')}>
      <section className="ou-join" data-screen="join" data-step={step}>
        {body}
        {error && <Said ok={false}>{error}</Said>}
      </section>
    </Page>
  );
}

// --- heads (platform lead) ---

interface HeadRow {
  unit: Unit;
  head?: { name: string; title?: string } | null;
  invitations?: { id: string; name: string; domain: string; until?: string }[];
}

function HeadsPage() {
  const [rows, setRows] = useState<HeadRow[] | null>(null);
  const [error, setError] = useState('');
  const [inviting, setInviting] = useState<HeadRow | null>(null);
  const load = useCallback(
    () =>
      get<{ units?: HeadRow[] }>('/v1/units/lead/heads').then(
        (a) => setRows(a?.units ?? []),
        (e) => {
          setError(refusalText(e));
          setRows([]);
        },
      ),
    [],
  );
  useEffect(() => void load(), [load]);
  if (!rows) return <Loading />;
  return (
    <Page title={translate('ofc.h.title')}>
      <section className="ou-heads" data-screen="heads">
        {error && <Said ok={false}>{error}</Said>}
        <ul className="ou-list">
          {rows.map((r) => (
            <li key={r.unit.slug} className="ou-row" data-head-unit={r.unit.slug}>
              <span>
                {unitName(r.unit)} · {r.unit.institution?.name ?? ''} · {r.head ? `${r.head.title ?? ''} ${r.head.name}`.trim() : translate('ofc.h.none')}
              </span>
              {(r.invitations ?? []).map((i) => (
                <span key={i.id}>
                  {translate('ofc.h.waiting', { name: i.name, domain: i.domain, day: i.until ?? '' })}
                  <Button onClick={() => void post(`/v1/units/lead/heads/${encodeURIComponent(r.unit.slug)}/invitations/${encodeURIComponent(i.id)}/withdraw`).then(load, (e) => setError(refusalText(e)))}>
                    {translate('ofc.v.withdraw')}
                  </Button>
                </span>
              ))}
              {!r.head && !(r.invitations ?? []).length && <Button onClick={() => setInviting(r)}>{translate('ofc.h.invite')}</Button>}
            </li>
          ))}
        </ul>
      </section>
      {inviting && <HeadInvite row={inviting} onClose={() => setInviting(null)} onSent={() => void load()} />}
    </Page>
  );
}

function HeadInvite({ row, onClose, onSent }: { row: HeadRow; onClose: () => void; onSent: () => void }) {
  const [f, setF] = useState({ email: '', name: '' });
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const send = async () => {
    const problem = inviteProblemForHead(f, row.unit);
    if (problem) return setSaid({ ok: false, text: translate(problem.key, problem.values) });
    const sent = await sayAfter(
      () => post<{ mailed?: boolean; mask?: string; days?: number }>(`/v1/units/lead/heads/${encodeURIComponent(row.unit.slug)}/invite`, { email: readAddress(f.email), name: f.name.trim() }),
      (a) => translate(a?.mailed === false ? 'ofc.h.sentNoMail' : 'ofc.h.sent', { mask: a?.mask ?? '', n: a?.days ?? 30 }),
      setSaid,
    );
    if (sent) onSent();
  };
  return (
    <Dialog title={translate('ofc.h.inviteFor', { unit: unitName(row.unit) })} className="ou-head-invite">
      <AddressField value={f.email} onChange={(email) => setF({ ...f, email })} />
      <p className="ou-note">{translate('ofc.v.onlyDomains', { domains: (row.unit.domains ?? []).map((d) => d.domain).join(', ') })}</p>
      <label className="ou-field">
        {translate('ofc.v.name')}
        <input name="name" value={f.name} maxLength={160} onChange={(e) => setF({ ...f, name: e.target.value })} />
      </label>
      <SaidText said={said} />
      <Buttons>
        <Button kind="primary" onClick={() => void send()}>
          {translate('ofc.v.invite')}
        </Button>
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

/** The leaving person's note to the successor, written in the studio bar while the pack is open and kept at once. */
function LeavingNote({ pack, onKept }: { pack: Pack; onKept: () => Promise<unknown> }) {
  const keep = async (words: string): Promise<Receipt> => {
    const before = pack.fromNote ?? '';
    const path = `/v1/units/handovers/${encodeURIComponent(pack.id)}/note`;
    await post(path, { note: words });
    await onKept();
    return {
      t: translate('ofc.a.noteKept'),
      undo: async () => {
        await post(path, { note: before });
        await onKept();
        return translate('ofc.h.noteBack');
      },
    };
  };
  return <BarNote id="leaving-note" label="ofc.h.note" to={pack.to || translate('ofc.h.theSuccessor')} note={pack.fromNote ?? ''} keep={keep} opened />;
}
