// The evidence pack's side of the AI map: the panel where a student lifts stages into the AI-use declaration, and
// the declaration as previewed or as the examiner sees it.
import { useReducer } from 'react';
import { lift_ai_map, read_map_marks, STEPS, tally_help_use, WORK_STAGES, type LiftedMap } from '../../frame/aihelp';
import { confirmDialog, Loading } from '../../frame/kit3';
import { currentLocale, translate, translateCount } from '../../i18n/lang';
import { LINE_MAX } from './aimap';
import { courseMaps, LIFT_START, liftReducer, ratedStages } from './aiMapModel';
import { useHelpStore, type LinkDeps } from './aiMapHooks';
import { SawLines, stageName, stepName } from './AiMapRows';
import { dateFormat } from './dates';

const liftTime = (iso: string) => dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' }).format(new Date(iso));

const partName = (part: string) => (part === 'course' ? translate('map13.l.wholeCourse') : translate('map13.l.briefN', { n: part }));

/** The evidence pack's panel where a student lifts stages of a map into the AI-use declaration. */
export function AiLiftPanel(props: { course: string; lifted: LiftedMap | null; open: boolean; put: (m: LiftedMap | null) => void; deps?: LinkDeps }) {
  const link = useHelpStore(props.deps);
  const [{ pick, ticked, facts, note }, dispatch] = useReducer(liftReducer, LIFT_START);
  if (!link.store) return <Loading />;
  const maps = courseMaps(link.store.maps, props.course);
  const head = (
    <>
      <h3>{translate('map13.l.head')}</h3>
      <p className="set-note">{translate('map13.l.headSub')}</p>
    </>
  );
  if (props.lifted) {
    const n = props.lifted.stages.length;
    return (
      <section className="qovi-box aimap-lift">
        {head}
        <p>{translateCount('map13.l.done', n, { n, when: liftTime(props.lifted.at) })}</p>
        {props.open ? (
          <>
            <p className="set-note">{translate('map13.l.copy')}</p>
            <button type="button" className="pane-btn" onClick={() => props.put(null)}>
              {translate('map13.l.back')}
            </button>
          </>
        ) : (
          <p className="set-note">{translate('map13.l.handedIn')}</p>
        )}
        <AiDeclaration lifted={props.lifted} mode="preview" />
      </section>
    );
  }
  if (!maps.length)
    return (
      <section className="qovi-box aimap-lift">
        {head}
        <p>{translate('map13.l.none')}</p>
      </section>
    );
  const chosen = maps.find((m) => m.key === pick) ?? maps[0]!;
  const marks = read_map_marks(link.store.maps[chosen.key]);
  const tallies = tally_help_use(link.store.events, link.store.drafts, props.course);
  const rated = ratedStages(marks);
  const lifted = lift_ai_map(marks, tallies, ticked, facts, note, chosen.part, new Date().toISOString());
  const n = lifted.stages.length;
  const lift = async () => {
    if (!n || !props.open) return;
    const names = lifted.stages.map((s) => stageName(s.id)).join(', ');
    if (await confirmDialog(translateCount('map13.l.q', n, { n, names }), translate('map13.l.yes'))) props.put(lift_ai_map(marks, tallies, ticked, facts, note, chosen.part, new Date().toISOString()));
  };
  return (
    <section className="qovi-box aimap-lift">
      {head}
      {maps.length > 1 && (
        <select
          aria-label={translate('map13.l.choose')}
          value={chosen.key}
          onChange={(e) => dispatch({ kind: 'pick', key: e.target.value })}
        >
          {maps.map((m) => (
            <option key={m.key} value={m.key}>
              {partName(m.part)}
            </option>
          ))}
        </select>
      )}
      <h4>{translate('map13.l.choose')}</h4>
      <p className="set-note">{translateCount('map13.l.chosen', ticked.length, { n: ticked.length })}</p>
      {WORK_STAGES.map((st) => {
        const m = marks[st];
        const can = !!m && m.s !== null && props.open;
        return (
          <label key={st} className="trail-check">
            <input type="checkbox" disabled={!can} checked={ticked.includes(st)} onChange={(e) => dispatch({ kind: 'tick', stage: st, on: e.target.checked })} /> {stageName(st)} ·{' '}
            {m && m.s !== null ? `${m.s} ${stepName(m.s)}` : translate('map13.l.notMarked')}
            <span className="set-note"> {m && m.s !== null ? (m.line ? `“${m.line}”` : translate('map13.noLine')) : translate('map13.l.markFirst')}</span>
          </label>
        );
      })}
      <button type="button" className="link-btn" disabled={!props.open} onClick={() => dispatch({ kind: 'all', stages: rated })}>
        {translate('map13.l.all')}
      </button>
      <button type="button" className="link-btn" onClick={() => dispatch({ kind: 'clear' })}>
        {translate('map13.l.clear')}
      </button>
      <label className="trail-check">
        <input type="checkbox" checked={facts} onChange={(e) => dispatch({ kind: 'facts', on: e.target.checked })} /> {translate('map13.l.facts')} <span className="set-note">{translate('map13.l.factsSub')}</span>
      </label>
      <label className="trail-field">
        <span>{translate('map13.l.note')}</span>
        <textarea rows={2} maxLength={LINE_MAX} placeholder={translate('map13.l.notePh')} value={note} onChange={(e) => dispatch({ kind: 'note', text: e.target.value })} />
      </label>
      <button type="button" className="primary" disabled={!n || !props.open} onClick={() => void lift()}>
        {n ? translateCount('map13.l.go', n, { n }) : translate('map13.l.pick')}
      </button>
      <p className="set-note">{translate('map13.l.until')}</p>
      <h4>{translate('map13.l.preview')}</h4>
      <p className="set-note">{translate('map13.l.previewSub')}</p>
      <AiDeclaration lifted={lifted} mode="preview" />
      <p className="set-note">{translate('map13.l.leftOut')}</p>
    </section>
  );
}

/** A lifted map, as a preview for the student or as the examiner sees it. */
export function AiDeclaration({ lifted, mode }: { lifted: LiftedMap | null; mode: 'preview' | 'examiner' }) {
  const examiner = mode === 'examiner';
  const stages = lifted?.stages ?? [];
  return (
    <div className="aimap-decl">
      {examiner && (
        <>
          <h3>{translate('map13.d.head')}</h3>
          <p>
            <strong>{translate('map13.d.noScore')}</strong> {translate('map13.d.noScoreSub')}
          </p>
        </>
      )}
      {stages.length === 0 ? (
        <p className="set-note">{translate(examiner ? 'map13.d.empty' : 'map13.d.nothing')}</p>
      ) : (
        stages.map((st) => (
          <article key={st.id} className="trail-card">
            <h4>
              {stageName(st.id)} · {st.s} {stepName(st.s)}
            </h4>
            <p>“{translate(`map13.stepLine.${STEPS[st.s]}`)}”</p>
            {st.line && (
              <p>
                <span className="set-note">{translate('map13.d.inWords')}:</span> {st.line}
              </p>
            )}
            {st.out && <p>{translate('map13.d.outside')}</p>}
            {lifted?.facts && (
              <>
                <p className="set-note">{translate('map13.d.saw')}</p>
                <SawLines tally={st.saw ?? undefined} empty={translate('map13.nothingSeen')} />
              </>
            )}
            {examiner && st.talk && <p className="aimap-talk">{translate('map13.d.talk')}</p>}
            {examiner && (
              <p>
                <strong>{translate('map13.d.ask')}</strong> {translate(`map13.q.${st.s}`)}
              </p>
            )}
          </article>
        ))
      )}
      {lifted?.note && (
        <p>
          <strong>{translate('map13.d.adds')}</strong> {lifted.note}
        </p>
      )}
      {examiner && (
        <>
          <h4>{translate('map13.d.notSee')}</h4>
          <ul>
            {[1, 2, 3, 4].map((k) => (
              <li key={k}>{translate(`map13.d.not${k}`)}</li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
