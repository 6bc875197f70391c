// The teachers' AI map of a course design, shared with co-teachers and, when they choose, with students.
import { useEffect, useMemo, useReducer } from 'react';
import { DESIGN_STAGES, tally_help_use } from '../../frame/aihelp';
import { api } from '../../frame/apiCore';
import { Loading } from '../../frame/kit3';
import { apiPath } from '../../frame/outbox/routes';
import { translate } from '../../i18n/lang';
import { emptyMark, mapErrorText, type Marks } from './aimap';
import { DESIGN_START, designReducer, designStages } from './aiMapModel';
import { useHelpStore, type LinkDeps } from './aiMapHooks';
import { CloseUp, MapRows } from './AiMapRows';

type Api = (path: string, options?: { method?: 'POST'; body?: unknown }) => Promise<unknown>;

/** The teachers' AI map of a course design, shared with co-teachers. */
export function AiCourseDesignMap(props: { course: string; title: string; deps?: LinkDeps & { api?: Api } }) {
  const link = useHelpStore(props.deps);
  const call: Api = props.deps?.api ?? ((path, options) => api(path, options));
  const path = apiPath('courses', props.course, 'aimap');
  const [{ state, marks, show, unsaved, saving, status, open }, dispatch] = useReducer(designReducer, DESIGN_START);
  const setOpen = (stage: string | null) => dispatch({ kind: 'open', stage });
  useEffect(() => {
    call(path).then(
      (answer) => dispatch({ kind: 'took', answer }),
      (e) => dispatch({ kind: 'loadFailed', status: mapErrorText(e) }),
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path]);
  const save = async (nextShow: boolean) => {
    dispatch({ kind: 'saving' });
    try {
      const answer = await call(path, { method: 'POST', body: { stages: designStages(marks), show: nextShow } });
      dispatch({ kind: 'saved', answer, status: translate('map13.t.saved') });
    } catch (e) {
      dispatch({ kind: 'saveFailed', status: mapErrorText(e) });
    }
  };
  const tallies = useMemo(() => (link.store ? tally_help_use(link.store.events, link.store.drafts, props.course) : {}), [link.store, props.course]);
  if (!state) return <Loading />;
  return (
    <section className="aimap aimap-design" aria-label={translate('map13.t.section')}>
      <h2>{translate('map13.t.section')}</h2>
      <p className="set-note">{translate('map13.t.sectionSub')}</p>
      <p className="set-note">{translate('map13.t.sub')}</p>
      <h3>{translate('map13.t.mine')}</h3>
      <MapRows stages={DESIGN_STAGES} marks={marks as Marks} tallies={tallies} sawTitle={translate('map13.t.sawMine')} open={state.canEdit ? setOpen : undefined} />
      {open && (
        <CloseUp
          stage={open}
          teacher
          sub={props.title}
          mark={marks[open] ?? emptyMark()}
          tally={tallies[open]}
          change={(m) => dispatch({ kind: 'mark', stage: open, mark: m })}
          close={() => setOpen(null)}
        />
      )}
      {state.canEdit && (
        <div className="qovi-actions">
          <button type="button" className="primary" disabled={!unsaved || saving} onClick={() => void save(show)}>
            {translate('map13.t.save')}
          </button>
          {unsaved && <span className="set-note">{translate('map13.t.unsaved')}</span>}
        </div>
      )}
      <p role="status" className="qovi-status">
        {status}
      </p>
      <p className="set-note">{translate('map13.t.sawLocal')}</p>
      <h3>{translate('map13.t.who')}</h3>
      <p>
        <strong>{translate('map13.t.co')}</strong> {translate('map13.t.coSub')} · {translate('map13.t.always')}
      </p>
      {state.canEdit && (
        <label className="trail-toggle">
          <input
            type="checkbox"
            role="switch"
            checked={show}
            onChange={(e) => {
              dispatch({ kind: 'show', on: e.target.checked });
              void save(e.target.checked);
            }}
          />{' '}
          <strong>{translate('map13.t.studentsSw')}</strong> <span className="set-note">{translate('map13.t.studentsSub')}</span>
        </label>
      )}
      {state.maps
        .filter((m) => !m.mine)
        .map((m, i) => (
          <div key={`${m.who}-${i}`} className="aimap-other">
            <h3>
              {translate('map13.t.by', { name: m.who })} · <span className="set-note">{translate(m.show ? 'map13.t.showOn' : 'map13.t.showOff')}</span>
            </h3>
            <MapRows stages={DESIGN_STAGES} marks={m.stages as Marks} tallies={{}} sawTitle="" showSaw={false} />
          </div>
        ))}
      <div className="qovi-box">
        <h3>{translate('map13.t.notStudents')}</h3>
        <p className="set-note">{translate('map13.t.notStudentsSub')}</p>
      </div>
    </section>
  );
}
