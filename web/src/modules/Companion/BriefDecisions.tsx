// A brief page's tabs in its course: the brief itself and its decision trail ("Decisions"). While a student's brief
// page shows, the command menu offers "Note a decision" (with the selected text as the question) and "Say what
// happened"; a teacher's course page lists its briefs, each opening the teachers' view of the shared trails.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { api, errorText } from '../../frame/apiCore';
import { Loading, Tabs, useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { apiPath } from '../../frame/outbox';
import { lendRoomActions } from '../../frame/palette';
import { kindWord, translate } from '../../i18n/lang';
import { loadProof } from '../../frame/proof';
import { TrailScreen, type TrailHost } from './TrailPages';
import { useCourseReadings } from './trailLinks';

type Tab = 'brief' | 'decisions';
type Start = TrailHost['start'];

// A brief whose page should open on its Decisions tab (the teachers' link), taken by the page that shows it.
let decisionsNext: string | null = null;
const briefKey = (course: string, brief: number) => `${course}--${brief}`;

/** Opens a brief's page in its course wire on the Decisions tab. */
export function openBriefDecisions(course: string, brief: number): void {
  decisionsNext = briefKey(course, brief);
  go({ kind: 'wire', slug: course, thing: brief });
}

function takeDecisionsNext(course: string, brief: number): boolean {
  if (decisionsNext !== briefKey(course, brief)) return false;
  decisionsNext = null;
  return true;
}

export const QUESTION_MAX = 300;

/** The text selected in the page outside its fields, as a decision's question. */
export function selectedQuestion(selection: string): string {
  return [...selection.replace(/\s+/g, ' ').trim()].slice(0, QUESTION_MAX).join('');
}

/**
 * The selection the person last made in the page. Opening the command menu moves the focus to its field, which
 * empties the page's selection, so the last non-empty one is kept until it is used or the brief page goes.
 */
function useLastSelection(): { current: string } {
  const last = useRef('');
  useEffect(() => {
    const on = () => {
      const text = document.getSelection()?.toString() ?? '';
      if (text.trim()) last.current = text;
    };
    document.addEventListener('selectionchange', on);
    return () => document.removeEventListener('selectionchange', on);
  }, []);
  return last;
}

export interface BriefTabsProps {
  course: string;
  brief: number;
  title: string;
  teacher: boolean;
  children: ReactNode;
  /** Test seam, handed to the trail. */
  deps?: TrailHost['deps'];
}

export function BriefTabs({ course, brief, title, teacher, children, deps }: BriefTabsProps) {
  const user = useStudio((st) => st.myUser) ?? '';
  const [tab, setTab] = useState<Tab>(() => (takeDecisionsNext(course, brief) ? 'decisions' : 'brief'));
  // Each opening from the command menu starts the trail afresh on the page it asks for.
  const [start, setStart] = useState<{ n: number; start: Start }>({ n: 0, start: undefined });
  const [usesPack, setUsesPack] = useState(false);
  const selection = useLastSelection();
  // This page shows no takes or notes of its own; the course's readings can still be linked.
  const readings = useCourseReadings(course, deps?.api ? (p) => deps.api!(p) : undefined);
  useEffect(() => {
    let live = true;
    loadProof(course).then(
      (p) => live && setUsesPack(p.student),
      () => { /* without the proof state the page offers the plain decisions, as for a course without a pack */ },
    );
    return () => void (live = false);
  }, [course]);
  useEffect(() => {
    if (teacher) return;
    const open = (s: Start) => {
      setStart((x) => ({ n: x.n + 1, start: s }));
      setTab('decisions');
    };
    return lendRoomActions([
      {
        kind: 'action',
        label: translate('dt13.a.decide'),
        sub: translate('dt13.a.decideSub'),
        run: () => {
          const q = selectedQuestion(selection.current);
          selection.current = '';
          open(q ? { page: 'add', q } : { page: 'add' });
        },
      },
      { kind: 'action', label: translate('dt13.a.happened'), sub: translate('dt13.a.happenedSub'), run: () => open({ page: 'happened' }) },
    ]);
  }, [teacher, course, brief, selection]);
  return (
    <div className="brief-tabs" data-brief-tabs={brief}>
      <Tabs<Tab>
        label={title}
        value={tab}
        onChange={setTab}
        tabs={[
          { id: 'brief', label: kindWord('brief', title) },
          { id: 'decisions', label: translate('dt13.tab') },
        ]}
      />
      {tab === 'brief' ? (
        children
      ) : (
        <section className="brief-decisions" data-tab-body="decisions">
          <h2>{translate('dt13.title')}</h2>
          <TrailScreen key={start.n} course={course} brief={brief} title={title} teacher={teacher} user={user} usesPack={usesPack} companionOn start={start.start} deps={deps} links={{ takes: [], notes: [], readings }} />
        </section>
      )}
    </div>
  );
}

interface WireThing {
  id?: unknown;
  kind?: unknown;
  title?: unknown;
  state?: unknown;
}

/** The briefs of a course, read from its wire; drafts are not shown to students and have no trails. */
export function courseBriefs(wire: unknown): { brief: number; title: string }[] {
  const things = wire && typeof wire === 'object' ? (wire as { things?: unknown }).things : null;
  return (Array.isArray(things) ? (things as WireThing[]) : [])
    .filter((t) => t && t.kind === 'brief' && t.state !== 'draft' && Number.isInteger(Number(t.id)) && String(t.id).trim() !== '')
    .map((t) => ({ brief: Number(t.id), title: typeof t.title === 'string' && t.title.trim() ? t.title.trim() : String(t.id) }));
}

/** On a teacher's course page: the course's briefs, each opening the teachers' view of its shared trails. */
export function TrailBriefLinks({ course }: { course: string }) {
  const [briefs, setBriefs] = useState<{ brief: number; title: string }[] | null>(null);
  const [failed, setFailed] = useState('');
  useEffect(() => {
    let live = true;
    api(apiPath('wire', course)).then(
      (w) => live && setBriefs(courseBriefs(w)),
      (e: unknown) => live && setFailed(errorText(e)),
    );
    return () => void (live = false);
  }, [course]);
  return (
    <div data-trail-links={course}>
      <h2>{translate('dt13.t.title')}</h2>
      <p className="tch-note">{translate('dt13.t.byBrief')}</p>
      {briefs === null ? (
        failed ? <p className="tch-note">{failed}</p> : <Loading />
      ) : briefs.length ? (
        <ul className="tch-build">
          {briefs.map((b) => (
            <li key={b.brief}>
              <button type="button" className="home-course" data-trail-brief={b.brief} onClick={() => openBriefDecisions(course, b.brief)}>
                <span>{b.title}</span>
              </button>
            </li>
          ))}
        </ul>
      ) : (
        <p className="tch-note">{translate('dt13.t.noBriefs')}</p>
      )}
    </div>
  );
}
