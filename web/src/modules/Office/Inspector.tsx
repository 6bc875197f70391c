// The inspector: one offering, the proposal in hand, or a draft, beside the place.
import { translate, translateCount } from '../../i18n/lang';
import { Button } from '../../frame/kit3';
import { isPlaced, isStudio, REASONS, type Offering } from '../units';
import type { C } from './useOffice';

function OffView({ c, o }: { c: C; o: Offering }) {
  const s = c.snapshot!;
  const why = c.refuseWhy(o);
  const clashes = s.model.clashes.filter((x) => x.a.off === o.id || x.b?.off === o.id);
  const move = (d: number) => c.propose({ t: 'move', off: o.id, w: o.w! + d, we: o.we! + d });
  return (
    <>
      <h2>
        {o.code} · {o.title}
      </h2>
      <p>
        {o.groups.map((g) => s.w.g(g)).join(', ')} · {o.block === 'weekly_recurring' ? translate('tt.in.everyWeek') : s.w.when(o)}
      </p>
      <h3>{translate('tt.in.facts')}</h3>
      <dl>
        <dt>{translate('tt.bd.when')}</dt>
        <dd>{s.w.when(o)}</dd>
        <dt>{translate('tt.csv.teachers')}</dt>
        <dd>{o.fac.length ? o.fac.join(', ') : translate('tt.bd.noTeacher')}</dd>
        <dt>{translate('tt.csv.rooms')}</dt>
        <dd>{o.venues.length ? o.venues.map(s.w.room).join(', ') : translate('tt.in.notInSheet')}</dd>
        <dt>{translate('tt.csv.groups')}</dt>
        <dd>{o.groups.map((g) => s.w.g(g, true)).join('; ')}</dd>
      </dl>
      {clashes.map((x) => (
        <div key={x.key} className={`tt-clashcard${x.hard && x.accepted === undefined ? ' is-bad' : ''}`}>
          <b>{x.accepted !== undefined ? translate('tt.in.accepted') : x.hard ? translate('tt.in.clashKind', { kind: x.kind }) : translate('tt.bd.k.check')}</b>
          <p>
            {s.w.clash(x)} · {s.w.clashWeeks(x)}
          </p>
        </div>
      ))}
      {isStudio(o) && !s.readOnly && (
        <section>
          <h3>{translate('tt.in.changeIt')}</h3>
          {why ? (
            <p role="note">{why}</p>
          ) : (
            <div className="v3-btns">
              <span title={!isPlaced(o) ? '' : o.w! <= 1 ? translate('tt.in.firstWeek') : ''}>
                <Button disabled={!isPlaced(o) || o.w! <= 1} onClick={() => move(-1)}>
                  {translate('tt.in.earlier', { word: s.w.pack.weekWord })}
                </Button>
              </span>
              <span title={isPlaced(o) && o.we! >= s.data.last ? translate('tt.in.lastWeek') : ''}>
                <Button disabled={!isPlaced(o) || o.we! >= s.data.last} onClick={() => move(1)}>
                  {translate('tt.in.later', { word: s.w.pack.weekWord })}
                </Button>
              </span>
              <Button onClick={() => c.findWeek(o.id)}>{translate('tt.in.findWeek')}</Button>
              {isPlaced(o) && !o.modules?.length && <Button onClick={() => c.startMove(o.id)}>{translate('tt.in.move')}</Button>}
            </div>
          )}
        </section>
      )}
      <Found c={c} off={o.id} />
    </>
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
  return (
    <>
      <h2>{translate('tt.in.proposed', { what })}</h2>
      <p>{translate('tt.in.notAi', { from: translate(s.readOnly ? 'tt.in.fromPub' : 'tt.in.fromDraft') })}</p>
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
      {!p.r.addedHard.length && !p.r.goneHard.length && <p>{translate('tt.in.noneNew')}</p>}
      {p.r.mid && <p>{translate('tt.bd.crossesMid')}</p>}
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
      <p className="tt-foot">
        {translate('tt.in.notYet')} {refused ? refused.why : !p.reason ? translate('tt.in.pickReason') : ''}
      </p>
      <div className="v3-btns">
        <Button kind="primary" disabled={!!refused || !p.reason} onClick={() => void c.keepProp()}>
          {translate('tt.o.keepDraft')}
        </Button>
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
  if (!body) return null;
  return (
    <aside className="tt-insp" aria-label={translate('tt.in.label')}>
      <button type="button" className="pane-btn tt-close" aria-label={translate('common.closeYes')} onClick={() => c.setInsp(null)}>
        ×
      </button>
      {body}
    </aside>
  );
}
