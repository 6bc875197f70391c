// The "Plan" tab: days and slots, panels with their jurors, guests and students, the running order and rooms, and
// the check list before sending.
import { useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Dialog, DialogFoot, ErrorLine } from '../../../frame/kit3';
import { arr, dateText, obj, str, type Json } from '../model';
import { juries, juryError } from './api';
import { Tag } from './parts';
import { RoomSelect } from '../meetings';
import type { JuryCtx } from './JuryView';
import { SLOTS } from './plan';
import {
  againDue,
  checkStatus,
  checkWords,
  fixWords,
  jurorChoices,
  liveGuests,
  mayAddDay,
  mayAddPanel,
  mayDropDay,
  mayDropPanel,
  mayKeepDays,
  PANEL_CHECKS,
  panelsBody,
  sortChecks,
  statusTone,
  timeText,
  withChair,
  withJuror,
  withoutJuror,
  withoutLastPanel,
  withPanel,
  withRoom,
  tn,
  type PanelBody,
} from './rules';

type Section = 'days' | 'panels' | 'order';

function Fold({ id, open, setOpen, title, summary, tag, children }: { id: Section; open: Section | null; setOpen: (s: Section | null) => void; title: string; summary: string; tag: React.ReactNode; children: React.ReactNode }) {
  const on = open === id;
  return (
    <section className={`jr-fold${on ? ' open' : ''}`} data-fold={id}>
      <button type="button" className="jr-foldhead" aria-expanded={on} onClick={() => setOpen(on ? null : id)}>
        <strong>{title}</strong> <span className="jr-sum">{summary}</span> {tag}
      </button>
      {on && <div className="jr-foldbody">{children}</div>}
    </section>
  );
}

export function PlanTab({ c }: { c: JuryCtx }) {
  const days = arr<string>(c.j.days);
  const [open, setOpen] = useState<Section | null>(days.length > 0 ? 'panels' : 'days');
  const panels = arr<Json>(c.a.panels);
  const checks = arr<Json>(c.a.checks);
  const failing = (codes: string[]) => checks.some((k) => codes.includes(str(k.code)) && !k.ok);
  const guests = panels.flatMap(liveGuests).length;
  const rooms = panels.map((p) => str(p.room)).filter(Boolean);
  const toFix = Number(c.a.hard) || 0;
  return (
    <div className="jr-plan" data-plan>
      <Fold
        id="days"
        open={open}
        setOpen={setOpen}
        title={translate('tt.j.sec.days')}
        summary={days.length > 0 ? `${days.map((d) => dateText(d, true)).join(', ')} · ${translate('tt.j.slotMin', { n: c.j.slot })}` : translate('tt.j.noDaysYet')}
        tag={<Tag tone={days.length > 0 ? 'live' : 'wait'}>{translate(days.length > 0 ? 'tt.j.set' : 'tt.j.toDo')}</Tag>}
      >
        <DaysBody c={c} />
      </Fold>
      <Fold
        id="panels"
        open={open}
        setOpen={setOpen}
        title={translate('tt.j.sec.panels')}
        summary={[tn('tt.j.nPanels', panels.length), `${panels.map((p) => arr(p.students).length).join(', ')} ${translate('tt.j.studentsWord')}`, tn('tt.j.nExternal', guests)].join(' · ')}
        tag={failing(PANEL_CHECKS) ? <Tag tone="wait">{translate('tt.j.check')}</Tag> : <Tag tone="live">{translate('tt.j.done')}</Tag>}
      >
        <PanelsBody c={c} />
      </Fold>
      <Fold
        id="order"
        open={open}
        setOpen={setOpen}
        title={translate('tt.j.sec.order')}
        summary={`${rooms.length > 0 ? rooms.join(', ') : '—'} · ${toFix > 0 ? tn('tt.j.nToFix', toFix) : translate('tt.j.noClashes')}`}
        tag={toFix > 0 ? <Tag tone="bad">{tn('tt.j.nToFix', toFix)}</Tag> : <Tag tone="live">{translate('tt.j.done')}</Tag>}
      >
        <OrderBody panels={panels} />
      </Fold>
      <SendPart c={c} />
    </div>
  );
}

function DaysBody({ c }: { c: JuryCtx }) {
  const stored = arr<string>(c.j.days);
  const [days, setDays] = useState<string[]>(stored.length > 0 ? stored : ['']);
  const [dueDate, dueTime] = str(c.j.due).split(' ');
  const [date, setDate] = useState(dueDate ?? '');
  const [time, setTime] = useState((dueTime ?? '').slice(0, 5));
  const edit = c.may.edit === true;
  const due = date && time ? `${date} ${time}` : '';
  return (
    <div>
      {days.map((d, i) => (
        <label key={i} className="jr-field">
          {translate('tt.j.dayN', { n: i + 1 })}
          <input type="date" value={d} disabled={!edit} data-day={i + 1} onChange={(e) => setDays(days.map((x, k) => (k === i ? e.target.value : x)))} />
        </label>
      ))}
      {edit && (
        <div className="jr-row">
          {mayAddDay(days) && <Button onClick={() => setDays([...days, ''])}>{translate('tt.j.addDay')}</Button>}
          {mayDropDay(days) && <Button onClick={() => setDays(days.slice(0, -1))}>{translate('tt.j.dropDay')}</Button>}
          <Button kind="primary" disabled={c.busy || !mayKeepDays(days)} onClick={() => void c.change(() => juries.edit(c.j.id, { days }), translate('tt.j.r.days'))}>
            {translate('tt.j.keepDays')}
          </Button>
        </div>
      )}
      <label className="jr-field">
        {translate('tt.j.each')}
        <select value={Number(c.j.slot) || 60} disabled={!edit || c.busy} data-slot onChange={(e) => void c.change(() => juries.edit(c.j.id, { slot: Number(e.target.value) }), translate('tt.j.r.slot', { n: Number(e.target.value) }))}>
          {SLOTS.map((n) => (
            <option key={n} value={n}>
              {translate('tt.j.minutes', { n })}
            </option>
          ))}
        </select>
      </label>
      <p className="jr-hint">{translate('tt.j.dayRule', { from: timeText(c.j.from || '09:30'), to: timeText(c.j.to || '17:30') })}</p>
      <label className="jr-field">
        {translate('tt.j.dueField')}
        <input type="date" value={date} disabled={!edit} onChange={(e) => setDate(e.target.value)} />
        <input type="time" value={time} disabled={!edit} onChange={(e) => setTime(e.target.value)} />
      </label>
      {edit && due && due !== str(c.j.due).slice(0, 16) && (
        <Button disabled={c.busy} onClick={() => void c.change(() => juries.edit(c.j.id, { due }), translate('tt.j.r.due'))}>
          {translate('tt.j.keepDue')}
        </Button>
      )}
    </div>
  );
}

function PanelsBody({ c }: { c: JuryCtx }) {
  const panels = arr<Json>(c.a.panels);
  const people = arr<Json>(c.a.people);
  const rooms = arr<Json>(c.a.rooms);
  const edit = c.may.edit === true;
  const body = panelsBody(panels);
  const [inviting, setInviting] = useState<number | null>(null);
  const [again, setAgain] = useState<{ guest: Json; how: string } | null>(null);
  const send = (next: PanelBody[], t: string) => void c.change(() => juries.edit(c.j.id, { panels: next }), t);
  const guestsReady = c.a.guestsReady !== false;
  const termsReady = c.a.termsReady !== false;
  return (
    <div>
      {edit && (
        <div className="jr-row">
          <Button disabled={c.busy} onClick={() => void c.change(() => juries.split(c.j.id), translate('tt.j.r.split'))}>
            {translate('tt.j.splitAgain')}
          </Button>
          {mayAddPanel(panels) && (
            <Button disabled={c.busy} onClick={() => send(withPanel(body), translate('tt.j.r.panelAdded'))}>
              {translate('tt.j.addPanel')}
            </Button>
          )}
          {mayDropPanel(panels) && (
            <Button disabled={c.busy} onClick={() => send(withoutLastPanel(body), translate('tt.j.r.panelRemoved'))}>
              {translate('tt.j.dropPanel')}
            </Button>
          )}
          <label className="jr-switch" title={translate('tt.j.allowGuideHint')}>
            <input
              type="checkbox"
              checked={c.j.allowGuide === true}
              disabled={c.busy}
              onChange={(e) => void c.change(() => juries.edit(c.j.id, { allowGuide: e.target.checked }), translate(e.target.checked ? 'tt.j.r.allow' : 'tt.j.r.noAllow'))}
            />
            {translate('tt.j.allowGuide')}
          </label>
        </div>
      )}
      {panels.map((p, i) => {
        const jurors = arr<Json>(p.jurors);
        const choices = edit ? jurorChoices(p, people) : [];
        return (
          <article key={i} className="jr-panel" data-panel={i + 1}>
            <h3>
              {translate('tt.j.panelN', { n: p.n ?? i + 1 })} · {tn('tt.j.nStudents', arr(p.students).length)}
            </h3>
            <label className="jr-field">
              {translate('tt.j.room')}
              <RoomSelect rooms={rooms} value={str(p.roomKey)} none={translate('tt.j.noRoom')} disabled={!edit || c.busy} tag="room" onChange={(room) => send(withRoom(body, i, room || null), translate('tt.j.r.room'))} />
            </label>
            <h4>{translate('tt.j.tavrelJurors')}</h4>
            {jurors.length === 0 && <p className="jr-hint">{translate('tt.j.noJurors')}</p>}
            <ul className="jr-list">
              {jurors.map((x) => {
                const name = str(x.name);
                return (
                  <li key={name}>
                    {name} {name === str(p.chair) && <Tag tone="live">{translate('tt.j.chairs')}</Tag>} {x.linked === false && <Tag tone="wait">{translate('tt.j.notLinked')}</Tag>}
                    {edit && name !== str(p.chair) && (
                      <Button kind="quiet" disabled={c.busy} onClick={() => send(withChair(body, i, name), translate('tt.j.r.chair', { name }))}>
                        {translate('tt.j.makeChair')}
                      </Button>
                    )}
                    {edit && (
                      <Button kind="quiet" disabled={c.busy} onClick={() => send(withoutJuror(body, i, name), translate('tt.j.r.jurorOff', { name }))}>
                        {translate('tt.j.takeOff')}
                      </Button>
                    )}
                  </li>
                );
              })}
            </ul>
            {choices.length > 0 && (
              <label className="jr-field">
                {translate('tt.j.addJuror')}
                <select value="" disabled={c.busy} data-add-juror onChange={(e) => e.target.value && send(withJuror(body, i, e.target.value), translate('tt.j.r.jurorOn', { name: e.target.value }))}>
                  <option value="">—</option>
                  {choices.map((n) => (
                    <option key={n}>{n}</option>
                  ))}
                </select>
              </label>
            )}
            <ul className="jr-list">
              {liveGuests(p).map((g) => {
                const due = againDue(g, c.j.state);
                return (
                  <li key={String(g.id)} data-guest>
                    {str(g.name)}{' '}
                    <span className="jr-sum">
                      {[str(g.org), translate(g.how === 'call' ? 'tt.j.byCall' : 'tt.j.inRoom'), str(g.mask), g.until ? translate('tt.j.until', { day: dateText(str(g.until)) }) : ''].filter(Boolean).join(' · ')}
                    </span>{' '}
                    {g.paused ? (
                      <>
                        <span className="jr-hint">{translate('tt.j.guestPausedWhy')}</span> <Tag tone="bad">{translate('tt.j.guestPaused')}</Tag>
                      </>
                    ) : null}{' '}
                    <Tag tone={g.accepted ? 'live' : ''}>{translate(g.accepted ? 'tt.j.accepted' : g.invited ? 'tt.j.invited' : 'tt.j.notInvited')}</Tag>
                    {c.may.plan === true && termsReady && due !== 'none' && (
                      <Button kind="quiet" onClick={() => setAgain({ guest: g, how: due })}>
                        {translate('tt.j.again')}
                      </Button>
                    )}
                    {c.may.plan === true && (
                      <Button kind="quiet" disabled={c.busy} onClick={() => void c.change(() => juries.guestEdit(c.j.id, g.id, { withdraw: true }), translate('tt.j.r.withdrawn', { name: str(g.name) }))}>
                        {translate('tt.j.withdraw')}
                      </Button>
                    )}
                  </li>
                );
              })}
            </ul>
            {!guestsReady ? (
              <p className="jr-warn">{translate('tt.j.guestsNotReady')}</p>
            ) : !termsReady ? (
              <p className="jr-warn">{translate('tt.j.termsWait')}</p>
            ) : (
              c.may.plan === true && <Button onClick={() => setInviting(Number(p.n ?? i + 1))}>{translate('tt.j.invite')}</Button>
            )}
            <StudentsList c={c} panel={p} panels={panels} people={people} />
          </article>
        );
      })}
      <p className="jr-foot">{translate('tt.j.splitRules')}</p>
      {inviting !== null && <InviteDialog c={c} panel={inviting} panels={panels.length} close={() => setInviting(null)} />}
      {again && <AgainDialog c={c} guest={again.guest} how={again.how} close={() => setAgain(null)} />}
    </div>
  );
}

/**
 * A choice whose options are made only once the person reaches for it: a plan of 120 students would otherwise draw
 * thousands of options nobody opens.
 */
function LazyChoice({ value, options, disabled, onChange }: { value: string; options: () => [string, string][]; disabled: boolean; onChange: (v: string) => void }) {
  const [open, setOpen] = useState(false);
  const list = open ? options() : options().filter(([v]) => v === value);
  return (
    <select value={value} disabled={disabled} onFocus={() => setOpen(true)} onPointerDown={() => setOpen(true)} onChange={(e) => onChange(e.target.value)}>
      {list.map(([v, label]) => (
        <option key={v} value={v}>
          {label}
        </option>
      ))}
    </select>
  );
}

function StudentsList({ c, panel, panels, people }: { c: JuryCtx; panel: Json; panels: Json[]; people: Json[] }) {
  const edit = c.may.edit === true;
  const names = (): [string, string][] => [['', '—'], ...people.map((p) => str(p.name)).filter(Boolean).map((n): [string, string] => [n, n])];
  const panelChoices = (): [string, string][] => panels.map((p) => [String(p.n), translate('tt.j.panelN', { n: p.n })]);
  return (
    <ul className="jr-list jr-students">
      {arr<Json>(panel.students).map((s) => {
        const g = str(s.guide);
        const co = str(s.co);
        const pick = (field: 'guide' | 'co', v: string) => void c.change(() => juries.edit(c.j.id, { students: [{ id: s.id, [field]: v || null }] }), translate('tt.j.r.guide'));
        return (
          <li key={String(s.id)} data-student={String(s.id)}>
            <strong>{str(s.name)}</strong> <span className="jr-sum">{g && co ? translate('tt.j.guideWith', { g, co }) : g ? translate('tt.j.guide', { g }) : translate('tt.j.noGuide')}</span>
            {edit && (
              <span className="jr-row">
                <label>
                  {translate('tt.j.guideField')}
                  <LazyChoice value={g} options={names} disabled={c.busy} onChange={(v) => pick('guide', v)} />
                </label>
                <label>
                  {translate('tt.j.coField')}
                  <LazyChoice value={co} options={names} disabled={c.busy} onChange={(v) => pick('co', v)} />
                </label>
                <label>
                  {translate('tt.j.moveTo', { name: str(s.name) })}
                  <LazyChoice
                    value={String(panel.n)}
                    options={panelChoices}
                    disabled={c.busy}
                    onChange={(v) => void c.change(() => juries.edit(c.j.id, { students: [{ id: s.id, panel: Number(v) }] }), translate('tt.j.r.moved', { n: Number(v) }))}
                  />
                </label>
              </span>
            )}
          </li>
        );
      })}
    </ul>
  );
}

function OrderBody({ panels }: { panels: Json[] }) {
  return (
    <div>
      {panels.map((p) => (
        <article key={String(p.n)} className="jr-panel" data-order-panel={String(p.n)}>
          <h3>
            {translate('tt.j.panelN', { n: p.n })}
            {p.room ? ` · ${str(p.room)}` : ''}
          </h3>
          {arr(p.students).length === 0 && <p className="jr-hint">{translate('tt.j.noOrder')}</p>}
          {arr<Json>(p.order).map((d) => (
            <div key={str(d.day)}>
              <h4>{dateText(str(d.day), true)}</h4>
              <ul className="jr-list">
                {arr<Json>(d.rows).map((r, k) => (
                  <li key={k} className={r.brk ? 'jr-brk' : ''}>
                    <span className="jr-time">{r.spill ? translate('tt.j.notPlaced') : `${timeText(r.from)}–${timeText(r.to)}`}</span> {r.brk ? (r.what ? translate('tt.j.paused', { what: str(r.what) }) : translate(`tt.j.brk.${str(r.brk)}`)) : str(r.name)}
                  </li>
                ))}
              </ul>
            </div>
          ))}
        </article>
      ))}
      <p className="jr-foot">{translate('tt.j.orderNote')}</p>
    </div>
  );
}

function SendPart({ c }: { c: JuryCtx }) {
  const planning = str(c.j.state) === 'planning' || !str(c.j.state);
  const checks = sortChecks(arr<Json>(c.a.checks));
  const hard = Number(c.a.hard) || 0;
  const send = obj(c.a.send) ?? {};
  const n = { j: Number(send.jurors) || 0, s: Number(send.students) || 0 };
  const rooms = arr<string>(send.rooms);
  return (
    <section className="jr-card jr-send" data-send>
      <h3>{translate('tt.j.sec.send')}</h3>
      {planning ? (
        <>
          <ul className="jr-list jr-checks">
            {checks.map((k, i) => {
              const st = checkStatus(k);
              const fix = obj(k.fix);
              return (
                <li key={i} data-check={str(k.code)} data-status={st}>
                  <Tag tone={statusTone(st)}>{translate(`tt.j.tag.${st}`)}</Tag> {checkWords(k)}{' '}
                  {fix && c.may.edit === true && !k.ok && (
                    <Button kind="quiet" disabled={c.busy} onClick={() => void c.change(() => juries.fix(c.j.id, fix.id), translate('tt.j.r.fixed'))}>
                      {fixWords(fix)}
                    </Button>
                  )}
                </li>
              );
            })}
          </ul>
          <div className="jr-row">
            <Button kind="primary" disabled={c.busy || c.may.send !== true} onClick={() => void c.change(() => juries.step(c.j.id, 'send'), translate('tt.j.r.sent'), translate('tt.j.r.sentS', n))}>
              {translate('tt.j.sendGo')}
            </Button>
            <span className="jr-hint">{hard > 0 ? tn('tt.j.fixFirst', hard) : translate('tt.j.sendWord', { ...n, rooms: rooms.length > 0 ? rooms.join(', ') : '—', days: Number(send.days) || arr(c.j.days).length })}</span>
          </div>
        </>
      ) : (
        <>
          <p data-sent-line>{c.j.appliedAt ? translate('tt.j.sentLine', { at: dateText(str(c.j.sentAt || c.j.appliedAt).slice(0, 10)), rooms: rooms.join(', ') || '—' }) : translate('tt.j.sending')}</p>
          {c.may.unsend === true && (
            <Button disabled={c.busy} onClick={() => void c.change(() => juries.step(c.j.id, 'unsend'), translate('tt.j.r.unsent'))}>
              {translate('tt.j.unsend')}
            </Button>
          )}
          {c.j.orderAt ? (
            <p>{translate('tt.j.orderDone', { n: c.a.students ?? 0, at: dateText(str(c.j.orderAt).slice(0, 10)) })}</p>
          ) : (
            <p>
              <Button disabled={c.busy || c.may.order !== true} onClick={() => void c.change(() => juries.step(c.j.id, 'order'), tn('tt.j.r.order', c.a.students ?? 0))}>
                {tn('tt.j.order', c.a.students ?? 0)}
              </Button>{' '}
              {translate('tt.j.orderWord')}
            </p>
          )}
        </>
      )}
    </section>
  );
}

function InviteDialog({ c, panel, panels, close }: { c: JuryCtx; panel: number; panels: number; close: () => void }) {
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [org, setOrg] = useState('');
  const [how, setHow] = useState<'room' | 'call'>('room');
  const [n, setN] = useState(panel);
  const [err, setErr] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const planning = str(c.j.state) === 'planning';
  const go = async () => {
    setBusy(true);
    try {
      await juries.guestAdd(c.j.id, { name: name.trim(), email: email.trim(), org: org.trim(), how, panel: n });
      await c.change(() => juries.get(c.j.id), translate('tt.j.r.invited', { name: name.trim() }), translate(planning ? 'tt.j.r.invitedLater' : 'tt.j.r.invitedNow'));
      close();
    } catch (e) {
      setErr(juryError(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog title={translate('tt.j.inviteTitle')}>
      <p>{translate('tt.j.inviteLede', { day: c.j.accessUntil ? dateText(str(c.j.accessUntil)) : '—' })}</p>
      <label className="jr-field">
        {translate('tt.j.name')}
        <input value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <label className="jr-field">
        {translate('tt.j.email')}
        <input type="email" value={email} onChange={(e) => setEmail(e.target.value)} />
      </label>
      <p className="jr-hint">{translate('tt.j.emailHint')}</p>
      <label className="jr-field">
        {translate('tt.j.org')}
        <input value={org} onChange={(e) => setOrg(e.target.value)} />
      </label>
      <label className="jr-field">
        {translate('tt.j.join')}
        <select value={how} onChange={(e) => setHow(e.target.value === 'call' ? 'call' : 'room')}>
          <option value="room">{translate('tt.j.joinRoom')}</option>
          <option value="call">{translate('tt.j.joinCall')}</option>
        </select>
      </label>
      <label className="jr-field">
        {translate('tt.j.panel')}
        <select value={n} onChange={(e) => setN(Number(e.target.value))}>
          {Array.from({ length: panels }, (_, i) => (
            <option key={i} value={i + 1}>
              {translate('tt.j.panelN', { n: i + 1 })}
            </option>
          ))}
        </select>
      </label>
      {err && <ErrorLine>{err}</ErrorLine>}
      <DialogFoot>
        <Button onClick={close}>{translate('tt.j.cancel')}</Button>
        <Button kind="primary" disabled={busy || !name.trim() || !email.trim()} onClick={() => void go()}>
          {translate('tt.j.inviteGo')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}

function AgainDialog({ c, guest, how, close }: { c: JuryCtx; guest: Json; how: string; close: () => void }) {
  const [err, setErr] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const name = str(guest.name);
  const go = async () => {
    setBusy(true);
    try {
      await juries.guestAgain(c.j.id, guest.id);
      await c.change(() => juries.get(c.j.id), how === 'open' ? translate('tt.j.r.againOpen', { name }) : translate('tt.j.r.again', { name }), how === 'open' ? undefined : translate('tt.j.r.againS'));
      close();
    } catch (e) {
      setErr(translate('tt.j.againNot', { why: juryError(e) }));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog title={translate('tt.j.againTitle')}>
      {how === 'open' && <p>{translate('tt.j.againOpenOnly', { name })}</p>}
      {(how === 'mail' || how === 'mailOpen') && <p>{translate('tt.j.againMail', { name, mask: str(guest.mask) })}</p>}
      {how === 'mailOpen' && <p>{translate('tt.j.againOpen', { name })}</p>}
      {err && <ErrorLine>{err}</ErrorLine>}
      <DialogFoot>
        <Button onClick={close}>{translate('tt.j.cancel')}</Button>
        <Button kind="primary" disabled={busy} onClick={() => void go()}>
          {translate('tt.j.again')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}
