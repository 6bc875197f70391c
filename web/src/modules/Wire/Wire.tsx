// The wire: the person's inbox across courses (filters, search, day groups, reading column, seen marks, the digest
// switch), a course's own wire, and a thing's page on its own.
import './Wire.css';
import { memo, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { apiPath } from '../../frame/outbox';
import { Loading, MoreMenu, SearchField, useNav, useStudio, type MenuItem, ErrorLine } from '../../frame/kit3';
import { dayKey } from '../../frame/day';
import { dayLabel } from '../../frame/plan';
import { PlanDialog } from '../../frame/desk';
import { loadProof } from '../../frame/proof';
import { go, openLessonsAt } from '../../frame/nav';
import { useLanguage } from '../../frame/useLanguage';
import { ThingPage } from './ThingPage';
import { InviteForm, MakeForm, PeopleList } from './MakeThing';
import { FieldTrials } from './ConsentAsk';
import { makeButtons, newForm, roleChip, splitThings, type MakeKind } from './make';
import { list, rec, str } from '../../frame/wire/thing';
import { inboxCourses, labJobs, type LabJob } from './inbox';
import { translateEventText, translateTitle, translateWord } from '../../frame/wire/translate';
import {
  authorOf,
  avatar,
  courseKey,
  courseTitleOf,
  filterChips,
  groupByDay,
  idsOf,
  isProof,
  kindLabel,
  markLocally,
  openLocally,
  readInbox,
  searchText,
  shownItems,
  stepSelection,
  subjectOf,
  timeShown,
  type Filter,
  type Inbox,
  type InboxItem,
} from './inbox';

const inboxChanged = () => window.dispatchEvent(new Event('kelm-inbox'));
const seen = (body: unknown) => api(apiPath('inbox', 'seen'), { method: 'POST', body });
const failText = (e: unknown) => errorText(e, { signedOut: 'ask.signedOut' });

function chipLabel(f: Filter, items: InboxItem[]): string {
  if (f.kind === 'course') {
    const item = items.find((i) => courseKey(i) === f.key);
    return item ? courseTitleOf(item) : f.key;
  }
  return translate(`wire.f.${f.kind}`);
}
const sameFilter = (a: Filter, b: Filter) => a.kind === b.kind && (a.kind !== 'course' || a.key === (b as { key: string }).key);

// Rows are drawn again only when their item or selection changes: a keystroke in the search redraws the list, not 2,000 rows.
const Row = memo(function Row({ item, now, selected, onOpen }: { item: InboxItem; now: Date; selected: boolean; onOpen: (item: InboxItem) => void }) {
  const author = authorOf(item);
  const face = avatar(author);
  return (
    <li className={`wire-row${item.seen ? '' : ' is-unseen'}${selected ? ' is-selected' : ''}`} data-item={item.id} aria-selected={selected}>
      <button type="button" onClick={() => onOpen(item)}>
        <span className="wire-face" aria-hidden="true" style={item.by ? { background: face.color } : undefined}>
          {item.by ? face.letters : '✉'}
        </span>
        <span className="wire-row-kind">{kindLabel(item)}</span>
        <span className="wire-row-subject">{subjectOf(item)}</span>
        <span className="wire-row-from">
          {author} · {courseTitleOf(item)}
        </span>
        <span className="wire-row-time">{timeShown(item, now)}</span>
      </button>
    </li>
  );
});

function Reading({ item, onClose, onSeen }: { item: InboxItem; onClose: () => void; onSeen: (seen: boolean) => void }) {
  const from = `${authorOf(item)} · ${courseTitleOf(item)}`;
  const open = () => {
    if (isProof(item)) window.dispatchEvent(new CustomEvent('kelm-open-proof', { detail: item.course }));
    else openLessonsAt(item.url);
  };
  const button = item.verb === 'consent-ask' ? 'mail.consentOpen' : isProof(item) ? 'mail.openProof' : item.url === '/app' || item.url.startsWith('/app/') ? 'wire.open' : 'mail.openSite';
  const [planning, setPlanning] = useState(false);
  const [said, setSaid] = useState('');
  const thing = item.thing;
  const menu: MenuItem[] = [
    thing && item.course
      ? { label: translate('wire.openOwn'), action: () => go({ kind: 'wire', slug: item.course, thing: thing.id }) }
      : { label: translate(button), action: open },
    { label: translate('h3.planFor', { what: subjectOf(item) }), action: () => setPlanning(true) },
  ];
  return (
    <div className="wire-reading">
      <div className="wire-bar">
        <button type="button" className="page-back" onClick={onClose}>
          {translate('wire.inbox')}
        </button>
        {item.thing && item.course && (
          <button type="button" className="pane-btn" data-wire-act="course" onClick={() => go({ kind: 'wire', slug: item.course })}>
            {translate('mail.inCourse')}
          </button>
        )}
        <button type="button" className="pane-btn" data-wire-act="seen" onClick={() => onSeen(!item.seen)}>
          {translate(item.seen ? 'mail.keepUnseen' : 'mail.markSeen')}
        </button>
        <MoreMenu label={translate('wire.more')} title={subjectOf(item)} items={menu} />
      </div>
      {planning && (
        <PlanDialog
          draft={{ text: subjectOf(item), day: dayKey(new Date(Date.now() + 86_400_000)), time: '16:00' }}
          close={() => setPlanning(false)}
          saved={(_id, plan) => {
            setPlanning(false);
            setSaid(translate('hd.added', { when: dayLabel(plan.day, plan.time, new Date()) }));
          }}
        />
      )}
      {said && (
        <p className="v3-said" role="status">
          {said}
        </p>
      )}
      {item.thing && item.course ? (
        <ThingPage slug={item.course} id={item.thing.id} embedded from={from} />
      ) : (
        <article>
          <h1>{subjectOf(item)}</h1>
          <p className="v3-sub">{from}</p>
          {item.verb === 'consent-ask' && <p className="v3-note">{translate('mail.consentNote')}</p>}
          {item.url && !item.url.startsWith('/app') && <p className="v3-note">{translate('mail.siteNote')}</p>}
          {item.url && (
            <button type="button" className="primary" onClick={open}>
              {translate(button)}
            </button>
          )}
        </article>
      )}
    </div>
  );
}

function LabJobs({ jobs }: { jobs: LabJob[] }) {
  return (
    <section className="wire-lab">
      <h2>{translate('wire.labJobs')}</h2>
      <ul>
        {jobs.map((j) => (
          <li key={`${j.course}/${String(j.id)}`}>
            <button type="button" className="page-link" onClick={() => go({ kind: 'wire', slug: j.course, thing: j.id })}>
              {translateTitle(j.title)}
            </button>{' '}
            <span className="chip">{j.stateName}</span>
            <small className="v3-sub">
              {' '}
              {[j.courseTitle, j.owner, j.machine, j.material, j.quantity, j.needed ? translate('wire.neededBy', { when: j.needed }) : ''].filter(Boolean).join(' · ')}
            </small>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function InboxView() {
  const [inbox, setInbox] = useState<Inbox | null>(null);
  const [error, setError] = useState('');
  const [filter, setFilter] = useState<Filter>({ kind: 'all' });
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState<string | null>(null);
  const lang = useLanguage();
  const box = useRef<HTMLDivElement>(null);
  const myCourses = useStudio((st) => st.courses);
  const hover = typeof matchMedia === 'function' && matchMedia('(hover: hover) and (pointer: fine)').matches;
  const courses = useMemo(() => inboxCourses(inbox?.items ?? [], inbox?.guestCourses ?? [], myCourses), [inbox, myCourses]);
  // The lab's open jobs, only for lab staff somewhere; a failed read shows none.
  const labStaff = (inbox?.guestCourses ?? []).some((c) => c.role === 'lab');
  const [lab, setLab] = useState<LabJob[] | null>(null);
  useEffect(() => {
    if (!labStaff) return;
    api(apiPath('wire-lab')).then((a) => setLab(labJobs(a)), () => setLab(null));
  }, [labStaff]);

  const load = useCallback(() => {
    api(apiPath('inbox')).then(
      (a) => setInbox(readInbox(a)),
      (e) => setError(failText(e)),
    );
  }, []);
  useEffect(load, [load, lang]);

  const items = useMemo(() => inbox?.items ?? [], [inbox]);
  const texts = useMemo(() => new Map(items.map((i) => [i, searchText(i)])), [items]);
  const shown = useMemo(() => shownItems(items, filter, query, texts), [items, filter, query, texts]);
  // One clock reading per load, so the rows' times and groups stay put between keystrokes.
  const now = useMemo(() => new Date(), [inbox]); // eslint-disable-line react-hooks/exhaustive-deps
  const item = items.find((i) => i.id === selected) ?? null;
  const latest = useRef<(i: InboxItem) => void>(() => {});

  const openItem = (i: InboxItem) => {
    setSelected(i.id);
    if (typeof matchMedia === 'function' && matchMedia('(max-width: 767px)').matches) box.current?.scrollTo?.(0, 0);
    if (!inbox) return;
    const { inbox: next, post } = openLocally(inbox, i);
    setInbox(next);
    if (post) seen({ ids: [post] }).then(inboxChanged, () => { /* the post stays unseen on the server and is marked the next time it is opened */ });
  };
  latest.current = openItem;
  const onOpen = useCallback((i: InboxItem) => latest.current(i), []);
  const setSeen = async (i: InboxItem, on: boolean) => {
    if (!inbox) return;
    const ids = idsOf(inbox, i);
    setError('');
    try {
      await seen(on ? (i.thing ? { thing: i.thing.id } : { ids: [...ids] }) : { ids: [...ids], unseen: true });
      setInbox((b) => (b ? markLocally(b, ids, on) : b));
      inboxChanged();
    } catch (e) {
      setError(failText(e));
    }
  };
  const allSeen = async () => {
    try {
      await seen({ all: true });
      inboxChanged();
      load();
    } catch (e) {
      setError(failText(e));
    }
  };
  const digest = async (on: boolean) => {
    try {
      await api(apiPath('inbox', 'digest'), { method: 'POST', body: { on } });
      load();
    } catch (e) {
      setError(failText(e));
    }
  };
  const onKey = (e: KeyboardEvent) => {
    const target = e.target as HTMLElement;
    if (e.altKey || e.ctrlKey || e.metaKey || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)) return;
    if ((e.key === 'u' || e.key === 'U') && item) {
      e.preventDefault();
      void setSeen(item, !item.seen);
      return;
    }
    const next = stepSelection(shown, selected, e.key);
    if (next === null) return;
    e.preventDefault();
    const i = shown.find((x) => x.id === next);
    if (i) openItem(i);
  };

  return (
    <section className="wire" data-screen="wire" ref={box} onKeyDown={onKey} tabIndex={-1}>
      <header className="wire-head">
        <h1>{translate('wire.inbox')}</h1>
        {inbox && <p className="v3-sub">{translate(inbox.unseen > 0 ? 'mail.newDot' : 'wire.nothingNew')}</p>}
        {inbox && inbox.unseen > 0 && (
          <button type="button" className="pane-btn" onClick={() => void allSeen()}>
            {translate('mail.allSeen')}
          </button>
        )}
      </header>
      {error && (
        <ErrorLine className="v3-said is-err">
          {error}
        </ErrorLine>
      )}
      {!inbox && !error && <Loading />}
      {inbox && (
        <div className="wire-columns">
          <div className="wire-list">
            <div className="wire-chips" role="group">
              {filterChips(items).map((f) => (
                <button key={f.kind === 'course' ? `c:${f.key}` : f.kind} type="button" aria-pressed={sameFilter(f, filter)} onClick={() => setFilter(f)}>
                  {chipLabel(f, items)}
                </button>
              ))}
            </div>
            <SearchField label={translate('wire.search')} className="wire-search" value={query} onChange={setQuery} />
            {items.length === 0 ? (
              <p className="v3-empty">{translate('wire.empty')}</p>
            ) : shown.length === 0 ? (
              <p className="v3-empty">{translate('mail.none')}</p>
            ) : (
              groupByDay(shown, now).map((g) => (
                <section key={g.group} className="wire-day">
                  <h2>{translate(`mail.${g.group}`)}</h2>
                  <ul>
                    {g.items.map((i) => (
                      <Row key={i.id} item={i} now={now} selected={i.id === selected} onOpen={onOpen} />
                    ))}
                  </ul>
                </section>
              ))
            )}
            <button type="button" className="page-link" data-wire-act="more" onClick={() => setSelected(null)}>
              {translate('mail.more')}
            </button>
          </div>
          <div className="wire-read">
            {item ? (
              <Reading item={item} onClose={() => setSelected(null)} onSeen={(on) => void setSeen(item, on)} />
            ) : (
              <div className="wire-more">
                {items.length > 0 && <p>{translate('mail.pickShort')}</p>}
                {items.length > 0 && hover && <p className="v3-sub">{translate('mail.pickKeys')}</p>}
                <p>{translate('wire.lead')}</p>
                {lab && lab.length > 0 && <LabJobs jobs={lab} />}
                <div className="v3-btns">
                  {courses.buttons.map((c) => (
                    <button key={c.slug} type="button" className="pane-btn" onClick={() => go({ kind: 'wire', slug: c.slug })}>
                      {c.title}
                    </button>
                  ))}
                </div>
                {courses.all.length > 0 && (
                  <label className="wire-field">
                    <span>{translate('wire.allCourses')}</span>
                    <select value="" onChange={(e) => e.target.value && go({ kind: 'wire', slug: e.target.value })}>
                      <option value="">{translate('wire.pickCourse')}</option>
                      {courses.all.map((c) => (
                        <option key={c.slug} value={c.slug}>
                          {c.title} · {c.role === 'teacher' ? translate('wire.youTeach') : translateWord(c.roleName)}
                        </option>
                      ))}
                    </select>
                  </label>
                )}
                <label className="wire-digest">
                  <input type="checkbox" checked={inbox.digest} onChange={(e) => void digest(e.target.checked)} /> {translate('wire.digest')}
                </label>
                <p className="v3-sub">{translate(inbox.digest ? 'wire.digestOn' : 'wire.digestOff')}</p>
              </div>
            )}
          </div>
        </div>
      )}
    </section>
  );
}

const MAKE_LABELS: Record<string, string> = { notice: 'mac20.k.notice', brief: 'mac20.k.brief', jury: 'mac20.k.jury', invite: 'wire.make.invite', labjob: 'wire.make.labjob', fieldtrial: 'cs.ft.make' };

function ThingRow({ slug, t }: { slug: string; t: Record<string, unknown> }) {
  const face = avatar(str(t.by));
  return (
    <li data-thing={str(t.id)}>
      <button type="button" onClick={() => go({ kind: 'wire', slug, thing: t.id as number })}>
        <span className="wire-face" aria-hidden="true" style={{ background: face.color }}>
          {face.letters}
        </span>
        <span className="wire-row-subject">{translateTitle(str(t.title))}</span> <span className="chip">{str(t.stateName)}</span>
        <span className="v3-sub">
          {' '}
          {str(t.kindName)} · {str(t.by)}
          {str(t.dueText) && <> · {translate('wire.due', { due: str(t.dueText) })}</>} · {str(t.updated)}
        </span>
      </button>
    </li>
  );
}

/** A course's own wire: its things going on and closed, the make buttons, invited people and what happened. */
function CourseWire({ slug }: { slug: string }) {
  const [wire, setWire] = useState<Record<string, unknown> | null>(null);
  const [error, setError] = useState('');
  const [making, setMaking] = useState('');
  const [proof, setProof] = useState(false);
  const lang = useLanguage();
  useEffect(() => {
    let live = true;
    void loadProof(slug).then((p) => live && setProof(p.student));
    return () => {
      live = false;
    };
  }, [slug]);
  useEffect(() => {
    api(apiPath('wire', slug)).then(
      (a) => setWire(rec(a)),
      (e) => setError(failText(e)),
    );
  }, [slug, lang]);
  const back = (
    <button type="button" className="page-back" onClick={() => go({ kind: 'wire' })}>
      {translate('wire.inbox')}
    </button>
  );
  if (error)
    return (
      <section className="wire" data-screen="course-wire">
        {back}
        <ErrorLine className="v3-said is-err">
          {error}
        </ErrorLine>
      </section>
    );
  if (!wire) return <Loading />;
  const role = str(wire.role);
  const { going, closed } = splitThings(list(wire.things));
  const setPeople = (people: unknown) => setWire((w) => ({ ...w, people }));
  const stream = readInbox({ items: wire.stream }).items.slice(0, 25);
  const now = new Date();
  return (
    <section className="wire" data-screen="course-wire">
      {back}
      <header className="wire-head">
        <h1>
          {translate('wire.courseInbox')} · {str(wire.title) || slug}
        </h1>
        <span className="chip">{roleChip(role, str(wire.team))}</span>
      </header>
      {role === 'student' && (
        <div className="v3-btns" data-course-work="">
          {proof && (
            <button type="button" className="pane-btn" data-course-work="proof" onClick={() => go({ kind: 'proof', slug })}>
              {translate('pom.myProof')}
            </button>
          )}
          <button type="button" className="pane-btn" data-course-work="portfolio" onClick={() => go({ kind: 'portfolio', slug })}>
            {translate('pf.open')}
          </button>
        </div>
      )}
      <div className="v3-btns" role="group">
        {makeButtons(role).map((b) => (
          <button key={b} type="button" className="pane-btn" data-make-open={b} aria-pressed={making === b} onClick={() => setMaking(making === b ? '' : b)}>
            {translate(MAKE_LABELS[b] ?? b)}
          </button>
        ))}
      </div>
      {making === 'invite' && <InviteForm slug={slug} onPeople={setPeople} />}
      {making === 'fieldtrial' && <FieldTrials slug={slug} />}
      {making && making !== 'invite' && making !== 'fieldtrial' && (
        <MakeForm
          key={making}
          slug={slug}
          start={newForm(making as MakeKind)}
          changing={null}
          course={wire}
          onSaved={(a) => {
            const id = rec(a).id;
            if (id !== undefined) go({ kind: 'wire', slug, thing: id as number });
          }}
        />
      )}
      <h2>{translate('wire.goingOn')}</h2>
      {going.length === 0 ? (
        <p className="v3-empty">{translate('wire.noneOpen')}</p>
      ) : (
        <ul className="wire-things">
          {going.map((t) => (
            <ThingRow key={str(t.id)} slug={slug} t={t} />
          ))}
        </ul>
      )}
      {closed.length > 0 && (
        <>
          <h2>{translate('wire.closed')}</h2>
          <ul className="wire-things">
            {closed.map((t) => (
              <ThingRow key={str(t.id)} slug={slug} t={t} />
            ))}
          </ul>
        </>
      )}
      {role === 'teacher' && <PeopleList slug={slug} people={list(wire.people)} onPeople={setPeople} />}
      {stream.length > 0 && (
        <section className="wire-stream">
          <h2>{translate('wire.happened')}</h2>
          <ul>
            {stream.map((i) => (
              <li key={i.id}>
                {translateEventText(i.text, i.verb)} <span className="v3-sub">{timeShown(i, now)}</span>
              </li>
            ))}
          </ul>
        </section>
      )}
    </section>
  );
}

export function WireView({ slug, thing }: { slug?: string; thing?: number | string }) {
  // A brief's own page, asked for by name (the album opens it so); a student opening a brief otherwise sees its album.
  const asked = useNav((s) => s.view.page === true);
  if (slug && thing !== undefined) {
    return (
      <section className="wire" data-screen="wire-thing">
        <button type="button" className="page-back" onClick={() => go({ kind: 'wire', slug })}>
          {translate('mail.inCourse')}
        </button>
        <ThingPage slug={slug} id={thing} asked={asked} />
      </section>
    );
  }
  if (slug) return <CourseWire slug={slug} />;
  return <InboxView />;
}
