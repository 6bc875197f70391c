// The inspector on a course: its facts, the draft's changes to it, ways out of its clashes, changing it, the weeks
// found for it, and writing about it.
import { translate } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { decimalText, isPlaced, isStudio, isVisible, lengthOf, type Offering, type Op } from '../model';
import { WaysOutPanel } from '../more';
import { studioBar } from '../../../frame/bar';
import { ClashCards, OneClass, SomeoneElse, SwapTeacher } from './Change';
import { aboutOf } from './bar';
import { creditText, draftOpsFor } from './inspectorModel';
import type { C } from './useOffice';

export function OffView({ c, o }: { c: C; o: Offering }) {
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
export function askAbout(c: C, o: Offering): void {
  studioBar.ops.write({ about: aboutOf(o, c), to: c.snapshot?.who.role === 'office' ? 'head' : 'office' });
}

/** The active draft's changes naming this course, and where it stands in the published timetable. */
function DraftAndPublished({ c, o }: { c: C; o: Offering }) {
  const s = c.snapshot!;
  const ops = draftOpsFor(s.drafts, s.activeKey, o.id);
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

export function Found({ c, off }: { c: C; off: string }) {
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
