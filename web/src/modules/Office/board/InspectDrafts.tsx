// The inspector on a proposal in hand and on a draft's changes.
import { translate, translateCount } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { REASONS } from '../model';
import { ProposalCalendar, ProposalChecks, ProposalKind } from './Proposal';
import { askAbout, Found } from './InspectCourse';
import { proposalFocus } from './inspectorModel';
import type { C } from './useOffice';

export function PropView({ c }: { c: C }) {
  const s = c.snapshot!;
  const p = s.prop;
  if (!p) return null;
  const refused = c.opRefuse(p.op);
  const what = s.w.opLabel(p.op, s.model);
  const focusId = proposalFocus(p.op);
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

export function DraftView({ c, k }: { c: C; k: 'A' | 'B' }) {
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
