// The crit room's parts: the questions tab, the call's tiles and the call's strip.
import { Empty } from '../../frame/kit3';
import { translate } from '../../i18n/lang';
import { critIdOf, hasFloor, type CritState, type Participant } from './rules';
import { CallMachine } from './call';

/** A person's first name, as the room calls them. */
export const first = (name: string) => name.trim().split(/\s+/)[0] ?? name;

export function Questions(p: {
  state: CritState | null;
  presenter: CritState['order'][number] | undefined;
  staff: boolean;
  act: (a: string, f?: Record<string, unknown>) => Promise<boolean>;
  may: (a: string) => boolean;
  question: string;
  setQuestion: (s: string) => void;
  ask: () => void;
}) {
  const { state, presenter, staff, act, may } = p;
  if (!state || !presenter) return <Empty>{translate('crit10.questionsNone')}</Empty>;
  const forNow = (state.questions ?? []).filter((q) => String(q.for) === String(presenter.id));
  const waiting = (state.questions ?? []).filter((q) => q.mine && String(q.for) !== String(presenter.id));
  return (
    <>
      <ul className="crm-list">
        {forNow
          .filter((q) => !q.aside || staff || q.mine)
          .map((q) => (
            <li key={q.id} className={q.aside ? 'is-aside' : ''}>
              <b>{q.name}</b> {q.text} {q.aside && q.mine && <small>{translate('fp15.crit.asideMine')}</small>}{' '}
              {staff && may('aside') && (
                <button type="button" className="link" onClick={() => void act('aside', { id: q.id, on: !q.aside })}>
                  {q.aside ? translate('crit10.showRoom') : translate('crm.setAside')}
                </button>
              )}
              {q.mine && (
                <button type="button" className="link" onClick={() => void act('unask', { id: q.id })}>
                  {translate('crm.takeBack')}
                </button>
              )}
            </li>
          ))}
      </ul>
      {(state.room ?? []).map((r) => (
        <p key={r.id} className="crm-room-word">
          <b>{r.name}</b> {r.text}{' '}
          {r.mine && may('unsay') && (
            <button type="button" className="link" onClick={() => void act('unsay', { id: r.id })}>
              {translate('crm.takeBack')}
            </button>
          )}
        </p>
      ))}
      {waiting.length > 0 && (
        <>
          <h3 className="set-label">{translate('crit10.yourWaiting')}</h3>
          <ul className="crm-list">
            {waiting.map((q) => (
              <li key={q.id}>{q.text}</li>
            ))}
          </ul>
        </>
      )}
      {!staff && !presenter.me && (
        <div className="crm-ask">
          <textarea aria-label={translate('crit10.askName', { name: first(presenter.name) })} value={p.question} onChange={(e) => p.setQuestion(e.target.value)} />
          <button type="button" className="pane-btn" disabled={!p.question.trim()} onClick={p.ask}>
            {translate('crit10.askName', { name: first(presenter.name) })}
          </button>
        </div>
      )}
    </>
  );
}

/** The call's tiles (or, in the People tab, its list): each person with their part and what they send. */
export function CallTiles({ people, floor, order, list }: { people: Participant[]; floor: string[]; order: { identity: string; id: string }[]; list?: boolean }) {
  return (
    <ul className={list ? 'crm-list crm-in-call' : 'crm-tiles'}>
      {people.map((p) => {
        const id = critIdOf({ order }, p.identity);
        const states = [
          id && hasFloor(floor, id) ? 'crm.tile.floor' : '',
          p.microphone ? 'crm.tile.mic' : 'crm.tile.muted',
          p.camera ? 'crm.tile.camera' : '',
          p.screen ? 'crm.tile.screen' : '',
        ].filter(Boolean);
        return (
          <li key={p.identity} className="crm-tile" data-tile={p.identity} data-part={p.part}>
            <b>{p.name || p.identity}</b>
            <small> · {translate(`crm.part.${p.part}`)}</small>
            <small className="crm-tile-states"> · {states.map((k) => translate(k)).join(' · ')}</small>
          </li>
        );
      })}
    </ul>
  );
}

export function CallStrip({ view, call }: { view: ReturnType<CallMachine['snapshot']>; call: CallMachine }) {
  return (
    <div className="crm-call" data-call={view.state}>
      <span>{translate(`crm.call.${view.state}`)}</span>
      {view.error && <small className="crm-warn"> {translate(view.error)}</small>}
      {view.notice && <small> {translate(view.notice)}</small>}
      {(view.state === 'off' || view.state === 'dropped') && (
        <button type="button" className="pane-btn" onClick={() => void call.startCheck()}>
          {translate(view.state === 'dropped' ? 'call10.rejoin' : 'crm.call.join')}
        </button>
      )}
      {view.state === 'checking' && (
        <>
          {view.ticket?.sends.includes('camera') && (
            <label>
              <input type="checkbox" checked={view.withCamera} onChange={(e) => call.choose(e.target.checked)} /> {translate('crm.call.camera')}
            </label>
          )}
          <button type="button" className="primary" onClick={() => void call.join()}>
            {translate('crm.call.joinNow')}
          </button>
        </>
      )}
      {view.state === 'in' && view.ticket?.sends.includes('microphone') && (
        <button type="button" className="pane-btn" onClick={() => call.mute(view.microphone)}>
          {translate(view.microphone ? 'crm.call.mute' : 'crm.call.unmute')}
        </button>
      )}
      {(view.state === 'in' || view.state === 'checking' || view.state === 'reconnecting') && (
        <button type="button" className="link" onClick={() => call.leave()}>
          {translate('crm.call.leave')}
        </button>
      )}
    </div>
  );
}
