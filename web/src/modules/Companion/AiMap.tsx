// The AI map: for one brief, what the person says about AI help at each stage beside what the app saw. The page,
// the week block, the evidence pack's lift panel and declaration view (AiLift.tsx), and the teachers' map of a
// course design (AiDesignMap.tsx); the rows and close-up are AiMapRows.tsx, the state aiMapModel.ts.
import { useEffect, useMemo, useRef, useState } from 'react';
import { confirmDialog, Loading, ErrorLine } from '../../frame/kit3';
import { read_map_marks, STEPS, tally_help_use, WORK_STAGES, type MapStage } from '../../frame/aihelp';
import { translate } from '../../i18n/lang';
import './aimap.css';
import { createMapSaver, emptyMark, mapErrorText, mapKey, type Marks } from './aimap';
import { firstBrief } from './aiMapModel';
import { useHelpStore, type LinkDeps } from './aiMapHooks';
import { CloseUp, MapRows } from './AiMapRows';

export { AiDeclaration, AiLiftPanel } from './AiLift';
export { AiCourseDesignMap } from './AiDesignMap';
export { courseMaps, designStages, readDesignMaps } from './aiMapModel';
export { useHelpStore } from './aiMapHooks';

export interface MapBrief {
  course: string;
  brief: number;
  title: string;
  courseTitle: string;
}

/** A brief's map with its close-ups; changes are saved 350 ms after the last one, and at once when the close-up
 * closes or the screen is left. */
function BriefMap(props: { brief: MapBrief; link: ReturnType<typeof useHelpStore>; window?: { start: number; end: number }; sawTitle: string }) {
  const { link, brief } = props;
  const key = mapKey(brief.course, brief.brief);
  const stored = link.store?.maps[key];
  const [marks, setMarks] = useState<Marks>(() => read_map_marks(stored) as Marks);
  const [open, setOpen] = useState<string | null>(null);
  const loadedKey = useRef<string | null>(null);
  useEffect(() => {
    if (!link.store || loadedKey.current === key) return;
    loadedKey.current = key;
    setMarks(read_map_marks(link.store.maps[key]) as Marks);
  }, [link.store, key]);
  const saver = useMemo(
    () =>
      createMapSaver({
        core: link.call,
        onSaved: (k, value) => link.setStore((s) => (s ? { ...s, maps: { ...s.maps, [k]: value } } : s)),
        onError: link.setError,
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  // Leaving the screen saves what waits, so a change made just before leaving is kept.
  useEffect(() => () => void saver.flush(), [saver]);
  const tallies = useMemo(() => (link.store ? tally_help_use(link.store.events, link.store.drafts, brief.course, props.window?.start, props.window?.end) : {}), [link.store, brief.course, props.window?.start, props.window?.end]);
  const change = (stage: string, m: MapStage) => {
    const next = { ...marks, [stage]: m as Marks[string] };
    setMarks(next);
    saver.change(key, next);
  };
  if (!link.store) return <Loading />;
  return (
    <div className="aimap-map">
      <MapRows stages={WORK_STAGES} marks={marks} tallies={tallies} sawTitle={props.sawTitle} open={setOpen} />
      {open && (
        <CloseUp
          stage={open}
          sub={translate('map13.i.sub', { brief: brief.title })}
          mark={marks[open] ?? emptyMark()}
          tally={tallies[open]}
          change={(m) => change(open, m)}
          close={() => {
            setOpen(null);
            void saver.flush();
          }}
        />
      )}
    </div>
  );
}

/** The chooser of one of the person's briefs, shown when there is more than one. */
export function BriefChooser({ briefs, value, set }: { briefs: readonly MapBrief[]; value: number; set: (i: number) => void }) {
  if (briefs.length < 2) return null;
  return (
    <label className="trail-field">
      <span>{translate('map13.whichBrief')}</span>
      <select value={value} onChange={(e) => set(Number(e.target.value))}>
        {briefs.map((b, i) => (
          <option key={`${b.course}--${b.brief}`} value={i}>
            {b.title}
          </option>
        ))}
      </select>
    </label>
  );
}

export interface AiMapPageProps {
  briefs: readonly MapBrief[];
  openBrief?: { course: string; brief: number } | null;
  toBriefs?: () => void;
  openPack?: (course: string) => void;
  deps?: LinkDeps;
}

/** The AI map page for the person's briefs. */
export function AiMapPage(props: AiMapPageProps) {
  const link = useHelpStore(props.deps);
  const first = firstBrief(props.briefs, props.openBrief);
  const [chosen, setChosen] = useState(first);
  const [status, setStatus] = useState<string | null>(null);
  const brief = props.briefs[chosen] ?? props.briefs[0];
  const forget = async () => {
    if (!(await confirmDialog(translate('map13.forgetQ'), translate('map13.forgetYes')))) return;
    try {
      await link.call.aihelpForgetSeen();
      setStatus(translate('map13.forgotten'));
    } catch (e) {
      setStatus(mapErrorText(e));
    }
    await link.read();
  };
  return (
    <section className="aimap" aria-label={translate('map13.title')}>
      <h2>{translate('map13.title')}</h2>
      {brief && <p className="set-note">{translate('map13.pageSub', { brief: brief.title, course: brief.courseTitle })}</p>}
      <p className="set-note">{translate('map13.lede')}</p>
      {!brief ? (
        <p>
          {translate('map13.noBrief')}{' '}
          {props.toBriefs && (
            <button type="button" className="link-btn" onClick={props.toBriefs}>
              {translate('pl.briefs')} ›
            </button>
          )}
        </p>
      ) : !link.store ? (
        <Loading />
      ) : (
        <>
          <BriefChooser briefs={props.briefs} value={chosen} set={setChosen} />
          <details open className="aimap-legend">
            <summary>{translate('map13.legend')}</summary>
            <ul>
              {STEPS.map((step, i) => (
                <li key={step}>
                  {i} <strong>{translate(`map13.step.${step}`)}</strong> · {translate(`map13.stepLine.${step}`)}
                </li>
              ))}
            </ul>
          </details>
          <h3>{translate('map13.yourMap')}</h3>
          <p className="set-note">{translate('map13.yourMapSub')}</p>
          <BriefMap key={`${brief.course}--${brief.brief}`} brief={brief} link={link} sawTitle={translate('map13.col.saw')} />
          <div className="qovi-box">
            <h3>{translate('map13.can.head')}</h3>
            <ul>
              {[1, 2, 3, 4].map((n) => (
                <li key={n}>{translate(`map13.can.${n}`)}</li>
              ))}
            </ul>
            <button type="button" className="pane-btn" onClick={() => void forget()}>
              {translate('map13.forget')}
            </button>
          </div>
          {props.openPack && (
            <button type="button" className="pane-btn" onClick={() => props.openPack?.(brief.course)}>
              {translate('map13.toLift')}
            </button>
          )}
          <p className="set-note">{translate('map13.staysHere')}</p>
        </>
      )}
      {link.error && <ErrorLine>{link.error}</ErrorLine>}
      <p role="status" className="qovi-status">
        {status}
      </p>
    </section>
  );
}

/** "This week with AI": one brief's map with what the app saw in the week. */
export function AiWeekBlock(props: { briefs: readonly MapBrief[]; start: number; end: number; openMap?: () => void; deps?: LinkDeps }) {
  const link = useHelpStore(props.deps);
  const [chosen, setChosen] = useState(0);
  const brief = props.briefs[chosen] ?? props.briefs[0];
  const window = useMemo(() => ({ start: props.start, end: props.end }), [props.start, props.end]);
  return (
    <section className="qovi-box aimap-week" aria-label={translate('map13.week')}>
      <h2>{translate('map13.week')}</h2>
      <p className="set-note">{brief ? translate('map13.weekSub', { brief: brief.title }) : translate('map13.noBrief')}</p>
      {brief && (
        <>
          <BriefChooser briefs={props.briefs} value={chosen} set={setChosen} />
          <BriefMap key={`${brief.course}--${brief.brief}`} brief={brief} link={link} window={window} sawTitle={translate('map13.col.sawWeek')} />
        </>
      )}
      {link.error && <ErrorLine>{link.error}</ErrorLine>}
      {props.openMap && (
        <button type="button" className="link-btn" onClick={props.openMap}>
          {translate('map13.openMap')}
        </button>
      )}
    </section>
  );
}
