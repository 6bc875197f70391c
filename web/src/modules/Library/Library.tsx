// The Library view of the shell page: the shelves with search, and an item's page with what it may see, what the
// person allowed it, classroom notes, and opening, trying and pinning it.
import './Library.css';
import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { currentLocale, translate, translateCount } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { apiPath } from '../../frame/outbox';
import { confirmDialog, Loading, navStore, SearchField, studioStore, useStudio, ErrorLine } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { openPackage } from '../ToolRoom';
import { libError } from './errors';
import { loadLibrary, partFate, roomTools, roomWith, taughtCourses, materialSections, readLibrary, searchItems, tileHue, toolCategories, withLang, type LibItem, type Library as Lib } from './model';
import { ReviewQueue } from './ReviewQueue';
import { openToolAt } from '../../frame/core/shell';

type Show = 'tools' | 'material' | 'connections' | 'all';
const SHOWS: Show[] = ['tools', 'material', 'connections', 'all'];

function Glyph({ item }: { item: LibItem }) {
  return (
    <span className="lib-glyph" aria-hidden="true" style={{ background: `hsl(${tileHue(item.id)} 40% 36%)` }}>
      {item.glyph}
    </span>
  );
}

export function chips(item: LibItem, pinned: boolean): string[] {
  const out: string[] = [];
  if (item.level) out.push(translate(`lib.lv.${item.level}`));
  if (item.kind === 'site') out.push(translate(item.outside ? 'lib.outsideSite' : 'lib.partOfVaxo'));
  if (item.status) out.push(translate(`lib.st.${item.status}`));
  if (item.phase !== null) out.push(translate('lib.phase', { n: item.phase }));
  if (item.soon !== null) out.push(translate('lib.comingPhase', { n: item.soon }));
  if (item.version) out.push(translate('lib.signed', { v: item.version }));
  if (item.offline) out.push(translate(item.ai ? 'lib.offlineNoAi' : 'lib.offline'));
  else if (item.ai) out.push(translate('lib.usesAi'));
  if (item.forTeachers) out.push(translate('lib.forTeachers'));
  if (item.shelf === 'material' && item.licence) out.push(item.licence);
  if (pinned) out.push(translate('lib.inYourTools'));
  return out;
}

function Chips({ item, pinned }: { item: LibItem; pinned: boolean }) {
  return (
    <span className="lib-chips">
      {chips(item, pinned).map((c) => (
        <span key={c} className="chip">
          {c}
        </span>
      ))}
    </span>
  );
}

function Card({ item, pinned }: { item: LibItem; pinned: boolean }) {
  return (
    <button type="button" className="lib-card" data-lib={item.id} onClick={() => go({ kind: 'library', item: item.id })}>
      <Glyph item={item} />
      <span className="lib-card-name">{item.name}</span>
      <span className="lib-card-about">{item.about}</span>
      <Chips item={item} pinned={pinned} />
    </button>
  );
}

function Cards({ items, lib }: { items: LibItem[]; lib: Lib }) {
  if (!items.length) return <p className="v3-empty">{translate('lib.nothingMatches')}</p>;
  return (
    <div className="lib-cards">
      {items.map((i) => (
        <Card key={i.id} item={i} pinned={lib.pins.includes(i.id)} />
      ))}
    </div>
  );
}

function Section({ title, line, children }: { title: string; line?: string; children: ReactNode }) {
  return (
    <section className="lib-section">
      <h2>{title}</h2>
      {line && <p className="v3-sub">{line}</p>}
      {children}
    </section>
  );
}

function Shelves({ lib }: { lib: Lib }) {
  const [show, setShow] = useState<Show>('tools');
  const [query, setQuery] = useState('');
  const [moment, setMoment] = useState('');
  const [shelf, setShelf] = useState('tools');
  const found = searchItems(lib.items, query);
  const chosen = lib.moments.find((m) => m.id === moment);
  return (
    <>
      <div className="lib-show" role="group" aria-label={translate('studio7.lib.show')}>
        {SHOWS.map((s) => (
          <button
            key={s}
            type="button"
            aria-pressed={show === s}
            onClick={() => {
              setShow(s);
              setMoment('');
            }}
          >
            {translate(`studio7.lib.v.${s}`)}
          </button>
        ))}
      </div>
      <SearchField label={translate('lib.find')} value={query} onChange={setQuery} />
      {found !== null ? (
        <Cards items={found} lib={lib} />
      ) : show === 'tools' ? (
        toolCategories(lib.items).map((c) => (
          <Section key={c.category} title={translate(`studio7.lib.c.${c.category}`)} line={translate(`studio7.lib.c.${c.category}Sub`)}>
            <Cards items={c.items} lib={lib} />
          </Section>
        ))
      ) : show === 'material' ? (
        materialSections(lib.items).map((s) => (
          <Section key={s.section} title={translate(`studio7.lib.m.${s.section}`)} line={translate(`studio7.lib.m.${s.section}Sub`)}>
            <Cards items={s.items} lib={lib} />
          </Section>
        ))
      ) : show === 'connections' ? (
        <Section title={translate('studio7.lib.v.connections')} line={translate('studio7.lib.connSub')}>
          <Cards items={lib.items.filter((i) => i.shelf === 'connections')} lib={lib} />
        </Section>
      ) : (
        <>
          <p>{translate('lib.thisWeek')}</p>
          <div className="lib-moments">
            {lib.moments.map((m) => (
              <button key={m.id} type="button" aria-pressed={m.id === moment} onClick={() => setMoment(m.id === moment ? '' : m.id)}>
                {m.name}
              </button>
            ))}
          </div>
          {chosen ? (
            <>
              <p>{translate('lib.forMoment', { moment: chosen.name })}</p>
              <button type="button" className="page-back" onClick={() => setMoment('')}>
                {translate('lib.backToShelves')}
              </button>
              <Cards items={lib.items.filter((i) => chosen.items.includes(i.id))} lib={lib} />
            </>
          ) : (
            <>
              <div className="lib-tabs" role="tablist">
                {lib.shelves.map((s) => (
                  <button
                    key={s.id}
                    type="button"
                    role="tab"
                    aria-selected={s.id === shelf}
                    onClick={() => {
                      setShelf(s.id);
                      setQuery('');
                    }}
                  >
                    {s.name}
                  </button>
                ))}
              </div>
              <Cards items={lib.items.filter((i) => i.shelf === shelf)} lib={lib} />
            </>
          )}
        </>
      )}
    </>
  );
}

interface Grant {
  tool: string;
  perm: string;
  course: string;
  brief: unknown;
  permText: string;
  courseTitle: string;
  briefTitle: string;
  since: unknown;
}

interface Note {
  id: unknown;
  text: string;
  by: string;
  course: string;
  at: string;
  mine: boolean;
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');
const list = (v: unknown, key: string): Record<string, unknown>[] => {
  const l = v && typeof v === 'object' ? (v as Record<string, unknown>)[key] : null;
  return (Array.isArray(l) ? l : []).map((x) => (x && typeof x === 'object' ? (x as Record<string, unknown>) : {}));
};

function sinceText(v: unknown): string {
  const d = typeof v === 'number' ? new Date(v) : typeof v === 'string' ? new Date(v) : null;
  if (!d || Number.isNaN(d.getTime())) return '';
  return d.toLocaleDateString(currentLocale(), { day: 'numeric', month: 'short', year: 'numeric' });
}

/** Opens an item as its kind says: a package as a Library tool, an app as its service, an address in a tool view. */
export async function openItem(item: LibItem, trial = false): Promise<string | null> {
  if (item.version) {
    // A tool takes the place of a live crit call only when the person chooses to leave it.
    if (navStore.get().critOpen) {
      if (!(await confirmDialog(translate('ft14.leaveCallAsk', { tool: item.name }), translate('lib.leaveAndOpen'), translate('lib.stayInCall')))) return null;
      navStore.set({ critOpen: null });
    }
    go({ kind: 'pkg', id: item.id, opening: true, trial, lang: null });
    try {
      await openPackage(item.id, trial, null);
      go({ kind: 'pkg', id: item.id, trial, lang: null });
      return null;
    } catch (e) {
      go({ kind: 'library', item: item.id });
      return translate('lib.cantOpen', { e: libError(e) });
    }
  }
  if (item.app) {
    go({ kind: 'tool', id: item.app });
    return null;
  }
  if (item.href) await openToolAt(item.href.includes('://git.') ? 'kelmhub' : 'lessons', item.href).catch(() => { /* an item the tool cannot open leaves the person in the Library */ });
  return null;
}

function ItemPage({ lib, item }: { lib: Lib; item: LibItem }) {
  const [grants, setGrants] = useState<Grant[] | null>(null);
  const [notes, setNotes] = useState<Note[]>([]);
  const [openError, setOpenError] = useState('');
  const [status, setStatus] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [room, setRoom] = useState<'pin' | 'setup' | null>(null);
  const [noting, setNoting] = useState(false);
  const courses = useStudio((s) => s.courses);
  const taught = useMemo(() => taughtCourses(courses), [courses]);
  const teaches = taught.length > 0;
  const pinned = lib.pins.includes(item.id);
  const pkg = item.version !== null;

  const readGrants = useCallback(() => {
    if (!pkg) return;
    api(withLang(apiPath('library', 'grants'))).then(
      (a) => setGrants(list(a, 'grants').filter((g) => g.tool === item.id).map((g) => ({ ...g, permText: str(g.permText), courseTitle: str(g.courseTitle), briefTitle: str(g.briefTitle), perm: str(g.perm), course: str(g.course), tool: str(g.tool) }) as Grant)),
      () => setGrants(null),
    );
  }, [item.id, pkg]);
  const readNotes = useCallback(() => {
    api(`${apiPath('library', 'notes')}?tool=${encodeURIComponent(item.id)}`).then(
      (a) => setNotes(list(a, 'notes').map((n) => ({ id: n.id, text: str(n.text), by: str(n.by), course: str(n.course), at: str(n.at), mine: n.mine === true }))),
      () => setNotes([]),
    );
  }, [item.id]);
  useEffect(() => {
    readGrants();
    if (item.shelf !== 'connections' && item.shelf !== 'courses') readNotes();
  }, [readGrants, readNotes, item.shelf]);

  const open = async (trial: boolean) => {
    setOpenError('');
    const failed = await openItem(item, trial);
    if (failed) setOpenError(failed);
  };
  const pin = async () => {
    setBusy(true);
    setError('');
    const pins = pinned ? lib.pins.filter((p) => p !== item.id) : [...lib.pins, item.id];
    try {
      const a = await api<{ pins?: unknown }>(apiPath('library', 'pins'), { method: 'POST', body: { pins } });
      const now = Array.isArray(a?.pins) ? a.pins : pins;
      studioStore.set((s) => ({ lib: { ...(s.lib as object), pins: now } }));
      setStatus(translate(pinned ? 'lib.unpinned' : 'lib.pinned', { name: item.name }));
    } catch (e) {
      setError(translate('lib.cantPin', { e: libError(e) }));
      setBusy(false);
      return;
    }
    setBusy(false);
    // An unpinned tool keeps what it was allowed unless the person withdraws that too.
    if (pinned && grants?.length) {
      const ask = `${translate('lib.unpinnedTitle', { name: item.name })}\n${translateCount('lib.withdrawToo', grants.length, { n: grants.length })}`;
      if (await confirmDialog(ask, translate('lib.withdraw'), translate('lib.keepForNow'))) await withdraw(...grants);
    }
  };
  const withdraw = async (...some: Grant[]) => {
    setBusy(true);
    setError('');
    try {
      for (const g of some) {
        const body: Record<string, unknown> = { tool: g.tool, perm: g.perm, course: g.course };
        if (g.brief !== undefined && g.brief !== null) body.brief = g.brief;
        await api(withLang(apiPath('library', 'withdraw')), { method: 'POST', body });
      }
      setStatus(translate('lib.withdrawn'));
    } catch (e) {
      setError(translate('lib.cantWithdraw', { e: libError(e) }));
    }
    setBusy(false);
    readGrants();
  };
  const takeDown = async (n: Note) => {
    if (!(await confirmDialog(translate('lib.takeDownAsk'), translate('lib.takeDown'), translate('lib.cancel')))) return;
    try {
      await api(apiPath('library', 'note', 'remove'), { method: 'POST', body: { id: n.id } });
      setStatus(translate('lib.noteTakenDown'));
    } catch (e) {
      setError(libError(e));
    }
    readNotes();
  };

  const kinds: Record<string, string> = { site: 'lib.partOfVaxo', package: 'lib.k.tool', recipe: 'lib.k.recipe', connector: 'lib.k.connection', material: 'lib.k.material', course: 'lib.k.course' };
  const parts = item.parts.map((id) => lib.items.find((i) => i.id === id)).filter((i): i is LibItem => !!i);
  const opens = (pkg || item.app || item.href) && item.shelf !== 'connections';
  return (
    <article className="lib-item" data-item={item.id}>
      <button type="button" className="page-back" onClick={() => go({ kind: 'library' })}>
        {translate('lib.title')}
      </button>
      <h1>
        <Glyph item={item} /> {item.name}
      </h1>
      {kinds[item.kind] && <p className="v3-sub">{translate(kinds[item.kind]!)}</p>}
      <Chips item={item} pinned={pinned} />
      {lib.draft && <p className="v3-note">{translate('lib.draft')}</p>}
      {openError && (
        <ErrorLine className="v3-said is-err" data-lib-open-error>
          {openError}
        </ErrorLine>
      )}
      <p className="lib-about">{item.about}</p>
      {parts.length > 0 && (
        <Section title={translate('lib.whatIsIn')}>
          <Cards items={parts} lib={lib} />
        </Section>
      )}
      {item.shelf === 'tools' && (
        <Section title={translate('lib.maySee')}>
          {item.perms.length ? (
            <ul>
              {item.perms.map((p) => (
                <li key={p.id}>{p.text}</li>
              ))}
            </ul>
          ) : (
            <p>{translate('lib.seesNothing')}</p>
          )}
          {pkg && (
            <>
              <h3>{translate('lib.mayConnect')}</h3>
              <p>{item.net.length ? item.net.join(', ') : translate('lib.connectsNowhere')}</p>
              {item.privacy && <p>{item.privacy}</p>}
            </>
          )}
          <h3>{translate('lib.checked')}</h3>
          <ul>
            {item.checked.map((c) => (
              <li key={c}>{c}</li>
            ))}
          </ul>
          <p className="v3-note">{translate('lib.badgeNote')}</p>
        </Section>
      )}
      {pkg && grants !== null && grants.length > 0 && (
        <Section title={translate('lib.allowed')}>
          <ul className="lib-grants">
            {grants.map((g) => {
              const what = [g.permText, g.courseTitle, g.briefTitle].filter(Boolean).join(' · ');
              return (
                <li key={`${g.perm}:${g.course}:${String(g.brief)}`}>
                  <span>{what}</span> <span>{translate('lib.since', { d: sinceText(g.since) })}</span>{' '}
                  <button type="button" className="pane-btn" disabled={busy} aria-label={translate('lib.withdrawWhat', { what })} onClick={() => void withdraw(g)}>
                    {translate('lib.withdraw')}
                  </button>
                </li>
              );
            })}
          </ul>
        </Section>
      )}
      {item.review && <p>{translate('lib.reviewedBy', { by: item.review.by, at: item.review.at, v: item.review.version })}</p>}
      {item.shelf !== 'connections' && item.shelf !== 'courses' && (
        <Section title={translate('lib.notes')} line={translate('lib.notesLead')}>
          {notes.length ? (
            <ul className="lib-notes">
              {notes.map((n) => (
                <li key={String(n.id)}>
                  <p>{n.text}</p>
                  <p className="v3-sub">{[n.by, n.course, n.at].filter(Boolean).join(' · ')}</p>
                  {n.mine && (
                    <button type="button" className="pane-btn" onClick={() => void takeDown(n)}>
                      {translate('lib.takeDown')}
                    </button>
                  )}
                </li>
              ))}
            </ul>
          ) : (
            <p className="v3-empty">{translate('lib.noNotes')}</p>
          )}
          {taught.length > 0 &&
            (noting ? (
              <NoteForm tool={item.id} courses={taught} onDone={(said) => (setNoting(false), setStatus(said), readNotes())} onCancel={() => setNoting(false)} />
            ) : (
              <button type="button" className="pane-btn" data-lib-act="add-note" onClick={() => setNoting(true)}>
                {translate('lib.addNote')}
              </button>
            ))}
        </Section>
      )}
      {item.shelf !== 'material' && item.licence && <p className="v3-sub">{item.licence}</p>}
      {item.cert && <p className="v3-sub">{item.cert}</p>}
      {item.forTeachers && !teaches && <p className="v3-note">{translate('lib.forTeachersOnly')}</p>}
      <div className="v3-btns">
        {item.soon !== null ? (
          <p>{translate('lib.comesInPhase', { n: item.soon })}</p>
        ) : (
          <>
            {lib.pinnable.includes(item.id) && (
              <button type="button" className={pinned ? 'pane-btn' : 'primary'} disabled={busy} onClick={() => void pin()}>
                {translate(pinned ? 'lib.unpin' : 'lib.pin')}
              </button>
            )}
            {opens && (
              <button type="button" className={pinned || !lib.pinnable.includes(item.id) ? 'primary' : 'pane-btn'} data-lib-act="open" onClick={() => void open(false)}>
                {translate(item.shelf === 'courses' ? 'lib.openCourse' : 'lib.open')}
              </button>
            )}
            {pkg && (
              <button type="button" className="pane-btn" data-lib-act="try" onClick={() => void open(true)}>
                {translate('lib.tryFirst')}
              </button>
            )}
            {pkg && taught.length > 0 && (
              <button type="button" className="pane-btn" data-lib-act="room" onClick={() => setRoom(room ? null : 'pin')}>
                {translate('lib.pinRoom')}
              </button>
            )}
            {item.shelf === 'recipes' && taught.length > 0 && (
              <button type="button" className="pane-btn" data-lib-act="setup" onClick={() => setRoom(room ? null : 'setup')}>
                {translate('lib.setUp')}
              </button>
            )}
          </>
        )}
      </div>
      {room && <RoomPanel lib={lib} item={item} recipe={room === 'setup'} courses={taught} onDone={(said) => (setRoom(null), setStatus(said))} onCancel={() => setRoom(null)} />}
      {status && <p className="v3-said" role="status">{status}</p>}
      {error && <ErrorLine className="v3-said is-err">{error}</ErrorLine>}
    </article>
  );
}

/** The foot of an item page's small panel: its action, Cancel, and the error line. */
function PanelFoot({ label, disabled, submit, onDo, onCancel, error }: { label: string; disabled: boolean; submit?: boolean; onDo?: () => void; onCancel: () => void; error: string }) {
  return (
    <>
      <div className="v3-btns">
        <button type={submit ? 'submit' : 'button'} className="primary" disabled={disabled} onClick={onDo}>
          {label}
        </button>
        <button type="button" className="pane-btn" onClick={onCancel}>
          {translate('lib.cancel')}
        </button>
      </div>
      {error && <ErrorLine className="v3-said is-err">{error}</ErrorLine>}
    </>
  );
}

/** A choice of one of the courses the person teaches, none chosen at first. */
function CourseChoice({ label, courses, value, onChange }: { label: string; courses: { slug: string; title: string }[]; value: string; onChange: (slug: string) => void }) {
  return (
    <label className="wire-field">
      <span>{label}</span>
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="" disabled>
          {translate('lib.chooseCourse')}
        </option>
        {courses.map((c) => (
          <option key={c.slug} value={c.slug}>
            {c.title}
          </option>
        ))}
      </select>
    </label>
  );
}

/** A classroom note from one of the courses the person teaches: the one course, or the one they choose. */
function NoteForm({ tool, courses, onDone, onCancel }: { tool: string; courses: { slug: string; title: string }[]; onDone: (said: string) => void; onCancel: () => void }) {
  const [course, setCourse] = useState(courses.length === 1 ? courses[0]!.slug : '');
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const add = async () => {
    setBusy(true);
    setError('');
    try {
      await api(apiPath('library', 'note'), { method: 'POST', body: { tool, course, text: text.trim() } });
      onDone(translate('lib.noteAdded'));
    } catch (e) {
      setError(libError(e));
    }
    setBusy(false);
  };
  const title = courses.find((c) => c.slug === course)?.title;
  return (
    <form className="lib-note-form" data-lib-note onSubmit={(e) => (e.preventDefault(), void add())}>
      {courses.length > 1 ? (
        <CourseChoice label={translate('lib.noteWhich')} courses={courses} value={course} onChange={setCourse} />
      ) : (
        <p className="v3-sub">{translate('lib.noteFrom', { course: title ?? '' })}</p>
      )}
      <label className="wire-field">
        <span>{translate('lib.noteWhat')}</span>
        <textarea name="note" value={text} onChange={(e) => setText(e.target.value)} />
      </label>
      <PanelFoot label={translate('lib.noteAdd')} disabled={!course || !text.trim() || busy} submit onCancel={onCancel} error={error} />
    </form>
  );
}

/** Pinning a tool to a course room, or setting a recipe up in a course: its package parts go into the room. */
function RoomPanel({ lib, item, recipe, courses, onDone, onCancel }: { lib: Lib; item: LibItem; recipe: boolean; courses: { slug: string; title: string }[]; onDone: (said: string) => void; onCancel: () => void }) {
  const [course, setCourse] = useState(courses.length === 1 ? courses[0]!.slug : '');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const parts = item.parts.map((id) => ({ id, part: lib.items.find((i) => i.id === id) }));
  const add = recipe ? parts.filter((p) => partFate(p.part) === 'pinned').map((p) => p.id) : [item.id];
  const title = courses.find((c) => c.slug === course)?.title ?? course;
  const confirm = async () => {
    setBusy(true);
    setError('');
    try {
      const now = await api(`${apiPath('library', 'room')}?course=${encodeURIComponent(course)}`);
      const { tools, added } = roomWith(roomTools(now), add);
      await api(apiPath('library', 'room'), { method: 'POST', body: { course, tools } });
      onDone(recipe ? translateCount('lib.setUpDone', added, { course: title, n: added }) : translate('lib.roomPinned', { name: item.name, course: title }));
    } catch (e) {
      setError(libError(e));
    }
    setBusy(false);
  };
  return (
    <section className="lib-room" data-lib-room={recipe ? 'setup' : 'pin'}>
      <h2>{translate(recipe ? 'lib.setUpLead' : 'lib.pinRoomLead', { name: item.name })}</h2>
      <CourseChoice label={translate('lib.forWhich')} courses={courses} value={course} onChange={setCourse} />
      {recipe && (
        <ul>
          {parts.map((p) => (
            <li key={p.id}>
              {p.part?.name ?? p.id} · <span className="v3-sub">{translate(`lib.part.${partFate(p.part)}`)}</span>
            </li>
          ))}
        </ul>
      )}
      <PanelFoot label={translate(recipe ? 'lib.setUp' : 'lib.pinRoom')} disabled={!course || busy} onDo={() => void confirm()} onCancel={onCancel} error={error} />
    </section>
  );
}

export function LibraryScreen({ item, queue: toQueue = false }: { item?: string; queue?: boolean }) {
  const raw = useStudio((s) => s.lib);
  const off = useStudio((s) => s.libOff);
  const loadError = useStudio((s) => s.libErr);
  const signedIn = useStudio((s) => s.signedIn);
  const [queue, setQueue] = useState(toQueue);
  useEffect(() => {
    if (signedIn && raw === null && !off) void loadLibrary();
  }, [signedIn, raw, off]);
  const lib = readLibrary(raw);
  if (queue && lib?.reviewer) return <ReviewQueue lib={lib} onBack={() => setQueue(false)} />;
  const shown = lib && item ? lib.items.find((i) => i.id === item) : undefined;
  if (lib && shown) return <ItemPage key={shown.id} lib={lib} item={shown} />;
  return (
    <section className="library" data-screen="library">
      <header className="lib-head">
        <h1>{translate('lib.title')}</h1>
        <p className="v3-sub">{translate('lib.sub')}</p>
        {lib?.reviewer && (
          <button type="button" className="page-link" data-lib-act="queue" onClick={() => setQueue(true)}>
            {translate('lib.reviewQueue')}
          </button>
        )}
      </header>
      {loadError && (
        <ErrorLine className="v3-said is-err">
          {translate('lib.cantLoad', { e: libError(loadError) })}
        </ErrorLine>
      )}
      {off && <p className="v3-note">{translate('lib.off')}</p>}
      {!lib && !off && !loadError && <Loading />}
      {lib && (
        <>
          {lib.draft && <p className="v3-note">{translate('lib.draft')}</p>}
          {lib.pins.length > 0 && (
            <Section title={translate('lib.yourPins')} line={translate('lib.yourPinsSub')}>
              <div className="lib-pins">
                {lib.pins
                  .map((id) => lib.items.find((i) => i.id === id))
                  .filter((i): i is LibItem => !!i)
                  .map((i) => (
                    <button key={i.id} type="button" className="lib-pin" onClick={() => go({ kind: 'library', item: i.id })}>
                      <Glyph item={i} /> {i.name}
                    </button>
                  ))}
              </div>
            </Section>
          )}
          <Shelves lib={lib} />
        </>
      )}
      <p className="v3-note lib-foot">{translate('lib.noCounts')}</p>
    </section>
  );
}
