// The inspector beside the place: an offering, the proposal in hand, a draft, a person, a room, a request or note,
// the answer to a typed command, or the start of the next term.
import { useEffect, useState } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { Button, ErrorLine } from '../../../frame/kit3';
import { $, dateRange, decimalText, isPlaced, isStudio, isVisible, lengthOf, namedOffs, momentText, REASONS, type CommandAnswer, type Offering, type Op } from '../model';
import { WaysOutPanel } from '../more';
import { ClashCards, OneClass, SomeoneElse, SwapTeacher } from './Change';
import { ProposalCalendar, ProposalChecks, ProposalKind } from './Proposal';
import { errText } from './controller';
import { aboutOf } from './bar';
import { studioBar } from '../../../frame/bar';
import { personView, roomView } from './details';
import type { C } from './useOffice';

function OffView({ c, o }: { c: C; o: Offering }) {
  const s = c.snapshot!;
  const why = c.refuseWhy(o);
  const notPlaced = translate('tt.in.notPlacedYet', { n: lengthOf(o) });
  const move = (d: number) => c.propose({ t: 'move', off: o.id, w: o.w! + d, we: o.we! + d });
  return (
    <>
      <h2>
        {o.code} · {o.title}
      </h2>
      <p>
        {o.groups.map((g) => s.w.g(g)).join(', ')} · {o.block === 'weekly_recurring' ? translate('tt.in.everyWeek') : s.w.when(o)}
      </p>
      {!s.readOnly && <DraftAndPublished c={c} o={o} />}
      {s.model.clashes.some((x) => x.hard && (x.a.off === o.id || x.b?.off === o.id)) && (
        <WaysOutPanel
          key={o.id}
          off={o.id}
          code={o.code}
          draft={s.activeKey}
          readOnly={s.readOnly}
          label={(op) => s.w.opLabel(op as Op, s.model)}
          weeks={(a, b) => s.w.wks(a, b)}
          say={c.say}
          reload={c.load}
        />
      )}
      <h3>{translate('tt.in.facts')}</h3>
      <dl>
        <dt>{translate('tt.bd.when')}</dt>
        <dd>{s.w.when(o)}</dd>
        <dt>{translate('tt.csv.teachers')}</dt>
        <dd>
          {o.fac.length
            ? o.fac.map((f) => (
                <button key={f} type="button" className="linkish" onClick={() => c.setInsp({ kind: 'person', name: f })}>
                  {f}
                </button>
              ))
            : translate('tt.bd.noTeacher')}
        </dd>
        <dt>{translate('tt.csv.rooms')}</dt>
        <dd>
          {o.venues.length
            ? o.venues.map((v) => (
                <button key={v} type="button" className="linkish" onClick={() => c.setInsp({ kind: 'room', code: v })}>
                  {s.w.room(v)}
                </button>
              ))
            : translate('tt.in.notInSheet')}
        </dd>
        <dt>{translate('tt.csv.groups')}</dt>
        <dd>{o.groups.map((g) => s.w.g(g, true)).join('; ')}</dd>
        {o.mergedFrom?.length ? (
          <>
            <dt>{translate('tt.in.oneClassWith')}</dt>
            <dd>{o.mergedFrom.map((id) => s.data.offById.get(id)?.code ?? id).join(', ')}</dd>
          </>
        ) : null}
        <dt>{translate('tt.csv.credits')}</dt>
        <dd>{creditText(o)}</dd>
        <dt>{translate('tt.in.contact')}</dt>
        <dd>{o.hours ? decimalText(o.hours) : '—'}</dd>
        {o.src && (
          <>
            <dt>{translate('tt.in.inSheet')}</dt>
            <dd>{o.src}</dd>
          </>
        )}
      </dl>
      <ClashCards c={c} o={o} />
      {isStudio(o) && !s.readOnly && (
        <section>
          <h3>{translate('tt.in.changeIt')}</h3>
          {why ? (
            <p role="note">
              {why}{' '}
              {c.askable() && <Button onClick={() => askAbout(c, o)}>{translate('tt.o.askOffice')}</Button>}
            </p>
          ) : (
            <div className="v3-btns">
              <span title={!isPlaced(o) ? notPlaced : o.w! <= 1 ? translate('tt.in.firstWeek') : ''}>
                <Button disabled={!isPlaced(o) || o.w! <= 1} onClick={() => move(-1)}>
                  {translate('tt.in.earlier', { word: s.w.pack.weekWord })}
                </Button>
              </span>
              <span title={!isPlaced(o) ? notPlaced : o.we! >= s.data.last ? translate('tt.in.lastWeek') : ''}>
                <Button disabled={!isPlaced(o) || o.we! >= s.data.last} onClick={() => move(1)}>
                  {translate('tt.in.later', { word: s.w.pack.weekWord })}
                </Button>
              </span>
              <Button onClick={() => c.findWeek(o.id)}>{translate('tt.in.findWeek')}</Button>
              {isPlaced(o) && !o.modules?.length && <Button onClick={() => c.startMove(o.id)}>{translate('tt.in.move')}</Button>}
            </div>
          )}
          {!why && <OneClass c={c} o={o} />}
          {!why && <SwapTeacher c={c} o={o} />}
        </section>
      )}
      {isStudio(o) && <SomeoneElse c={c} o={o} />}
      <Found c={c} off={o.id} />
      <p className="tt-foot">
        {s.who.role === 'viewer' ? (
          translate('tt.o.viewer')
        ) : why && c.askable() ? null : (
          <Button onClick={() => (c.setInsp(null), studioBar.ops.write({ about: aboutOf(o, c), to: 'board' }))}>{translate('tt.in.writeAbout')}</Button>
        )}
      </p>
    </>
  );
}

/** Opens the bar's writer about the course, to the Head when the caller is the office, else to the office. */
function askAbout(c: C, o: Offering): void {
  studioBar.ops.write({ about: aboutOf(o, c), to: c.snapshot?.who.role === 'office' ? 'head' : 'office' });
}

function creditText(o: Offering): string {
  const cr = o.credit;
  if (typeof cr?.C !== 'number') return translate('tt.in.notBulletins');
  const from = typeof cr.ltstc === 'string' && typeof cr.from === 'string' ? ` ${translate('tt.in.bulletin', { ltstc: cr.ltstc, from: cr.from })}` : '';
  const note = typeof cr.note === 'string' && cr.note ? ` ${cr.note}` : '';
  return `${cr.C}${from}${note}`;
}

/** The active draft's changes naming this course, and where it stands in the published timetable. */
function DraftAndPublished({ c, o }: { c: C; o: Offering }) {
  const s = c.snapshot!;
  const ops = (s.activeKey === 'B' ? (s.drafts.B ?? []) : s.drafts.A).filter((op) => namedOffs(op).includes(o.id));
  const pub = s.pubModel.byId.get(o.id);
  return (
    <section data-draft-pub>
      <h3>{translate('tt.in.draftPub')}</h3>
      {ops.length === 0 ? (
        <p>{translate('tt.in.asPub')}</p>
      ) : (
        <>
          {ops.map((op, i) => (
            <p key={op.id ?? i}>
              {s.w.opLabel(op, s.model)} {op.reason && <span className="tt-tag">{s.w.reason(String(op.reason))}</span>} {typeof op.by === 'string' ? op.by : ''}
            </p>
          ))}
          <p>{pub && isVisible(pub) ? translate('tt.in.pubWhen', { when: s.w.when(pub) }) : translate('tt.in.notPubYet')}</p>
        </>
      )}
    </section>
  );
}

function Found({ c, off }: { c: C; off: string }) {
  const s = c.snapshot!;
  if (!s.fw || s.fw.off !== off) return null;
  const o = s.model.byId.get(off);
  if (!s.fw.list.length) return <p>{translate('tt.in.noWeek', { code: o?.code ?? '' })}</p>;
  return (
    <section>
      <h3>{translate('tt.in.suggestions')}</h3>
      {s.fw.list.map((g, i) => (
        <div key={i} className="tt-sugg">
          {g.op.t === 'move' ? s.w.wks(Number(g.op.w), Number(g.op.we)) : s.w.opLabel(g.op, s.model)}
          {g.effect.goneHard.length > 0 && ` · ${translate('tt.bd.resolves', { n: g.effect.goneHard.length })}`}
          {' · '}
          {g.effect.hol.length ? g.effect.hol.map((h) => h.t).join(', ') : translate('tt.in.noHolidays')}{' '}
          <Button onClick={() => c.propose(g.op)}>{translate('tt.in.propose')}</Button>
        </div>
      ))}
    </section>
  );
}

function PropView({ c }: { c: C }) {
  const s = c.snapshot!;
  const p = s.prop;
  if (!p) return null;
  const refused = c.opRefuse(p.op);
  const what = s.w.opLabel(p.op, s.model);
  const focusId = String(p.op.off ?? p.op.keep ?? p.op.a ?? p.op.ra ?? '');
  const focus = s.model.byId.get(focusId);
  return (
    <>
      <h2>{translate('tt.in.proposed', { what })}</h2>
      <p>{translate('tt.in.notAi', { from: translate(s.readOnly ? 'tt.in.fromPub' : 'tt.in.fromDraft') })}</p>
      <ProposalKind c={c} op={p.op} r={p.r} />
      <h3>{translate('tt.in.affects')}</h3>
      <p>{[...p.r.teachers, ...p.r.rooms.map(s.w.room), ...p.r.groups.map((g) => s.w.g(g))].join(', ')}</p>
      <h3>{translate('tt.in.clashes')}</h3>
      {p.r.addedHard.length > 0 && (
        <div className="tt-clashcard is-bad" data-new-clashes={p.r.addedHard.length}>
          <b>{translateCount('tt.bd.newClashes', p.r.addedHard.length, { n: p.r.addedHard.length })}</b>
          {p.r.addedHard.map((x) => (
            <p key={x.key}>
              {s.w.clash(x)} · {s.w.clashWeeks(x)}
            </p>
          ))}
        </div>
      )}
      {p.r.goneHard.length > 0 && (
        <div className="tt-clashcard">
          <b>{translate('tt.bd.resolves', { n: p.r.goneHard.length })}</b>
          {p.r.goneHard.map((x) => (
            <p key={x.key}>{s.w.clash(x)}</p>
          ))}
        </div>
      )}
      <ProposalChecks c={c} r={p.r} />
      {!p.r.added.length && !p.r.gone.length && <p>{translate('tt.in.noneNew')}</p>}
      <ProposalCalendar c={c} op={p.op} r={p.r} />
      <h3>{translate('tt.in.reason')}</h3>
      {refused ? (
        <p role="note">{translate('tt.in.cannotKeep')}</p>
      ) : (
        <select aria-label={translate('tt.in.reason')} value={p.reason} onChange={(e) => c.setProp({ ...p, reason: e.target.value })}>
          <option value="">—</option>
          {Object.keys(REASONS).map((r) => (
            <option key={r} value={r}>
              {s.w.reason(r)}
            </option>
          ))}
        </select>
      )}
      {focus && <Found c={c} off={focus.id} />}
      <p className="tt-foot">
        {translate('tt.in.notYet')} {refused ? refused.why : !p.reason ? translate('tt.in.pickReason') : ''}
      </p>
      <div className="v3-btns">
        <Button kind="primary" disabled={!!refused || !p.reason} onClick={() => void c.keepProp()}>
          {translate('tt.o.keepDraft')}
        </Button>
        {refused && c.askable() && focus && <Button onClick={() => askAbout(c, focus)}>{translate('tt.o.askOffice')}</Button>}
        {p.op.t === 'move' && <Button onClick={() => c.findWeek(String(p.op.off))}>{translate('tt.in.findWeek')}</Button>}
        <Button onClick={c.cancelProp}>{translate('common.cancel')}</Button>
      </div>
    </>
  );
}

function DraftView({ c, k }: { c: C; k: 'A' | 'B' }) {
  const s = c.snapshot!;
  const ops = (k === 'B' ? s.drafts.B : s.drafts.A) ?? [];
  const mayDraft = s.who.role !== 'viewer' && s.who.role !== 'lead';
  return (
    <>
      <h2>{translate('tt.bd.draftK', { k })}</h2>
      <h3>{translate('tt.in.changesSince')}</h3>
      {ops.length === 0 && <p>{translate('tt.in.noChanges')}</p>}
      {ops.map((op) => (
        <div key={op.id} className="tt-change">
          {s.w.opWords(op, s.model)} {op.reason && <span className="tt-tag">{s.w.reason(String(op.reason))}</span>}{' '}
          {mayDraft && op.id && (
            <Button onClick={() => void c.takeBack(k, op.id!)}>{translate('tt.in.takeBack')}</Button>
          )}
        </div>
      ))}
    </>
  );
}

function PersonView({ c, name }: { c: C; name: string }) {
  const s = c.snapshot!;
  const v = personView(name, s.data, s.model, c.L?.people ?? []);
  const shown = s.readOnly ? translate('tt.bd.published') : s.drafts.B ? translate('tt.bd.draftK', { k: s.activeKey }) : translate('tt.bd.draft');
  const invite = { none: 'tt.in.notInvited', invited: 'tt.in.invited', joined: 'tt.in.joined' }[v.invite];
  return (
    <>
      <h2>{name}</h2>
      <p>{`${translate('tt.in.teaches')} · ${s.data.sheet.term.name} · ${shown}`}</p>
      <h3>{translate('tt.in.teaches')}</h3>
      <ul data-person-offs>
        {v.offs.map((o) => (
          <li key={o.id}>
            {o.code} {o.title} · {o.block === 'weekly_recurring' ? `${translate('tt.in.everyWeekLc')} ${o.slot}` : s.w.when(o)} · {o.groups.map((g) => s.w.g(g)).join(', ')}{' '}
            <button type="button" className="linkish" onClick={() => c.select(o.id)}>
              {translate('tt.in.open')}
            </button>
          </li>
        ))}
      </ul>
      {v.clashes.length > 0 && (
        <>
          <h3>{translate('tt.in.twoPlaces')}</h3>
          {v.clashes.map((x) => (
            <p key={x.key} className="tt-clashcard is-bad">
              {s.w.clash(x)} · {s.w.clashWeeks(x)}
            </p>
          ))}
        </>
      )}
      <h3>{translate('tt.in.inFiles')}</h3>
      <dl>
        <dt>{translate('tt.in.asWritten')}</dt>
        <dd>{v.spellings.join(', ')}</dd>
        <dt>{translate('tt.in.name')}</dt>
        <dd>{translate(v.unclear ? 'tt.in.unclear' : 'tt.in.clear')}</dd>
        {v.coordinates.length > 0 && (
          <>
            <dt>{translate('tt.in.coordinates')}</dt>
            <dd>{v.coordinates.join(', ')}</dd>
          </>
        )}
        <dt>{translate('tt.in.invitation')}</dt>
        <dd>{translate(invite)}</dd>
      </dl>
    </>
  );
}

function RoomView({ c, room }: { c: C; room: string }) {
  const s = c.snapshot!;
  const v = roomView(room, s.data, s.model);
  return (
    <>
      <h2>{s.w.room(room)}</h2>
      <p>{`${translate('tt.in.room')} · ${s.data.sheet.term.name}`}</p>
      <h3>{translate('tt.in.weeksInUse')}</h3>
      <div className="tt-strip" data-room-weeks>
        {v.weeks.map((w) => (
          <span key={w.n} className={`tt-cell${w.used ? ' is-used' : ''}${w.clash ? ' is-bad' : ''}${w.off ? ' is-off' : ''}`} title={s.w.wk(w.n)}>
            {w.n}
          </span>
        ))}
      </div>
      <p>{translate('tt.in.roomWeeks', { n: v.n, of: v.of })}</p>
      <h3>{translate('tt.in.blocksHere')}</h3>
      {v.units.length === 0 ? (
        <p>{translate('tt.in.noBlocksHere')}</p>
      ) : (
        <ul>
          {v.units.map((u, i) => (
            <li key={`${u.off}-${i}`}>
              {u.code} {u.title} · {s.w.wks(u.w, u.we)}{' '}
              <button type="button" className="linkish" onClick={() => c.select(u.off)}>
                {translate('tt.in.open')}
              </button>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

function ReqView({ c, id }: { c: C; id: string }) {
  const s = c.snapshot!;
  const item = c.L?.requests.find((r) => r.id === id);
  if (!item) return null;
  const o = typeof item.off === 'string' ? (s.model.byId.get(item.off) ?? s.data.offById.get(item.off)) : undefined;
  const role = s.who.role;
  const gateWhy = item.kind === 'request' ? c.can('asks') : role === 'head' || role === 'office' ? (true as const) : c.can('asks');
  const mine = item.kind === 'request' || item.to === 'head' || item.to === 'office';
  const why = item.done ? translate('tt.in.alreadyDone') : !mine || gateWhy !== true ? (gateWhy === true ? translate('tt.in.notYours', { head: s.w.head }) : s.w.gate(gateWhy)) : '';
  const mark = async () => {
    try {
      await $.requestDone(item.id, true);
      await c.load();
      c.say({
        t: translate('tt.in.markedDone'),
        undo: async () => {
          await $.requestDone(item.id, false);
          await c.load();
          return translate('tt.in.openAgain');
        },
      });
    } catch (e) {
      c.say({ t: translate('tt.o.notDone'), s: errText(e), colour: 'danger', stay: true });
    }
  };
  return (
    <>
      <h2>{translate(item.kind === 'request' ? 'tt.in.request' : 'tt.in.note')}</h2>
      <p>{translate('tt.in.from', { from: item.from, at: typeof item.at === 'string' ? momentText(item.at) : '' })}</p>
      <h3>{translate('tt.in.theyWrote')}</h3>
      <p>“{item.text}”</p>
      {item.about && <p>{translate('tt.in.about', { about: item.about })}</p>}
      {o && (
        <>
          <h3>{translate('tt.in.theirBlock')}</h3>
          <Button onClick={() => c.select(o.id)}>{translate('tt.in.openWhat', { what: s.w.offLabel(o) })}</Button>
        </>
      )}
      <div className="v3-btns">
        {role !== 'viewer' && o && <Button onClick={() => c.findWeek(o.id)}>{translate('tt.in.findWeekFor')}</Button>}
        <span title={why}>
          <Button disabled={!!why} onClick={() => void mark()}>
            {translate(item.done ? 'tt.in.markedDone' : 'tt.in.markDone')}
          </Button>
        </span>
      </div>
    </>
  );
}

function WeekStrip({ c, busy }: { c: C; busy: number[] }) {
  const s = c.snapshot!;
  return (
    <div className="tt-strip">
      {s.data.sheet.weeks.map((w) => (
        <span key={w.n} className={`tt-cell${busy.includes(w.n) ? ' is-used' : ''}${w.days === null ? ' is-off' : ''}`} title={s.w.wk(w.n)}>
          {w.n}
        </span>
      ))}
    </div>
  );
}

/** Commands to try, with this board's own codes and names; the load example only for those who may see loads. */
export function exampleCommands(c: C): string[] {
  const s = c.snapshot!;
  const last = Math.max(1, s.data.last);
  const wk = Math.min(6, last);
  const code = s.model.offs.find((o) => isStudio(o) && isPlaced(o))?.code ?? '';
  const [a, b] = s.data.names;
  return [
    code ? `move ${code} to week ${Math.min(7, last)}` : '',
    `who is free in week ${wk} afternoons`,
    a && b ? `swap ${a} and ${b} in week ${Math.min(5, last)}` : '',
    c.can('loads') === true && a ? `show ${b ?? a}` : '',
    'clashes',
    `week ${wk}`,
  ].filter((x) => x);
}

function AnswerView({ c, q, res }: { c: C; q: string; res: CommandAnswer }) {
  const s = c.snapshot!;
  const off = (id: string) => s.model.byId.get(id) ?? s.data.offById.get(id);
  const first = (name: string) => name.split(' ')[0] ?? name;
  const openPerson = (name: string) => (
    <Button onClick={() => c.setInsp({ kind: 'person', name })}>{translate('tt.in.openWhat', { what: first(name) })}</Button>
  );
  let body: React.ReactNode;
  switch (res.kind) {
    case 'which':
      body = (
        <>
          <p>{translate('tt.an.which', { typed: res.typed, n: res.alts.length })}</p>
          <div className="v3-btns">
            {res.alts.map((name, i) => (
              <Button key={name} onClick={() => c.command(res.asks[i] ?? q)}>
                {name}
              </Button>
            ))}
          </div>
        </>
      );
      break;
    case 'notStudio':
      body = <p>{translate(res.weekly ? 'tt.an.weekly' : 'tt.an.noStudio', { code: res.code })}</p>;
      break;
    case 'pickWeek': {
      const o = off(res.off);
      const len = o && isPlaced(o) ? o.we! - o.w! + 1 : (o?.len ?? 1);
      const starts = Array.from({ length: Math.max(0, s.data.last - len + 1) }, (_, i) => i + 1);
      body = (
        <>
          <p>{translate('tt.an.pickWeek', { what: o ? s.w.offLabel(o) : res.off, word: s.w.pack.weekWord })}</p>
          <div className="v3-btns">
            {starts.map((n) => (
              <Button key={n} onClick={() => c.command(`move ${o?.code ?? ''} to week ${n}`)}>
                {s.w.wk(n)}
                {o?.w === n ? ` · ${translate('tt.an.now')}` : ''}
              </Button>
            ))}
          </div>
        </>
      );
      break;
    }
    case 'pastEnd': {
      const o = off(res.off);
      body = <p>{translate('tt.an.pastEnd', { code: o?.code ?? '', n: o ? (isPlaced(o) ? o.we! - o.w! + 1 : (o.len ?? 1)) : 0, from: s.w.wk(res.wk), last: s.w.wk(s.data.last) })}</p>;
      break;
    }
    case 'swapWhom':
      body = <p>{translate('tt.an.swapWhom')}</p>;
      break;
    case 'swapNone':
      body = <p>{translate('tt.an.swapNone')}</p>;
      break;
    case 'freePerson':
      body = (
        <>
          <p>
            {res.wk !== null
              ? translate(res.busy ? 'tt.an.busy' : 'tt.an.freeYes', { name: res.name, week: s.w.wk(res.wk) })
              : translate('tt.an.freeWeeks', { name: res.name, n: s.data.last - res.weeks.length })}
          </p>
          <WeekStrip c={c} busy={res.weeks} />
          {openPerson(res.name)}
        </>
      );
      break;
    case 'loadsRefused':
      body = <p>{translate('tt.an.loadsRefused', { head: s.w.head })}</p>;
      break;
    case 'load':
    case 'teaches': {
      const v = personView(res.name, s.data, s.model, c.L?.people ?? []);
      const codes = [...new Set(v.offs.map((o) => o.code))];
      body = (
        <>
          <p>{codes.length ? translate('tt.an.teaches', { name: res.name, codes: s.w.and(codes) }) : translate('tt.an.noClass', { name: res.name })}</p>
          {res.kind === 'load' && <WeekStrip c={c} busy={v.offs.flatMap((o) => (isPlaced(o) && isStudio(o) ? Array.from({ length: o.we! - o.w! + 1 }, (_, i) => o.w! + i) : []))} />}
          <ul>
            {v.offs.map((o) => (
              <li key={o.id}>
                {o.code} {o.title} · {s.w.when(o)}
              </li>
            ))}
          </ul>
          <div className="v3-btns">
            {res.kind === 'load' && !c.narrow && <Button onClick={() => c.go('loads')}>{translate('tt.an.openLoads')}</Button>}
            {openPerson(res.name)}
          </div>
        </>
      );
      break;
    }
    case 'freeWhich':
      body = <p>{translate('tt.an.freeWhich')}</p>;
      break;
    case 'free':
      body = (
        <>
          <p>{translate('tt.an.free', { n: res.people.length, of: s.data.names.length, week: s.w.wk(res.wk), part: res.part ? translate(`tt.an.${res.part}`) : '' })}</p>
          <div className="v3-btns">
            {res.people.map((p) => (
              <Button key={p} onClick={() => c.setInsp({ kind: 'person', name: p })}>
                {p}
              </Button>
            ))}
          </div>
          <p className="tt-foot">{translate('tt.an.busyNote')}</p>
        </>
      );
      break;
    case 'clashes':
      body = res.list.length ? (
        <>
          <p>{translateCount('tt.bd.nClashes', res.list.length, { n: res.list.length })}</p>
          <ul>
            {res.list.map((x) => (
              <li key={x.key}>
                {s.w.clash(x)} · {s.w.clashWeeks(x)}{' '}
                {x.b && (
                  <button type="button" className="linkish" onClick={() => c.findWeek(x.b!.off)}>
                    {translate('tt.an.findFor', { code: x.b.code })}
                  </button>
                )}
              </li>
            ))}
          </ul>
        </>
      ) : (
        <p>{res.wk !== null ? translate('tt.an.noClashesIn', { week: s.w.wk(res.wk) }) : translate('tt.an.noClashes')}</p>
      );
      break;
    case 'week': {
      const wk = s.data.weekByN.get(res.wk);
      body = (
        <>
          <p>{translate('tt.an.week', { week: s.w.wk(res.wk), dates: wk ? dateRange(wk.start, wk.end) : '', n: res.offs.length })}</p>
          <div className="v3-btns">
            {res.offs.map((o) => (
              <Button key={o.id} onClick={() => c.select(o.id)}>
                {o.code}
              </Button>
            ))}
          </div>
        </>
      );
      break;
    }
    default:
      body = (
        <>
          <p>{translate('tt.an.unknownTry')}</p>
          <div className="v3-btns">
            {exampleCommands(c).map((cmd) => (
              <Button key={cmd} onClick={() => c.command(cmd)}>
                {cmd}
              </Button>
            ))}
          </div>
          <Button onClick={() => studioBar.ops.write({ to: 'me', text: q })}>{translate('tt.an.keepNote')}</Button>
        </>
      );
  }
  return (
    <>
      <h2>“{q}”</h2>
      <p>{translate('tt.in.notAi', { from: translate(s.readOnly ? 'tt.in.fromPub' : 'tt.in.fromDraft') })}</p>
      {body}
    </>
  );
}

interface RollAnswer {
  term?: { name?: string; start?: string; end?: string };
  weeks?: { n: number; start: string; end: string; days: number | null; note?: string; hol?: { d: string; t: string }[] }[];
  midsemAllow?: string[];
  toConfirm?: { d: string; t: string; week?: number | null; why: string }[];
  undo?: string | number;
}

function RollView({ c }: { c: C }) {
  const next = c.nextTerm;
  const [dry, setDry] = useState<RollAnswer | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (!next) return;
    let live = true;
    $.startTerm(next.key, true).then(
      (a) => live && setDry((a ?? {}) as RollAnswer),
      (e: unknown) => live && setErr(errText(e)),
    );
    return () => void (live = false);
  }, [next]);
  if (!next) return null;
  const s = c.snapshot!;
  const name = dry?.term?.name || next.name;
  const weeks = dry?.weeks ?? [];
  const start = async () => {
    setBusy(true);
    try {
      const a = ((await $.startTerm(next.key, false)) ?? {}) as RollAnswer;
      c.setInsp(null);
      const undo = a.undo;
      c.say({
        t: translate('tt.ro.started', { term: name, n: weeks.length }),
        s: translate('tt.ro.next'),
        undo:
          undo !== undefined && undo !== null
            ? async () => {
                await $.undo(String(undo));
                await c.load();
                return translate('tt.ro.takenBack', { term: name });
              }
            : undefined,
      });
    } catch (e) {
      setErr(errText(e));
      setBusy(false);
    }
  };
  const gateWhy = c.can('term') === true ? '' : s.w.gate(c.can('term'));
  return (
    <>
      <h2>{translate('tt.ro.title', { term: name })}</h2>
      <p>{translate('tt.ro.lede')}</p>
      {err && <ErrorLine>{err}</ErrorLine>}
      {dry && (
        <>
          <h3>{translate('tt.ro.weeks', { n: weeks.length, from: dry.term?.start ?? '', to: dry.term?.end ?? '' })}</h3>
          <ul>
            {weeks.map((w) => (
              <li key={w.n}>
                {s.w.wk(w.n)} · {dateRange(w.start, w.end)} · {w.days !== null ? translate('tt.bd.days', { n: w.days }) : translate('tt.ro.noDays')}
                {(w.hol ?? []).map((h) => ` · ${h.t}`).join('')}
                {w.note ? ` · ${w.note}` : ''}
              </li>
            ))}
          </ul>
          {dry.midsemAllow && <p>{translate('tt.ro.midsem', { allow: dry.midsemAllow.join(', ') || '—' })}</p>}
          {(dry.toConfirm ?? []).length > 0 && (
            <>
              <h3>{translate('tt.ro.toConfirm')}</h3>
              <ul>
                {dry.toConfirm!.map((x, i) => (
                  <li key={i}>
                    {x.t} · {x.d}
                    {typeof x.week === 'number' ? ` (${s.w.wk(x.week)})` : ''}: {x.why}
                  </li>
                ))}
              </ul>
            </>
          )}
        </>
      )}
      <span title={gateWhy}>
        <Button kind="primary" disabled={!dry || busy || !!gateWhy} onClick={() => void start()}>
          {translate('tt.ro.title', { term: name })}
        </Button>
      </span>
    </>
  );
}

export function Inspector({ c }: { c: C }) {
  const s = c.snapshot;
  const insp = s?.insp;
  if (!s || !insp) return null;
  let body = null;
  if (insp.kind === 'off') {
    const o = s.model.byId.get(insp.id) ?? s.data.offById.get(insp.id);
    body = o ? <OffView c={c} o={o} /> : null;
  } else if (insp.kind === 'prop') body = <PropView c={c} />;
  else if (insp.kind === 'draft') body = <DraftView c={c} k={insp.k} />;
  else if (insp.kind === 'person') body = <PersonView c={c} name={insp.name} />;
  else if (insp.kind === 'room') body = <RoomView c={c} room={insp.code} />;
  else if (insp.kind === 'req') body = <ReqView c={c} id={insp.id} />;
  else if (insp.kind === 'answer') body = <AnswerView c={c} q={insp.q} res={insp.res as CommandAnswer} />;
  else if (insp.kind === 'roll') body = <RollView c={c} />;
  if (!body) return null;
  return (
    <aside className="tt-insp" aria-label={translate('tt.in.label')} data-insp={insp.kind}>
      <button type="button" className="pane-btn tt-close" aria-label={translate('common.closeYes')} onClick={() => c.setInsp(null)}>
        ×
      </button>
      {body}
    </aside>
  );
}
