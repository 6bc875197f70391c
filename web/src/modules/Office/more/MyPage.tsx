// My timetable as a page: the unit chooser, the head with the published moment, and the tabs around the teacher's
// courses — My days, My teaching, the published board and the notes publishing sent them — with their weeks as CSV.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { saveOfficeExport } from '../../../frame/exports';
import { Button, Loading, useStore, ErrorLine } from '../../../frame/kit3';
import { $, arr, decimalText, loadMine, momentText, str, type Json, type OfficeMe } from '../model';
import { useTimetableAccess } from '../../../frame/timetableAccess';
import { studioBar, useBarContext, type ScreenContext } from '../../../frame/bar';
import { MyCourses } from './MyTimetable';
import { ClaimPanel } from './Roles';
import { MyDays } from './MyDays';
import { Figures, SaidLine, type Said } from './parts';
import { MY_WEEKS_FILE, myLoad, myWeeksCsv, publishedOf, timetableUnits } from './myPage';
import { askedCourse, askStore, sendAsk } from './askWriter';

type Tab = 'courses' | 'days' | 'teaching' | 'board' | 'notes' | 'claim';
type Mine = Awaited<ReturnType<typeof loadMine>>;

/** "Which unit's timetable", shown when the caller has a timetable in two or more units. */
function UnitChooser({ unit }: { unit: string }) {
  const access = useTimetableAccess();
  const { units, current } = timetableUnits(access ?? [], unit);
  if (units.length < 2) return null;
  const open = (slug: string) => {
    const u = units.find((x) => x.slug === slug);
    window.dispatchEvent(new CustomEvent('kelm-open-office', { detail: { place: 'tt-my', unit: slug, short: u?.short ?? slug } }));
  };
  return (
    <label className="om-field" data-unit-choice>
      {translate('ol.my.whichUnit')}
      <select value={current} onChange={(e) => open(e.target.value)}>
        {units.map((u) => (
          <option key={u.slug} value={u.slug}>
            {u.short}
          </option>
        ))}
      </select>
    </label>
  );
}

function MyTeaching({ name, pub, pureTeacher, ask }: { name: string; pub: ReturnType<typeof publishedOf>; pureTeacher: boolean; ask: (off: string) => void }) {
  const load = myLoad(name, pub);
  const w = pub.w;
  return (
    <section data-my-teaching>
      <Figures
        rows={[
          ['ol.my.t.offs', String(load.offs.length)],
          ['ol.my.t.weeks', String(load.weeks.length)],
          ['ol.my.t.credits', String(load.credits)],
          ['ol.my.t.hours', decimalText(load.hours)],
        ]}
      />
      {load.offs.length === 0 ? (
        <p>{translate('ol.my.t.none')}</p>
      ) : (
        <ul className="om-list">
          {load.offs.map((o) => (
            <li key={o.id} data-off={o.id}>
              <strong>{w.offLabel(o)}</strong> ·{' '}
              {o.groups.length > 1 ? translate('ol.my.t.oneClass', { n: o.groups.length }) : ''}
              {o.groups.map((g) => w.g(g)).join(', ')} · {w.when(o)} · {o.venues.length ? o.venues.map((v) => w.room(v)).join(' + ') : translate('om.my.noRoom')}{' '}
              <Button onClick={() => ask(o.id)}>{translate('ol.my.request')}</Button>
            </li>
          ))}
        </ul>
      )}
      <p className="om-note">{translate('ol.my.t.foot')}</p>
      {pureTeacher && <p className="om-note">{translate('ol.my.t.claim')}</p>}
    </section>
  );
}

function MyNotes({ inbox, short, pub }: { inbox: Json[]; short: string; pub: ReturnType<typeof publishedOf> }) {
  if (!inbox.length) return <p data-my-notes>{translate('ol.my.n.none', { head: pub.w.head })}</p>;
  const text = (n: Json) => {
    if (typeof n.text === 'string') return n.text;
    try {
      const lines = arr<Json>(n.lines).map((l) => ({ groups: [], people: [], reason: '', ...l }));
      return pub.w.note(str(n.to), lines as never, false);
    } catch {
      return arr<Json>(n.lines).map((l) => `• ${str(l.code)} ${str(l.title)}`).join('\n');
    }
  };
  return (
    <ul className="om-list" data-my-notes>
      {inbox.map((n, i) => (
        <li key={i}>
          <strong>{translate('ol.my.n.from', { short })}</strong> · {momentText(str(n.at))}
          <p style={{ whiteSpace: 'pre-line' }}>{text(n)}</p>
        </li>
      ))}
    </ul>
  );
}

export interface MyTimetableProps {
  me: OfficeMe;
  unit?: string;
  /** The published board, read-only, as the Office draws it. */
  board?: () => ReactNode;
}

/** The page a teacher sees: head, the tabs, and the weeks as CSV. */
export function MyTimetable({ me, unit = me.dept.id, board }: MyTimetableProps) {
  const [tab, setTab] = useState<Tab>('courses');
  const [mine, setMine] = useState<Mine | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [hasDays, setHasDays] = useState(false);
  const [said, setSaid] = useState<Said>(null);
  const writingAsk = useStore(askStore, (s) => s.writing !== null);
  useEffect(() => {
    let live = true;
    loadMine(me).then(
      (m) => live && setMine(m),
      (e) => live && setErr(errorText(e)),
    );
    return () => void (live = false);
  }, [me]);
  const pub = useMemo(() => (mine ? publishedOf(mine.pub, mine.pack) : null), [mine]);
  const name = mine?.mine.name || me.faculty || me.person.name;
  const pureTeacher = me.roles.every((r) => r === 'faculty');
  const at = mine?.pub.published.at;
  const head = [
    name,
    mine?.pub.sheet.term.name || me.term.name,
    typeof at === 'string' && at ? translate('tt.td.publishedAt', { at: momentText(at) }) : mine ? translate('tt.td.asSheet', { src: mine.pub.sheet.source }) : '',
  ].filter(Boolean);

  const exportWeeks = async () => {
    if (!pub) return;
    try {
      const { text, rows } = myWeeksCsv(name, pub);
      const path = await saveOfficeExport(MY_WEEKS_FILE, text);
      setSaid({ ok: true, t: translate('tt.o.exported', { n: rows }), s: path });
    } catch (e) {
      setSaid({ ok: false, t: translate('tt.o.notExported'), s: errorText(e) });
    }
  };
  // The studio bar: asks about a course and requests go to the timetable coordinator; the weeks as CSV are one of
  // its actions. A request is about the block picked in My teaching, when one was.
  const headWord = pub?.w.head ?? 'Head';
  const bar = useMemo<ScreenContext>(
    () => ({
      to: [{ id: 'ttc', audience: 'person', label: 'ol.bar.ttc', sub: 'ol.bar.ttcSub', vars: { head: headWord }, needs: [], placeholder: writingAsk ? 'om.my.askPlaceholder' : 'ol.bar.ph' }],
      toDefault: 'ttc',
      send: {
        ttc: async (words, _d, about) => {
          const course = askedCourse(about);
          if (course) return sendAsk(course, words, headWord);
          const off = about?.kind === 'office' && about.ref && pub?.model.byId.has(about.ref) ? about.ref : null;
          const sent = await $.request({ kind: 'request', off, text: words.trim() });
          return { t: translate('ol.my.reqSent'), s: translate('ol.my.reqSub', { head: headWord }), undo: async () => (await $.withdraw(sent.id), translate('tt.bar.withdrawn')) };
        },
      },
      placeholder: translate('ol.bar.ph'),
      actions: [
        { cmd: 'request', label: translate('ol.my.request'), sub: translate('ol.bar.reqSub'), run: () => setTab('teaching') },
        { cmd: 'export', label: translate('ol.my.export'), run: () => void exportWeeks() },
      ],
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the bar follows what the export reads
    [pub, headWord, writingAsk],
  );
  useBarContext(tab === 'board' ? null : bar);

  // "Request a change" on a block opens the bar's writer about it.
  const requestAbout = (off: string) => {
    const o = pub?.model.byId.get(off);
    if (o) studioBar.ops.write({ about: { label: pub!.w.offLabel(o), kind: 'office', ref: off }, to: 'ttc' });
  };

  const tabs: Tab[] = ['courses', ...(hasDays ? (['days'] as Tab[]) : []), 'teaching', 'board', 'notes', ...(pureTeacher ? (['claim'] as Tab[]) : [])];
  const label = (t: Tab) => (t === 'courses' ? translate('om.my.tabCourses') : t === 'claim' ? translate('om.cl.tab') : translate(`ol.my.tab.${t}`, { n: mine?.inbox.length ?? 0 }));
  const readOnly = tab !== 'courses' && tab !== 'days' && tab !== 'claim';
  return (
    <section className="om-page" data-place="mine" data-tab={tab}>
      <UnitChooser unit={unit} />
      <h1>{translate('om.my.title')}</h1>
      <p>{head.join(' · ')}</p>
      {err && <ErrorLine>{translate('tt.o.loadErr', { e: err })}</ErrorLine>}
      <div className="om-acts">
        <Button disabled={!pub} onClick={() => void exportWeeks()} data-export-weeks>
          {translate('ol.my.export')}
        </Button>
      </div>
      <SaidLine said={said} />
      <div role="tablist" className="om-tabs">
        {tabs.map((t) => (
          <button key={t} type="button" role="tab" data-tab={t} aria-selected={tab === t} onClick={() => setTab(t)}>
            {label(t)}
          </button>
        ))}
      </div>
      {readOnly && (
        <p className="om-note" data-read-only>
          <strong>{translate('ol.my.ro')}</strong> {translate('ol.my.roLine')}
        </p>
      )}
      {/* My days is read even before its tab is shown: the tab exists only for a visiting teacher. */}
      <div hidden={tab !== 'days'}>
        <MyDays me={me} onFound={setHasDays} />
      </div>
      {tab === 'courses' && <MyCourses me={me} />}
      {tab === 'claim' && <ClaimPanel me={me} />}
      {(tab === 'teaching' || tab === 'notes') && !pub && !err && <Loading />}
      {tab === 'teaching' && pub && <MyTeaching name={name} pub={pub} pureTeacher={pureTeacher} ask={(off) => requestAbout(off)} />}
      {tab === 'notes' && pub && mine && <MyNotes inbox={mine.inbox} short={me.dept.short} pub={pub} />}
      {tab === 'board' && <div data-my-board>{board ? board() : null}</div>}
    </section>
  );
}
