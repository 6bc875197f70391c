// What people said looks wrong in a visiting month, which the office marks done or opens again; and, on the status
// panel, the teachers of a batch who have not replied, whom the office may remind again or confirm for.
import type { ReactNode } from 'react';
import { translate } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { $, arr, dateText, momentText, obj, str, type Json } from '../model';
import { silentOf } from './roleRules';

type Act = (call: () => Promise<unknown>, t: string) => void;

export function VisitQueries({ data, monthName, office, busy, act, term }: { data: Json; monthName: string; office: boolean; busy: boolean; act: Act; term?: string }) {
  const queries = arr<Json>(data.queries);
  if (!queries.length) return null;
  return (
    <section data-visit-queries>
      <h3>{translate('os.vq.title', { month: monthName })}</h3>
      <ul className="om-list">
        {queries.map((q) => {
          const done = q.state === 'done';
          const n = q.n;
          return (
            <li key={String(n)} data-query={String(n)}>
              <strong>{str(q.batch) ? translate('os.vq.fromBatch', { batch: str(q.batch) }) : str(q.from)}</strong> · “{str(q.text)}” · {q.at ? momentText(str(q.at)) : ''}{' '}
              {office ? (
                <Button disabled={busy} onClick={() => act(() => $.visitQuery(n, !done, term), translate(done ? 'os.vq.opened' : 'os.vq.doneSaid'))}>
                  {translate(done ? 'os.vq.openAgain' : 'os.vq.done')}
                </Button>
              ) : (
                done && <span className="om-tag">{translate('os.vq.done')}</span>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

type PanelAct = (at: string, call: () => Promise<unknown>, text: string) => void;

/** The silent teachers of one batch, with "Confirm for them" and "Remind again" for the office. */
export function SilentTeachers({ batch, busy, act, term, receipt }: { batch: Json; busy: boolean; act: PanelAct; term: string; receipt: (at: string) => ReactNode }) {
  const silent = silentOf(batch);
  const group = str(batch.group);
  // The receipt stays under the batch after the last silent teacher is confirmed for.
  const said = receipt(`silent-${group}`);
  if (!silent.length) return said ? <div data-silent={group}>{said}</div> : null;
  const label = str(batch.label) || group;
  const due = str(obj(batch.sent)?.due);
  const reminded = obj(batch.reminded);
  const mayAct = batch.mayActFor === true;
  return (
    <div data-silent={group}>
      <p>
        <strong>{translate('os.sil.n', { n: silent.length, batch: label })}</strong>
        {due && <> · {translate(batch.late === true ? 'os.sil.wasDue' : 'os.sil.due', { date: dateText(due) })}</>}
      </p>
      <ul className="om-list">
        {silent.map((s) => (
          <li key={s.name} data-silent-teacher={s.name}>
            {s.name} · {s.courses.join(', ')}
            {reminded?.at ? ` · ${translate('os.sil.remindedAt', { at: momentText(str(reminded.at)) })}` : ''}{' '}
            <Button disabled={busy || !mayAct} onClick={() => act(`silent-${group}`, () => $.confirmFor(s.name, term), translate('os.sil.confirmed', { name: s.name }))}>
              {translate('os.sil.confirmFor')}
            </Button>
            {!mayAct && <span className="om-note"> {translate('os.sil.notYet')}</span>}
          </li>
        ))}
      </ul>
      <Button disabled={busy} onClick={() => act(`silent-${group}`, () => $.remind(group, term), translate('os.sil.remindedN', { n: silent.length }))}>
        {translate('os.sil.remindAgain')}
      </Button>
      {said}
    </div>
  );
}
