// The rows of an AI map (the person's mark beside what the app saw) and a stage's close-up.
import { saw_lines, STEPS, talk_flag, type HelpTally, type MapStage } from '../../frame/aihelp';
import { translate, translateCount } from '../../i18n/lang';
import { emptyMark, LINE_MAX, type Marks } from './aimap';
import { changedMark, CLEARED, sawChanges } from './aiMapModel';

export const stepName = (s: number) => translate(`map13.step.${STEPS[s]}`);
export const stageName = (st: string) => translate(`map13.st.${st}`);

export function SawLines({ tally, empty }: { tally: HelpTally | undefined; empty: string }) {
  const lines = tally ? saw_lines(tally) : [];
  if (!lines.length) return <p className="set-note">{empty}</p>;
  return (
    <ul className="aimap-saw">
      {lines.map((l) => {
        const n = l.values.n ?? 0;
        const changes = sawChanges(l).map((c) => (c.count !== undefined ? translateCount(c.key, c.count, c.values) : translate(c.key, c.values)));
        return (
          <li key={l.key}>
            <span className="chip">{translate('ask.ai')}</span> {translateCount(l.key, n, { n })}
            {changes.length ? <span className="set-note"> · {changes.join(' · ')}</span> : null}
          </li>
        );
      })}
    </ul>
  );
}

function Track({ s }: { s: number | null }) {
  return (
    <span className="aimap-track" aria-hidden="true">
      {STEPS.map((_, i) => (
        <span key={i} className={`aimap-dot${s === i ? ' is-on' : ''}`} />
      ))}
    </span>
  );
}

/** The rows of a map: the person's own mark beside what the app saw. */
export function MapRows(props: { stages: readonly string[]; marks: Marks; tallies: Record<string, HelpTally>; sawTitle: string; open?: (stage: string) => void; showSaw?: boolean }) {
  return (
    <table className="aimap-rows" aria-label={translate('map13.mapLabel')}>
      <thead>
        <tr>
          <th scope="col">{translate('map13.col.stage')}</th>
          <th scope="col">{translate('map13.col.say')}</th>
          {props.showSaw !== false && (
            <th scope="col">
              {props.sawTitle} <span className="set-note">{translate('map13.col.sawSub')}</span>
            </th>
          )}
        </tr>
      </thead>
      <tbody>
        {props.stages.map((st) => {
          const m = props.marks[st] ?? emptyMark();
          const flag = talk_flag(m, props.tallies[st]);
          return (
            <tr key={st} data-stage={st}>
              <th scope="row">
                {props.open ? (
                  <button type="button" className="link-btn" aria-label={translate('map13.i.open', { stage: stageName(st) })} onClick={() => props.open?.(st)}>
                    {stageName(st)}
                  </button>
                ) : (
                  stageName(st)
                )}
              </th>
              <td>
                <Track s={m.s} />
                <p>{m.s === null ? translate('map13.notMarked') : translate('map13.youSaid', { n: m.s, step: stepName(m.s) })}</p>
                <p className="set-note">{m.line ? `“${m.line}”` : translate(m.s === null ? 'map13.openToMark' : 'map13.noLine')}</p>
                {m.out && <p className="set-note">{translate('map13.outside')}</p>}
              </td>
              {props.showSaw !== false && (
                <td>
                  <SawLines tally={props.tallies[st]} empty={translate('map13.nothingSeen')} />
                  {flag && (
                    <p className="aimap-talk">
                      <strong>{translate('map13.talk.head')}</strong> {translate(`map13.talk.${flag}`, { step: m.s === null ? '' : stepName(m.s) })}
                    </p>
                  )}
                </td>
              )}
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

/** One stage's close-up: the self-rating, the line, the outside box, and what the app saw there. */
export function CloseUp(props: { stage: string; sub: string; mark: MapStage; tally: HelpTally | undefined; teacher?: boolean; change: (m: MapStage) => void; close: () => void }) {
  const m = props.mark;
  const set = (patch: Partial<MapStage>) => props.change(changedMark(m, patch, Date.now()));
  const flag = talk_flag(m, props.tally);
  return (
    <div className="qovi-box aimap-close" role="dialog" aria-label={stageName(props.stage)}>
      <div className="dlg-head">
        <h3>{stageName(props.stage)}</h3>
        <button type="button" className="dlg-x" data-aimap="close" aria-label={translate('reel.close')} onClick={props.close}>
          ✕
        </button>
      </div>
      <p className="set-note">{props.sub}</p>
      <fieldset>
        <legend>{translate('map13.i.mark')}</legend>
        <label className="trail-radio">
          <input type="radio" name={`mark-${props.stage}`} checked={m.s === null} onChange={() => set(CLEARED)} /> {translate('map13.notMarked')}
          <span className="set-note"> {translate('ft14.notMarkedSub')}</span>
        </label>
        {STEPS.map((step, i) => (
          <label key={step} className="trail-radio">
            <input type="radio" name={`mark-${props.stage}`} checked={m.s === i} onChange={() => set({ s: i })} /> {i} {translate(`map13.step.${step}`)}
            <span className="set-note"> {translate(`map13.stepLine.${step}`)}</span>
          </label>
        ))}
        {m.s !== null && (
          <button type="button" className="link-btn" onClick={() => set(CLEARED)}>
            {translate('map13.i.clear')}
          </button>
        )}
      </fieldset>
      <label className="trail-field">
        <span>{translate('map13.i.line')}</span>
        <textarea data-aimap="line" rows={3} maxLength={LINE_MAX} placeholder={translate('map13.i.linePh')} value={m.line} onChange={(e) => set({ line: e.target.value.slice(0, LINE_MAX) })} />
      </label>
      <label>
        <input type="checkbox" checked={m.out} onChange={(e) => set({ out: e.target.checked })} /> {translate('map13.i.out')}
      </label>
      <p className="set-note">{translate(props.teacher ? 'map13.i.savedTeach' : 'map13.i.saved')}</p>
      <h4>{translate('map13.col.saw')}</h4>
      <SawLines tally={props.tally} empty={translate('map13.i.nothing')} />
      {(props.tally?.ask.n ?? 0) > 0 && <p className="set-note">{translate('map13.i.ladder')}</p>}
      {flag && (
        <p className="aimap-talk">
          {translate(`map13.talk.${flag}`, { step: m.s === null ? '' : stepName(m.s) })} <span className="set-note">{translate('map13.talk.notFinding')}</span>
        </p>
      )}
      <h4>{translate('map13.i.cannot')}</h4>
      <p className="set-note">{translate('map13.i.cannotBody')}</p>
    </div>
  );
}
