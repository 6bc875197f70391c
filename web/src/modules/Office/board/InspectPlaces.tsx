// The inspector on a person, a room, and a request or note.
import { translate } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { $, momentText } from '../model';
import { errText } from './controller';
import { personView, roomView } from './details';
import { markRefusal } from './inspectorModel';
import type { C } from './useOffice';

export function PersonView({ c, name }: { c: C; name: string }) {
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

export function RoomView({ c, room }: { c: C; room: string }) {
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

export function ReqView({ c, id }: { c: C; id: string }) {
  const s = c.snapshot!;
  const item = c.L?.requests.find((r) => r.id === id);
  if (!item) return null;
  const o = typeof item.off === 'string' ? (s.model.byId.get(item.off) ?? s.data.offById.get(item.off)) : undefined;
  const role = s.who.role;
  const refused = markRefusal(item, role, c.can('asks'));
  const why = !refused ? '' : refused.why === 'done' ? translate('tt.in.alreadyDone') : refused.why === 'notYours' ? translate('tt.in.notYours', { head: s.w.head }) : s.w.gate(refused.gate);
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
