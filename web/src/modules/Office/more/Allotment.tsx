// The allotment: who teaches what in the timetable, the invitations of the people of the sheet, the coordinators
// and their batches, and the batches with the test site's sample students. Names only: addresses never show here.
import { useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button } from '../../../frame/kit3';
import { $, sampleOffice, type BoardData, type GateResult, type Model, type Person, type Words } from '../model';
import { SaidLine, undoIdOf, type Said } from './parts';
import { coordinatorRows, inviteAction, lanesWithoutCoordinator, notAllotted, readyToInvite, sampleStudents, whoTeachesWhat } from './allotment';

export interface AllotmentProps {
  people: Person[];
  model: Model;
  data: BoardData;
  w: Words;
  sample: boolean;
  rosters: GateResult;
  select: (off: string) => void;
  inspectPerson: (name: string) => void;
  reload: () => Promise<void> | void;
}

type Tab = 'who' | 'invites' | 'coords' | 'batches';

export function AllotmentPlace({ people, model, data, w, sample, rosters, select, inspectPerson, reload }: AllotmentProps) {
  const [tab, setTab] = useState<Tab>('who');
  const [said, setSaid] = useState<Said>(null);
  const [inviting, setInviting] = useState<{ p: Person; email: string } | null>(null);
  const rows = whoTeachesWhat(data.names, model, people);
  const open = rosters === true;
  const gateWords = rosters === true ? '' : w.gate(rosters);
  const ready = readyToInvite(people);
  const fail = (e: unknown) => setSaid({ ok: false, t: translate('ol.al.notKept'), s: errorText(e) });
  const mark = async (names: string[]) => {
    try {
      (await sampleOffice()).inviteSample(names);
      await reload();
    } catch (e) {
      fail(e);
    }
  };
  const invite = async () => {
    if (!inviting) return;
    try {
      await $.invite(inviting.p, inviting.email.trim());
      const name = inviting.p.name;
      setInviting(null);
      await reload();
      setSaid({ ok: true, t: translate('ol.al.invited', { name }) });
    } catch (e) {
      fail(e);
    }
  };
  const unlink = async (p: Person) => {
    try {
      const a = await $.unlinkPerson(p.id);
      await reload();
      const u = undoIdOf(a);
      setSaid({
        ok: true,
        t: translate('ol.al.unlinked', { name: p.name }),
        s: translate('ol.al.unlinkedSub'),
        ...(u ? { undo: () => void $.undo(u).then(async () => (await reload(), setSaid({ ok: true, t: translate('ol.al.linkBack') })), fail) } : {}),
      });
    } catch (e) {
      fail(e);
    }
  };
  return (
    <section className="om-page" data-place="people">
      <h1>{translate('ol.al.title')}</h1>
      <p>{translate('ol.al.lede', { people: rows.length, groups: translate('ol.al.groups', { n: data.lanes.length }) })}</p>
      <div role="tablist" className="om-tabs">
        {(['who', 'invites', 'coords', 'batches'] as const).map((t) => (
          <button key={t} type="button" role="tab" data-tab={t} aria-selected={tab === t} onClick={() => setTab(t)}>
            {translate(`ol.al.tab.${t}`)}
          </button>
        ))}
      </div>
      <SaidLine said={said} />
      {tab === 'who' && (
        <>
          <table className="om-holders" data-who>
            <tbody>
              {rows.map((r) => (
                <tr key={r.name}>
                  <td>
                    <button type="button" className="om-link" onClick={() => inspectPerson(r.name)}>
                      {r.name}
                    </button>
                  </td>
                  <td>{r.codes.length ? r.codes.join(', ') : translate('ol.al.noClass')}</td>
                  <td>
                    {r.twoPlaces && <span className="om-tag asked">{translate('ol.al.twoPlaces')}</span>} {r.unclear && <span className="om-tag">{translate('ol.al.unclear')}</span>}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <h3>{translate('ol.al.notAllotted')}</h3>
          {notAllotted(model).length ? (
            <ul className="om-list">
              {notAllotted(model).map((o) => (
                <li key={o.id}>
                  <button type="button" className="om-link" onClick={() => select(o.id)}>
                    {w.offLabel(o)}
                  </button>{' '}
                  <span className="om-tag">{translate('ol.al.noTeacher')}</span>
                </li>
              ))}
            </ul>
          ) : (
            <p>{translate('ol.al.allAllotted')}</p>
          )}
        </>
      )}
      {tab === 'invites' && (
        <>
          <p className="om-note">{translate('ol.al.inviteHow')}</p>
          {ready.length === 0 ? (
            <p>{translate('ol.al.allInvited')}</p>
          ) : (
            <Button disabled={!open || !sample} onClick={() => void mark(ready.map((p) => p.name))}>
              {translate('ol.al.inviteAll', { n: ready.length })}
            </Button>
          )}
          {ready.length > 0 && !sample && open && <p className="om-note">{translate('ol.al.oneAtATime')}</p>}
          <ul className="om-list" data-invites>
            {people.map((p) => {
              const act = open ? inviteAction(p, sample) : null;
              return (
                <li key={p.name} data-person={p.name}>
                  {p.name} {p.unclear && <span className="om-tag">{translate('ol.al.unclear')}</span>} · {translate(`ol.al.state.${p.invite}`)}{' '}
                  {act === 'invite' && (sample ? <Button onClick={() => void mark([p.name])}>{translate('ol.al.invite')}</Button> : <Button onClick={() => setInviting({ p, email: '' })}>{translate('ol.al.invite')}</Button>)}
                  {act === 'markJoined' && <Button onClick={() => void mark([p.name])}>{translate('ol.al.markJoined')}</Button>}
                  {act === 'unlink' && <Button onClick={() => void unlink(p)}>{translate('ol.al.unlink')}</Button>}
                  {inviting?.p === p && (
                    <span className="om-writer">
                      <label className="om-field">
                        {translate('ol.al.address', { name: p.name })}
                        <input type="email" value={inviting.email} onChange={(e) => setInviting({ p, email: e.target.value })} />
                      </label>
                      <Button kind="primary" disabled={!inviting.email.trim()} onClick={() => void invite()}>
                        {translate('ol.al.invite')}
                      </Button>
                      <Button onClick={() => setInviting(null)}>{translate('om.cancel')}</Button>
                    </span>
                  )}
                </li>
              );
            })}
          </ul>
          {!open && <p className="om-note">{gateWords}</p>}
        </>
      )}
      {tab === 'coords' && (
        <>
          <p>{translate('ol.al.coordLede')}</p>
          <ul className="om-list" data-coordinators>
            {coordinatorRows(data).map((c) => (
              <li key={`${c.name}|${c.group}`}>
                <strong>{c.name}</strong>, {c.group} · {c.batches.length ? c.batches.map((g) => w.g(g, true)).join(', ') : translate('ol.al.noGroup')}
              </li>
            ))}
          </ul>
          {lanesWithoutCoordinator(data).length > 0 && <p>{translate('ol.al.noCoordFor', { lanes: lanesWithoutCoordinator(data).map((g) => w.g(g)).join(', ') })}</p>}
        </>
      )}
      {tab === 'batches' && (
        <>
          <ul className="om-list" data-lanes>
            {data.lanes.map((l) => {
              const g = data.groupById.get(l);
              return (
                <li key={l}>
                  <span className="om-wk on" aria-hidden="true" /> {w.g(l, true)} · {translate('ol.al.laneLine', { prog: g?.prog ?? '', col: g?.col ?? '—' })}
                </li>
              );
            })}
          </ul>
          <h3>{translate('ol.al.sampleTitle')}</h3>
          <p className="om-note">{translate('ol.al.sampleLede')}</p>
          <Button disabled>{translate('ol.al.sampleMake', { n: sampleStudents(data.lanes.length) })}</Button>
          <p className="om-note">{open ? translate('ol.al.sampleNotReady') : gateWords}</p>
        </>
      )}
    </section>
  );
}
