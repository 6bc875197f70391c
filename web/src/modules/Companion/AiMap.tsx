// The AI map: for one brief, what the person says about AI help at each stage beside what the app saw. The page,
// the week block, the evidence pack's lift panel and declaration view, and the teachers' map of a course design.
import { useEffect, useMemo, useRef, useState } from 'react';
import { api } from '../../frame/apiCore';
import { confirmDialog, Loading, studioStore, ErrorLine } from '../../frame/kit3';
import {
  DESIGN_STAGES,
  lift_ai_map,
  read_map_marks,
  saw_lines,
  STEPS,
  talk_flag,
  tally_help_use,
  WORK_STAGES,
  type HelpTally,
  type LiftedMap,
  type MapStage,
} from '../../frame/aihelp';
import { apiPath } from '../../frame/outbox/routes';
import { currentLocale, translate, translateCount } from '../../i18n/lang';
import './aimap.css';
import { createMapSaver, emptyMark, emptyStore, LINE_MAX, mapErrorText, mapKey, readHelpStore, syncTermEnd, type HelpStore, type HelpStoreCore, type Marks } from './aimap';
import { aihelpForgetSeen, aihelpMapSave, aihelpRead, aihelpTerm } from '../../frame/core/aihelp';
import { dateFormat } from './dates';

export interface MapBrief {
  course: string;
  brief: number;
  title: string;
  courseTitle: string;
}

interface LinkDeps {
  core?: HelpStoreCore;
  user?: string;
}

const helpClient: HelpStoreCore = { aihelpRead, aihelpTerm, aihelpMapSave, aihelpForgetSeen, api: (path) => api(path) };
const callOf = (deps?: LinkDeps): HelpStoreCore => deps?.core ?? helpClient;

/** The store link: the AI-help store read on opening, read again after the term is brought in step. */
export function useHelpStore(deps?: LinkDeps) {
  const call = callOf(deps);
  const [store, setStore] = useState<HelpStore | null>(null);
  const [error, setError] = useState<string | null>(null);
  const read = async () => {
    try {
      setStore(readHelpStore(await call.aihelpRead()));
    } catch (e) {
      setError(mapErrorText(e));
      setStore(emptyStore());
    }
  };
  useEffect(() => {
    let live = true;
    void (async () => {
      await read();
      if (!live) return;
      await syncTermEnd(call, deps?.user ?? studioStore.get().myName ?? '');
      if (live) await read();
    })();
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return { store, setStore, error, setError, read, call };
}

const stepName = (s: number) => translate(`map13.step.${STEPS[s]}`);
const stageName = (st: string) => translate(`map13.st.${st}`);

function SawLines({ tally, empty }: { tally: HelpTally | undefined; empty: string }) {
  const lines = tally ? saw_lines(tally) : [];
  if (!lines.length) return <p className="set-note">{empty}</p>;
  return (
    <ul className="aimap-saw">
      {lines.map((l) => {
        const n = l.values.n ?? 0;
        const changes =
          l.key === 'map13.saw.draft'
            ? (['most', 'some', 'few', 'none', 'unsaved'] as const).filter((c) => (l.values[c] ?? 0) > 0).map((c) => (n === 1 ? translate(`map13.ch1.${c}`) : translate(`map13.ch.${c}`, { n: l.values[c] })))
            : l.key === 'map13.saw.ask'
              ? (['explain', 'hint', 'try', 'tried'] as const).filter((c) => (l.values[c] ?? 0) > 0).map((c) => translateCount(`map13.saw.${c}`, l.values[c]!, { n: l.values[c] }))
              : [];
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
function MapRows(props: { stages: readonly string[]; marks: Marks; tallies: Record<string, HelpTally>; sawTitle: string; open?: (stage: string) => void; showSaw?: boolean }) {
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
function CloseUp(props: { stage: string; sub: string; mark: MapStage; tally: HelpTally | undefined; teacher?: boolean; change: (m: MapStage) => void; close: () => void }) {
  const m = props.mark;
  const set = (patch: Partial<MapStage>) => props.change({ ...m, ...patch, at: Date.now() });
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
          <input type="radio" name={`mark-${props.stage}`} checked={m.s === null} onChange={() => set({ s: null, line: '', out: false })} /> {translate('map13.notMarked')}
          <span className="set-note"> {translate('ft14.notMarkedSub')}</span>
        </label>
        {STEPS.map((step, i) => (
          <label key={step} className="trail-radio">
            <input type="radio" name={`mark-${props.stage}`} checked={m.s === i} onChange={() => set({ s: i })} /> {i} {translate(`map13.step.${step}`)}
            <span className="set-note"> {translate(`map13.stepLine.${step}`)}</span>
          </label>
        ))}
        {m.s !== null && (
          <button type="button" className="link-btn" onClick={() => set({ s: null, line: '', out: false })}>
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
  const first = Math.max(0, props.briefs.findIndex((b) => b.course === props.openBrief?.course && b.brief === props.openBrief?.brief));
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

const liftTime = (iso: string) => dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' }).format(new Date(iso));

/** The course's maps for the lift panel: newest first. */
export function courseMaps(maps: Record<string, unknown>, course: string): { key: string; part: string; at: number }[] {
  return Object.entries(maps)
    .filter(([k]) => k.startsWith(`${course}--`))
    .map(([key, v]) => {
      const at = v && typeof v === 'object' ? (v as Record<string, unknown>).at : undefined;
      return { key, part: key.slice(course.length + 2), at: typeof at === 'number' && Number.isFinite(at) ? at : 0 };
    })
    .sort((a, b) => b.at - a.at);
}

const partName = (part: string) => (part === 'course' ? translate('map13.l.wholeCourse') : translate('map13.l.briefN', { n: part }));

/** The evidence pack's panel where a student lifts stages of a map into the AI-use declaration. */
export function AiLiftPanel(props: { course: string; lifted: LiftedMap | null; open: boolean; put: (m: LiftedMap | null) => void; deps?: LinkDeps }) {
  const link = useHelpStore(props.deps);
  const [pick, setPick] = useState<string | null>(null);
  const [ticked, setTicked] = useState<string[]>([]);
  const [facts, setFacts] = useState(true);
  const [note, setNote] = useState('');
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
  const rated = WORK_STAGES.filter((st) => marks[st] && marks[st]!.s !== null);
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
          onChange={(e) => {
            setPick(e.target.value);
            setTicked([]);
          }}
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
            <input type="checkbox" disabled={!can} checked={ticked.includes(st)} onChange={(e) => setTicked(e.target.checked ? [...ticked, st] : ticked.filter((x) => x !== st))} /> {stageName(st)} ·{' '}
            {m && m.s !== null ? `${m.s} ${stepName(m.s)}` : translate('map13.l.notMarked')}
            <span className="set-note"> {m && m.s !== null ? (m.line ? `“${m.line}”` : translate('map13.noLine')) : translate('map13.l.markFirst')}</span>
          </label>
        );
      })}
      <button type="button" className="link-btn" disabled={!props.open} onClick={() => setTicked([...rated])}>
        {translate('map13.l.all')}
      </button>
      <button type="button" className="link-btn" onClick={() => setTicked([])}>
        {translate('map13.l.clear')}
      </button>
      <label className="trail-check">
        <input type="checkbox" checked={facts} onChange={(e) => setFacts(e.target.checked)} /> {translate('map13.l.facts')} <span className="set-note">{translate('map13.l.factsSub')}</span>
      </label>
      <label className="trail-field">
        <span>{translate('map13.l.note')}</span>
        <textarea rows={2} maxLength={LINE_MAX} placeholder={translate('map13.l.notePh')} value={note} onChange={(e) => setNote(e.target.value.slice(0, LINE_MAX))} />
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

interface DesignMap {
  mine: boolean;
  who: string;
  show: boolean;
  stages: Record<string, MapStage>;
}
type Api = (path: string, options?: { method?: 'POST'; body?: unknown }) => Promise<unknown>;

export function readDesignMaps(v: unknown): { maps: DesignMap[]; canEdit: boolean } {
  const r = v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  const maps = (Array.isArray(r.maps) ? r.maps : []).flatMap((x): DesignMap[] => {
    const m = x && typeof x === 'object' ? (x as Record<string, unknown>) : null;
    if (!m) return [];
    return [{ mine: m.mine === true, who: typeof m.who === 'string' ? m.who : '', show: m.show === true, stages: read_map_marks(m) }];
  });
  return { maps, canEdit: r.canEdit !== false };
}

/** The stages a teacher posts: part letter to self-rating, line and outside flag, without times. */
export function designStages(marks: Record<string, MapStage>): Record<string, { s: number | null; line: string; out: boolean }> {
  const out: Record<string, { s: number | null; line: string; out: boolean }> = {};
  for (const [k, m] of Object.entries(marks)) out[k] = { s: m.s, line: m.line.slice(0, LINE_MAX), out: m.out };
  return out;
}

/** The teachers' AI map of a course design, shared with co-teachers. */
export function AiCourseDesignMap(props: { course: string; title: string; deps?: LinkDeps & { api?: Api } }) {
  const link = useHelpStore(props.deps);
  const call: Api = props.deps?.api ?? ((path, options) => api(path, options));
  const path = apiPath('courses', props.course, 'aimap');
  const [state, setState] = useState<{ maps: DesignMap[]; canEdit: boolean } | null>(null);
  const [marks, setMarks] = useState<Record<string, MapStage>>({});
  const [show, setShow] = useState(false);
  const [unsaved, setUnsaved] = useState(false);
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const [open, setOpen] = useState<string | null>(null);
  const take = (answer: unknown) => {
    const next = readDesignMaps(answer);
    const mine = next.maps.find((m) => m.mine);
    setState(next);
    setMarks(mine?.stages ?? {});
    setShow(mine?.show ?? false);
  };
  useEffect(() => {
    call(path).then(take, (e) => {
      setStatus(mapErrorText(e));
      setState({ maps: [], canEdit: true });
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path]);
  const save = async (nextShow: boolean) => {
    setSaving(true);
    try {
      take(await call(path, { method: 'POST', body: { stages: designStages(marks), show: nextShow } }));
      setUnsaved(false);
      setStatus(translate('map13.t.saved'));
    } catch (e) {
      setStatus(mapErrorText(e));
    }
    setSaving(false);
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
          change={(m) => {
            setMarks({ ...marks, [open]: m });
            setUnsaved(true);
          }}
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
              setShow(e.target.checked);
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
