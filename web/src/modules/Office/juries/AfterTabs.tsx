// The tabs of a sent jury: hand-ins and sharing, the jury days, and after the jury.
import { translate } from '../../../i18n/lang';
import { Button, confirmDialog } from '../../../frame/kit3';
import { arr, dateText, obj, str, type Json } from '../model';
import { juries } from './api';
import { Tag } from './parts';
import type { JuryCtx } from './JuryView';
import { tn, dueText, handinWords, liveGuests, momentShort, timeText } from './rules';

const planningOf = (c: JuryCtx) => str(c.j.state) === 'planning' || !str(c.j.state);

export function HandinsTab({ c }: { c: JuryCtx }) {
  if (planningOf(c)) return <p className="jr-hint">{translate('tt.j.workAfterSend')}</p>;
  const h = obj(c.a.handins) ?? {};
  const course = obj(c.j.course) ?? {};
  const notIn = (Number(h.missing) || 0) + (Number(h.open) || 0);
  const until = c.j.accessUntil ? dateText(str(c.j.accessUntil)) : '—';
  const remind = () => c.change(() => juries.step(c.j.id, 'remind'), (a) => translate('tt.j.r.reminded', { names: arr<string>(a.names).join(', ') }));
  return (
    <div className="jr-tab" data-handins>
      <p className="jr-counts">
        <span>
          {String(h.in ?? 0)} {translate('tt.j.c.in')}
        </span>{' '}
        <span>
          {String(h.late ?? 0)} {translate('tt.j.c.late')}
        </span>{' '}
        <span>
          {notIn} {translate('tt.j.c.missing')}
        </span>
      </p>
      <p>{translate('tt.j.workLede', { course: str(course.title) || str(course.slug), due: dueText(c.j.due) })}</p>
      {notIn > 0 && c.may.remind === true && (
        <Button disabled={c.busy} onClick={() => void remind()}>
          {tn('tt.j.remind', notIn)}
        </Button>
      )}
      <h3>{translate('tt.j.shareHead')}</h3>
      {arr<Json>(c.a.panels).map((p) => {
        const students = arr<Json>(p.students);
        return (
          <article key={String(p.n)} className="jr-panel" data-share-panel={String(p.n)}>
            <h4>{translate('tt.j.panelN', { n: p.n })}</h4>
            <p className="jr-sum">{[...arr<Json>(p.jurors).map((j) => str(j.name)), ...liveGuests(p).map((g) => str(g.name))].join(', ')}</p>
            <ul className="jr-list">
              {students.map((s) => {
                const w = handinWords(s.handin);
                const r = str(obj(s.handin)?.receipt);
                return (
                  <li key={String(s.id)}>
                    {str(s.name)} <span className="jr-sum">{r ? translate('tt.j.receipt', { r }) : translate('tt.j.noReceipt')}</span> <Tag tone={w.tone}>{w.t}</Tag>
                  </li>
                );
              })}
            </ul>
            {p.shared ? (
              <p>{translate('tt.j.shared', { at: momentShort(str(p.shared)), n: students.length, until })}</p>
            ) : (
              <Button disabled={c.busy || c.may.share !== true} onClick={() => void c.change(() => juries.share(c.j.id, p.n), translate('tt.j.r.shared', { n: p.n }))}>
                {translate('tt.j.share', { n: p.n })}
              </Button>
            )}
          </article>
        );
      })}
      <p className="jr-foot">{translate('tt.j.shareNote', { until })}</p>
    </div>
  );
}

export function DaysTab({ c }: { c: JuryCtx }) {
  if (planningOf(c)) return <p className="jr-hint">{translate('tt.j.daysAfterSend')}</p>;
  const days = arr<string>(c.j.days).map((d) => dateText(d, true));
  return (
    <div className="jr-tab" data-days>
      <ul className="jr-list jr-rows">
        {arr<Json>(c.a.panels).map((p) => {
          const phase = str(obj(p.live)?.phase);
          const first = arr<Json>(obj(arr<Json>(p.order)[0])?.rows).find((r) => r.from);
          const tag = phase ? <Tag tone={phase === 'running' ? 'live' : ''}>{translate(`tt.j.ph.${phase}`)}</Tag> : c.j.ended ? <Tag>{translate('tt.j.ph.done')}</Tag> : <Tag>{timeText(first?.from ?? c.j.from)}</Tag>;
          return (
            <li key={String(p.n)}>
              <button type="button" className="jr-open" data-open-day={String(p.n)} onClick={() => c.openDay(Number(p.n))}>
                <strong>
                  {translate('tt.j.panelN', { n: p.n })}
                  {p.room ? ` · ${str(p.room)}` : ''}
                </strong>
                <span className="jr-sum">{[days.join(', '), tn('tt.j.nStudents', arr(p.students).length), ...arr<Json>(p.jurors).map((j) => str(j.name)), ...liveGuests(p).map((g) => str(g.name))].join(' · ')}</span> {tag}
              </button>
            </li>
          );
        })}
      </ul>
      <p className="jr-foot">{translate('tt.j.daysNote')}</p>
    </div>
  );
}

export function AfterTab({ c }: { c: JuryCtx }) {
  if (planningOf(c)) return <p className="jr-hint">{translate('tt.j.afterAfterSend')}</p>;
  const counts = obj(c.j.counts);
  const release = async (p: Json, allIn: boolean) => {
    if (!allIn) {
      const yes = await confirmDialog(`${translate('tt.j.forceTitle', { n: p.n })}\n${translate('tt.j.forceBody')}`, translate('tt.j.releaseNow'), translate('tt.j.cancel'));
      if (!yes) return;
    }
    await c.change(() => juries.release(c.j.id, p.n, !allIn), translate('tt.j.r.released', { n: p.n }));
  };
  return (
    <div className="jr-tab" data-after>
      <p>{translate('tt.j.afterLede')}</p>
      <ul className="jr-list jr-rows">
        {arr<Json>(c.a.panels).map((p) => {
          const notes = obj(p.notes) ?? {};
          const a = Number(notes.in) || 0;
          const b = Number(notes.of) || 0;
          const allIn = a >= b;
          return (
            <li key={String(p.n)} data-release-panel={String(p.n)}>
              {p.released ? <Tag tone="live">{translate('tt.j.releasedTag')}</Tag> : allIn ? <Tag tone="live">{translate('tt.j.allIn')}</Tag> : <Tag tone="wait">{translate('tt.j.someIn', { a, b })}</Tag>} {translate('tt.j.panelN', { n: p.n })} · {p.released ? translate('tt.j.releasedLine', { at: momentShort(str(p.released)) }) : translate('tt.j.notesLine', { a, b })}{' '}
              {!p.released && (
                <Button disabled={c.busy || c.may.release !== true} onClick={() => void release(p, allIn)}>
                  {translate('tt.j.release', { n: p.n })}
                </Button>
              )}
            </li>
          );
        })}
      </ul>
      {c.may.release !== true && c.j.ended !== true && <p className="jr-hint">{translate('tt.j.releaseAfter')}</p>}
      {c.may.close === true && (
        <Button disabled={c.busy} onClick={() => void c.change(() => juries.step(c.j.id, 'close'), translate('tt.j.r.closed'))}>
          {translate('tt.j.close')}
        </Button>
      )}
      {c.j.flow === 'closed' && counts && <p>{translate('tt.j.closedLine', { counts: arr<Json>(counts.panels).map((x) => Number(x.students) || 0).join(', '), n: counts.written ?? 0 })}</p>}
      <p className="jr-foot">{translate('tt.j.noMarks')}</p>
    </div>
  );
}
