// The brief album: the student's takes for one brief (Easel saves kept in the course project, pins made for the
// brief, kept moments), numbered oldest first with the notes teachers left on them, and the choosing screen that
// sends chosen takes to the hand-in form, the jury, the evidence pack or the portfolio.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { go } from '../../frame/nav';
import { Dialog, DialogFoot, Loading, RadioCards, Tabs, useStudio, ErrorLine } from '../../frame/kit3';
import { readMoment } from '../../frame/moments';
import { noteStart, useCourseReadings, workLinks } from '../../frame/trailLinks';
import { packPicture } from '../../frame/packImages';
import { critTakeMode, dateLine, pickTake } from '../../frame/takes';
import { loadProof } from '../../frame/proof';
import { openRoomWith } from '../../frame/room';
import { readPins } from '../../frame/pins';
import { pinPath } from '../../frame/live';
import { offerHandin } from '../../frame/wire/thing';
import { takeIntoEasel } from '../../frame/caught';
import { useBarKeep, type Receipt } from '../../frame/bar';
import { partView } from '../../frame/parts';

const VersionsScreen = partView('VersionsScreen');
const TrailScreen = partView('TrailScreen');
const AskLook = partView('AskLook');
const PinDialog = partView('PinDialog');
import type { Prepared } from '../../frame/pinUps';
import { readIdeas } from '../../frame/sheet';
import {
  albumTakes,
  asideIdeas,
  attachNotes,
  briefFacts,
  compareTarget,
  comparePath,
  critAhead,
  destinations,
  dayLine,
  dueDayText,
  momentLine,
  handinFileName,
  handinNote,
  takeFile,
  keepOpening,
  KEEP_FROM,
  keptNote,
  momentTitle,
  portfolioHandover,
  takeTool,
  wallPin,
  type AsideIdea,
  type Destination,
  type KeepFrom,
  type Note,
  type Take,
} from './album';
import { handToPortfolio } from './queue';
import { pinThumb, sceneThumb } from './thumbs';
import './portfolio.css';
import { caughtList, caughtPicture, caughtSave } from '../../frame/core/caught';
import { ideasLoad } from '../../frame/core/ideas';
import { projectFile, projectPictures, projectVersions } from '../../frame/core/projects';

type Rec = Record<string, unknown>;
type Api = (path: string, options?: { method?: 'POST'; body?: unknown }) => Promise<unknown>;
type Source = Omit<Take, 'n'> & { picture?: () => Promise<string>; drawThumb?: () => Promise<string>; raw?: Rec; pinId?: string; origin?: string };
type AlbumTab = 'takes' | 'decisions' | 'brief';

const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const list = (v: unknown): Rec[] => (Array.isArray(v) ? v.map(rec) : []);
const timeOf = (v: unknown): number => (typeof v === 'number' ? v : Number.isNaN(Date.parse(str(v))) ? 0 : Date.parse(str(v)));
const dataUrl = (r: unknown) => {
  const f = rec(r);
  return typeof f.mime === 'string' && typeof f.data === 'string' ? `data:${f.mime};base64,${f.data}` : '';
};
const EASEL_JPG = 'sketchbook/easel.jpg';
const EASEL_SCENE = 'sketchbook/easel.excalidraw';

export interface BriefAlbumProps {
  slug: string;
  thing: string;
  take?: string;
  tab?: AlbumTab;
  choose?: boolean;
  /** Open on the versions screen (Make's "Versions and compare"). */
  compare?: boolean;
  deps?: { api?: Api };
}

export function BriefAlbum(props: BriefAlbumProps) {
  const call: Api = props.deps?.api ?? ((p, o) => api(p, o));
  const { slug, thing } = props;
  // Whether the person teaches this course, as the course list says.
  const teaches = useStudio((s) => (s.courses ?? []).some((c) => rec(c).slug === slug && (rec(c).role === 'teacher' || rec(c).teaching === true)));
  const courseTitle = useStudio((s) => s.courseNames[slug]) ?? slug;
  const lang = useStudio((s) => s.lang);
  const [user, setUser] = useState<string | null>(null);
  const [brief, setBrief] = useState<Rec | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [proof, setProof] = useState(false);
  const [jury, setJury] = useState<Rec | null>(null);
  const [sources, setSources] = useState<Source[]>([]);
  const [notes, setNotes] = useState<Note[]>([]);
  const thumbs = useRef(new Map<string, string>());
  const [, redraw] = useState(0);
  const [current, setCurrent] = useState<string | null>(null);
  const [tab, setTab] = useState<AlbumTab>(props.tab ?? 'takes');
  const [choosing, setChoosing] = useState(props.choose === true);
  const [reload, setReload] = useState(0);
  // The trail opened from a note on the work starts on its add form with the note as the prompt.
  const [trailStart, setTrailStart] = useState<{ n: number; start?: ReturnType<typeof noteStart> }>({ n: 0 });
  const readings = useCourseReadings(slug, call);
  const [keeping, setKeeping] = useState(false);
  const [comparing, setComparing] = useState<{ path?: string } | null>(props.compare ? {} : null);
  const [asking, setAsking] = useState<Take | null>(null);
  const [pinning, setPinning] = useState<Take | null>(null);
  const [ideas, setIdeas] = useState<AsideIdea[]>([]);

  useEffect(() => {
    let live = true;
    call('/v1/me').then((m) => live && setUser(str(rec(m).username) || null), () => { /* without the name the album shows the items without the person's own marks */ });
    call(`/v1/wire/${encodeURIComponent(slug)}/thing/${encodeURIComponent(thing)}`).then(
      (b) => live && setBrief(rec(rec(b).thing ?? b)),
      (e: unknown) => live && setError((e instanceof Error ? e.message : String(e)).replace(/^Error: /, '')),
    );
    void loadProof(slug).then((p) => live && setProof(p.student));
    call(`/v1/wire/${encodeURIComponent(slug)}`)
      .then(async (w) => {
        const juries = list(rec(w).things ?? rec(w).items).filter((t) => t.kind === 'jury').slice(0, 6);
        for (const j of juries) {
          const full = rec(await call(`/v1/wire/${encodeURIComponent(slug)}/thing/${encodeURIComponent(str(j.id))}`).catch(() => null));
          const t = rec(full.thing ?? full);
          if (str(rec(t.data).brief) === thing) return live && setJury(t);
        }
      })
      .catch(() => { /* the album then shows no jury for this brief */ });
    const onPins = () => setReload((n) => n + 1);
    window.addEventListener('kelm-pins-changed', onPins);
    return () => {
      live = false;
      window.removeEventListener('kelm-pins-changed', onPins);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [slug, thing]);

  useEffect(() => {
    if (!user) return;
    let live = true;
    ideasLoad(user, slug).then((t) => live && setIdeas(asideIdeas(readIdeas(t).ideas)), () => { /* the album then shows no ideas beside the work */ });
    return () => {
      live = false;
    };
  }, [user, slug]);

  // The three sources at once, once the user name is known, and again when pins change.
  useEffect(() => {
    if (!user) return;
    let live = true;
    const easel = projectPictures(slug)
      .then(async (p) => {
        const paths = list(rec(p).pictures).map((x) => str(x.path));
        if (!paths.includes(EASEL_JPG) && !paths.includes(EASEL_SCENE)) return [];
        const versions = list(rec(await projectVersions(slug, EASEL_JPG)).versions).slice(0, 12);
        return versions.map(
          (v): Source => ({
            key: `easel-${str(v.sha)}`,
            kind: 'easel',
            title: translate('al.easelSave'),
            at: timeOf(v.at),
            // A save without its picture is drawn from the scene of the same version.
            picture: async () =>
              (await projectFile(slug, EASEL_JPG, str(v.sha)).then(dataUrl, () => '')) ||
              projectFile(slug, EASEL_SCENE, str(v.sha)).then((f) => (typeof rec(f).data === 'string' ? sceneThumb(str(rec(f).data)) : ''), () => ''),
          }),
        );
      })
      .catch(() => [] as Source[]);
    const pinsRead = call('/v1/pins').then(
      (r) => readPins(r).filter((p) => p.course === slug),
      () => [],
    );
    const pins = pinsRead.then((ps) =>
      ps.slice(0, 12).map(
        (p): Source => ({
          key: `pin-${p.id}`,
          kind: 'pin',
          title: p.title,
          at: timeOf(p.at),
          brief: p.brief,
          pinId: p.id,
          picture: () => call(pinPath(p, true)).then(dataUrl, () => ''),
          drawThumb: async () => {
            const [picture, sheet] = await Promise.all([call(pinPath(p, true)).then(dataUrl, () => ''), call(pinPath(p)).then((r) => str(rec(r).sheet), () => '')]);
            return pinThumb(picture, sheet);
          },
        }),
      ),
    );
    const moments = caughtList(user, slug).then(
      (l) =>
        (Array.isArray(l) ? l : [])
          .filter((raw) => readMoment(raw)?.kept)
          .slice(0, 24)
          .map((raw): Source => {
            const m = readMoment(raw)!;
            return { key: `moment-${m.id}`, kind: 'moment', title: momentTitle(m.words, m.place.title), at: m.at, line: m.kept?.line ?? '', raw: rec(raw), origin: m.origin, picture: () => caughtPicture({ user, room: slug, id: m.id }).then((x) => x ?? '', () => '') };
          }),
      () => [] as Source[],
    );
    const looks = call('/v1/looks').then(
      (r) =>
        [...list(rec(r).mine), ...list(rec(r).forMe)]
          .filter((l) => str(l.course) === slug && Number(l.replies) >= 1)
          .map((l): Note => ({ key: str(l.take) || undefined, at: timeOf(l.at), text: `${str(l.question).split('\n')[0]} · ${str(l.byName ?? l.asker)} · ${translateCount('al.replies', Number(l.replies), { n: Number(l.replies) })}` })),
      () => [] as Note[],
    );
    void Promise.all([easel, pins, moments, looks, pinsRead]).then(async ([e, p, m, lk, ps]) => {
      if (!live) return;
      const marks = ps.filter((x) => x.marks > 0).map((x): Note => ({ key: `pin-${x.id}`, at: timeOf(x.at), text: x.marks === 1 ? translate('pin.markOne') : translate('pin.marks', { n: x.marks }) }));
      const all = [...e, ...p, ...m];
      setSources(all);
      setNotes([...lk, ...marks]);
      // Thumbnails one after another, newest first; one made already for a key is kept.
      for (const s of [...all].sort((a, b) => b.at - a.at)) {
        const make = s.drawThumb ?? s.picture;
        if (thumbs.current.has(s.key) || !make) continue;
        const pic = await make();
        if (!live) return;
        if (pic) {
          thumbs.current.set(s.key, pic);
          redraw((x) => x + 1);
        }
      }
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [user, slug, reload]);

  if (error) return <ErrorLine>{error}</ErrorLine>;
  if (!brief) return <Loading />;
  const { takes, otherPins } = albumTakes(sources, thing);
  const byKey = new Map(sources.map((s) => [s.key, s]));
  const shownKey = pickTake(
    takes.map((t) => t.key),
    current,
    props.take,
  );
  const shown = takes.find((t) => t.key === shownKey);
  const { byTake, general } = attachNotes(notes, takes);
  const facts = briefFacts(brief);
  const due = dueDayText(brief);
  const now = new Date();
  const dests = destinations({ handin: brief.handin !== false && !!due, jury: !!jury, proof, teaches });
  // Within a week of the hand-in (on its day until its time) the student is asked to choose takes.
  const near = dests.length > 0 && critTakeMode(due, now, takes.length) === 'choose';
  const newest = takes[takes.length - 1];
  const kindWord = (k: Take['kind']) => translate(k === 'pin' ? 'al.k.pin' : k === 'easel' ? 'al.k.easel' : 'al.k.moment');
  const when = (t: number) => momentLine(t, now, lang);
  const crit = critAhead(facts.crit, now) ? dayLine(facts.crit, now, lang) : '';
  const briefPage = () => go({ kind: 'wire', slug, thing: Number(thing), page: true });
  const tabs = [
    { id: 'takes' as const, label: translate('bf.takes') },
    { id: 'decisions' as const, label: translate('dt13.tab') },
    { id: 'brief' as const, label: translate('bf.brief') },
  ];
  const pictureOf = async (t: Take) => thumbs.current.get(t.key) ?? (await byKey.get(t.key)?.picture?.()) ?? '';
  // Pins and looks carry a JPEG.
  const jpegOf = async (t: Take) => {
    const url = await pictureOf(t);
    return !url || url.startsWith('data:image/jpeg') ? url : ((await packPicture(url, 0.88, false)) ?? '');
  };
  // What the Looks dialogs send of a take: its JPEG and, as the tool and source, where the take came from.
  const lookOf = (t: Take) => ({
    tool: takeTool(t),
    source: t.key,
    prepare: async (): Promise<Prepared> => {
      const picture = await jpegOf(t);
      if (!wallPin(t, picture, { id: '', title: '' })) throw new Error(translate('bf.noPicture'));
      return { picture, sheet: '' };
    },
  });
  if (choosing)
    return <Choose slug={slug} thing={thing} user={user ?? ''} takes={takes} otherPins={otherPins} byKey={byKey} thumbs={thumbs.current} dests={dests} jury={jury} due={due ? dayLine(due, now, lang) : ''} kindWord={kindWord} when={when} close={() => setChoosing(false)} />;
  if (comparing) return <VersionsScreen room={slug} firstPath={comparing.path} project={courseTitle} backLabel={str(brief.title)} close={() => setComparing(null)} />;
  const before = compareTarget(takes, shown);
  return (
    <section className="al" data-album={thing}>
      <header className="al-head">
        {newest && thumbs.current.get(newest.key) && <img className="al-cover" src={thumbs.current.get(newest.key)} alt="" />}
        <h1>{str(brief.title)}</h1>
        <p className="set-note">{courseTitle}</p>
        <p>
          {due || facts.crit
            ? [due ? translate('bf.handin', { when: dayLine(due, now, lang) }) : '', crit ? translate('bf.crit', { when: crit }) : ''].filter(Boolean).join(' · ')
            : translateCount('al.takes', takes.length, { n: takes.length })}
        </p>
        {facts.handedIn && (
          <p>
            {translate('al.handedIn')}{' '}
            <button type="button" className="link-btn" data-album="my-handin" onClick={briefPage}>
              {translate('bf.yourHandin')}
            </button>
          </p>
        )}
        {near && <p className="set-note">{translate('bf.near')}</p>}
        {near ? (
          <button type="button" className="primary" data-album="choose" onClick={() => setChoosing(true)}>
            {translate('al.choose')}
          </button>
        ) : (
          <button type="button" className="primary" data-album="session" onClick={() => openRoomWith(slug, { tool: 'easel', brief: thing })}>
            {translate('al.session')}
          </button>
        )}
        {!near && takes.length > 0 && dests.length > 0 && (
          <button type="button" className="pane-btn" data-album="choose" onClick={() => setChoosing(true)}>
            {translate('al.choose')}
          </button>
        )}
      </header>
      <Tabs label={str(brief.title)} tabs={tabs} value={tab} onChange={setTab} />
      {tab === 'takes' && (
        <>
          <ol className="al-strip" ref={(el) => {
              // The strip opens on its newest end.
              if (el) el.scrollLeft = el.scrollWidth;
            }}>
            {takes.map((t) => (
              <li key={t.key}>
                <button type="button" data-take={t.key} aria-pressed={shown?.key === t.key} onClick={() => setCurrent(t.key)}>
                  {thumbs.current.get(t.key) && <img src={thumbs.current.get(t.key)} alt="" />}
                  <b>{translate('al.takeN', { n: t.n })}</b> {t.title}
                  <small>
                    {when(t.at)} · {kindWord(t.kind)}
                  </small>
                </button>
              </li>
            ))}
            <li>
              <button type="button" data-album="keep" onClick={() => setKeeping(true)}>
                {translate('al.keep', { n: takes.length + 1 })}
              </button>
            </li>
          </ol>
          {shown && (
            <article className="al-current" data-current={shown.key}>
              {thumbs.current.get(shown.key) && <img src={thumbs.current.get(shown.key)} alt="" />}
              <h2>
                {translate('al.takeN', { n: shown.n })} · {shown.title}
              </h2>
              {shown.line && <p>“{shown.line}”</p>}
              {(() => {
                const own = [...(byTake[shown.key] ?? []), ...(shown.key === newest?.key ? general : [])];
                return own.length ? (
                  <>
                    <h3>{translate('bf.notesOn')}</h3>
                    <ul>
                      {own.map((n, i) => (
                        <li key={i}>
                          {!byTake[shown.key]?.includes(n) && <span className="set-note">{translate('bf.fromCrit')} · </span>}
                          {n.text}
                          {!teaches && (
                            <button type="button" className="link-btn" data-note-decision={i} onClick={() => { setTrailStart((x) => ({ n: x.n + 1, start: noteStart(n) })); setTab('decisions'); }}>
                              {translate('dt13.fromNote')}
                            </button>
                          )}
                        </li>
                      ))}
                    </ul>
                  </>
                ) : (
                  <p className="set-note">{translate('bf.notesNone')}</p>
                );
              })()}
              <div className="v3-btns">
                {before && (
                  <button type="button" className="pane-btn" data-album="compare" onClick={() => setComparing({ path: comparePath(shown, before) })}>
                    {translate('bf.compareWith', { take: translate('bf.takeN', { n: before.n }) })}
                  </button>
                )}
                {shown.kind !== 'pin' && (
                  <button type="button" className="pane-btn" data-album="pin" onClick={() => setPinning(shown)}>
                    {crit ? translate('bf.pinCrit', { when: crit }) : translate('bf.pinWall')}
                  </button>
                )}
                <button type="button" className="pane-btn" data-album="look" onClick={() => setAsking(shown)}>
                  {translate('bf.askLook')}
                </button>
              </div>
            </article>
          )}
          {ideas.length > 0 && (
            <section data-album="aside">
              <h3>{translate('bf.aside')}</h3>
              <ul>
                {ideas.map((i) => (
                  <li key={i.id}>
                    <b>{translate('ideas.alt', { letter: i.letter })}</b> <small>{translate('bf.asideWhen', { when: dateLine(new Date(i.made * 1000), now, lang) })}</small>
                  </li>
                ))}
              </ul>
            </section>
          )}
          {otherPins.length > 0 && (
            <>
              <h3>{translate('al.otherPins')}</h3>
              <ul>
                {otherPins.map((p) => (
                  <li key={p.key}>{p.title}</li>
                ))}
              </ul>
            </>
          )}
        </>
      )}
      {tab === 'decisions' && user && (
        <TrailScreen
          key={trailStart.n}
          start={trailStart.start}
          course={slug}
          courseTitle={courseTitle}
          brief={Number(thing)}
          title={str(brief.title)}
          teacher={teaches}
          user={user}
          usesPack={proof}
          companionOn
          links={{ ...workLinks(takes, notes), readings }}
          showLink={(l) => (setCurrent(l.key), setTab('takes'))}
          openPack={() => go({ kind: 'proof', slug })}
        />
      )}
      {tab === 'brief' && <BriefTab brief={brief} jury={jury} openPage={briefPage} />}
      {keeping && <KeepDialog slug={slug} close={() => setKeeping(false)} />}
      {asking && <AskLook course={slug} {...lookOf(asking)} close={() => setAsking(null)} call={call} />}
      {pinning && <PinDialog course={slug} {...lookOf(pinning)} title={pinning.title.slice(0, 160)} brief={{ id: thing, title: str(brief.title) }} wall close={() => setPinning(null)} call={call} />}
    </section>
  );
}


/** The brief: its state and author, its text, the facts, the rubric and what happened. */
function BriefTab({ brief, jury, openPage }: { brief: Rec; jury: Rec | null; openPage: () => void }) {
  const facts = briefFacts(brief);
  const lang = useStudio((s) => s.lang);
  const now = new Date();
  const due = dueDayText(brief);
  const paragraphs = facts.text.split(/\n\s*\n/).filter((p) => p.trim() !== '');
  const events = list(brief.events);
  const row = (label: string, value: ReactNode) =>
    value ? (
      <>
        <dt>{translate(label)}</dt>
        <dd>{value}</dd>
      </>
    ) : null;
  return (
    <div className="al-brief" data-album="brief">
      <p className="set-note">{[str(brief.stateName ?? brief.state), str(brief.by ?? brief.owner), str(brief.updated)].filter(Boolean).join(' · ')}</p>
      {paragraphs.length ? paragraphs.map((p, i) => <p key={i}>{p}</p>) : <p className="set-note">{translate('bf.noText')}</p>}
      <dl className="al-facts">
        {row(
          'bf.f.handin',
          due && [dayLine(due, now, lang), facts.team === null ? '' : translate(facts.team ? 'bf.f.team' : 'bf.f.own')].filter(Boolean).join(' · '),
        )}
        {row('bf.f.crit', facts.crit && dayLine(facts.crit, now, lang))}
        {row('bf.f.jury', jury && str(jury.title))}
        {row('bf.f.kept', translate('al.keptInText'))}
      </dl>
      {facts.rubric.length > 0 && (
        <table className="wire-rubric" data-album="rubric">
          <thead>
            <tr>
              <th>{translate('bf.r.criterion')}</th>
              <th>{translate('wire.level.strong')}</th>
              <th>{translate('wire.level.developing')}</th>
              <th>{translate('wire.level.beginning')}</th>
            </tr>
          </thead>
          <tbody>
            {facts.rubric.map((r, i) => (
              <tr key={i}>
                <th>{r.criterion}</th>
                <td>{r.strong}</td>
                <td>{r.developing}</td>
                <td>{r.beginning}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {events.length > 0 && (
        <>
          <h3>{translate('wire.happened')}</h3>
          <ul>
            {events.map((e, i) => (
              <li key={i}>{[str(e.text), str(e.when ?? e.at)].filter(Boolean).join(' · ')}</li>
            ))}
          </ul>
        </>
      )}
      <button type="button" className="page-link" data-album="brief-page" onClick={openPage}>
        {translate('bf.briefPage')}
      </button>
    </div>
  );
}

/** "Keep a take": from the Easel, a photo of paper, or a moment in the course room. */
function KeepDialog({ slug, close }: { slug: string; close: () => void }) {
  const [from, setFrom] = useState<KeepFrom>('easel');
  const open = () => {
    close();
    keepOpening(from, slug, { easel: (s) => void takeIntoEasel(s), room: (s) => go({ kind: 'room', slug: s }) });
  };
  return (
    <Dialog title={translate('bf.keep.title')} className="al-keep">
      <RadioCards label={translate('bf.keep.from')} options={KEEP_FROM.map((id) => ({ id, label: translate(`bf.keep.${id}`) }))} value={from} onChange={setFrom} />
      <DialogFoot>
        <button type="button" className="pane-btn" data-dismiss onClick={close}>
          {translate('common.cancel')}
        </button>
        <button type="button" className="primary" data-album="keep-open" onClick={open}>
          {translate('bf.keep.open')}
        </button>
      </DialogFoot>
    </Dialog>
  );
}

/** Words written in the studio bar and kept on the page at once, with an undo; `words` shows what is kept. */
function BarWords({ id, label, words, setWords, limit }: { id: string; label: string; words: string; setWords: (w: string) => void; limit: number }) {
  const latest = useRef(words);
  latest.current = words;
  const keep = async (w: string): Promise<Receipt> => {
    const was = latest.current;
    setWords(w);
    return { t: translate('wire.bar.kept', { what: translate(label) }), undo: async () => (setWords(was), translate('bf.undone')) };
  };
  const write = useBarKeep(id, label, keep, limit);
  return (
    <div className="trail-field" data-album={`bar-${id}`}>
      <span>{translate(label)}</span>
      {words ? <q>{words}</q> : <span className="set-note">{translate('bf.barNone')}</span>}
      <button type="button" className="page-link" onClick={write}>
        {translate(words ? 'bf.barChange' : 'bf.barWrite')}
      </button>
    </div>
  );
}

interface ChooseProps {
  slug: string;
  thing: string;
  user: string;
  takes: Take[];
  otherPins: Omit<Take, 'n'>[];
  byKey: Map<string, Source>;
  thumbs: Map<string, string>;
  dests: Destination[];
  jury: Rec | null;
  due: string;
  kindWord: (k: Take['kind']) => string;
  when: (t: number) => string;
  close: () => void;
}

function Choose(p: ChooseProps) {
  const [chosen, setChosen] = useState<string[]>([]);
  const [dests, setDests] = useState<Destination[]>(p.dests.slice(0, 1));
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const [ready, setReady] = useState<Destination[] | null>(null);
  const [said, setSaid] = useState<string | null>(null);
  const all = [...[...p.takes].reverse(), ...p.otherPins.map((t) => ({ ...t, n: 0 }))];
  const picked = all.filter((t) => chosen.includes(t.key));
  const open = (d: Destination) => {
    // The hand-in form is on the brief's own page, asked for by name.
    if (d === 'handin') go({ kind: 'wire', slug: p.slug, thing: Number(p.thing), page: true });
    else if (d === 'jury') go({ kind: 'wire', slug: p.slug, thing: str(p.jury?.id) });
    else if (d === 'pack') go({ kind: 'proof', slug: p.slug });
    else go({ kind: 'portfolio', slug: p.slug });
  };
  const pictureOf = async (t: Take) => p.thumbs.get(t.key) ?? (await p.byKey.get(t.key)?.picture?.()) ?? '';
  const send = async () => {
    setBusy(true);
    setSaid(null);
    try {
      if (dests.includes('handin')) {
        const files: File[] = [];
        for (const [i, t] of picked.entries()) {
          const file = takeFile(i + 1, await pictureOf(t));
          if (file) files.push(file);
        }
        const lines = picked.map((t) => ({ name: t.n ? translate('al.takeN', { n: t.n }) : t.title, kind: p.kindWord(t.kind), when: p.when(t.at) }));
        offerHandin(p.slug, p.thing, files, handinNote(note, translate('al.handinNote'), lines));
      }
      if (dests.includes('pack')) {
        for (const t of picked) {
          const s = p.byKey.get(t.key);
          if (t.kind !== 'moment' || !s?.raw || s.origin !== 'easel' || rec(s.raw.kept).pack === true) continue;
          const kept = { ...(s.raw.kept ? rec(s.raw.kept) : { at: Date.now(), back: null }), pack: true };
          await caughtSave({ user: p.user, room: p.slug, id: str(s.raw.id) }, { ...s.raw, kept }, null);
        }
      }
      if (dests.includes('portfolio')) {
        const withPictures = [];
        for (const t of picked) {
          const url = await pictureOf(t);
          const picture = url.startsWith('data:image/jpeg') ? url : url ? ((await packPicture(url, 0.88, false)) ?? '') : '';
          withPictures.push({ ...t, picture, pinId: p.byKey.get(t.key)?.pinId });
        }
        handToPortfolio(p.slug, portfolioHandover(withPictures));
      }
      if (dests.length === 1) open(dests[0]!);
      else setReady(dests);
    } catch (e) {
      setSaid((e instanceof Error ? e.message : String(e)).replace(/^Error: /, ''));
    } finally {
      setBusy(false);
    }
  };
  if (ready)
    return (
      <section className="al al-choose">
        <p role="status">{translate('al.ready')}</p>
        {ready.map((d) => (
          <button key={d} type="button" className="pane-btn" onClick={() => open(d)}>
            {translate(`al.open.${d}`)}
          </button>
        ))}
      </section>
    );
  return (
    <section className="al al-choose" data-album="choosing">
      <button type="button" className="link-btn" onClick={p.close}>
        {translate('nav.back')}
      </button>
      <h2>{translate('al.step1')}</h2>
      <ul className="al-pick">
        {all.map((t) => (
          <li key={t.key}>
            <label>
              <input type="checkbox" checked={chosen.includes(t.key)} onChange={(e) => setChosen(e.target.checked ? [...chosen, t.key] : chosen.filter((k) => k !== t.key))} /> {t.n ? `${translate('al.takeN', { n: t.n })} · ` : ''}
              {t.title} <small>{p.kindWord(t.kind)}</small>
              {chosen.includes(t.key) && <small> · {translate('al.isChosen')}</small>}
            </label>
          </li>
        ))}
      </ul>
      <h2>{translate('al.step2')}</h2>
      {p.dests.length === 0 ? (
        <p>{translate('al.noDest')}</p>
      ) : (
        p.dests.map((d) => (
          <label key={d} className="trail-check">
            <input type="checkbox" checked={dests.includes(d)} onChange={(e) => setDests(e.target.checked ? [...dests, d] : dests.filter((x) => x !== d))} /> {translate(`al.dest.${d}`)}
          </label>
        ))
      )}
      <h2>{translate('al.step3')}</h2>
      {dests.includes('handin') && (
        <div className="qovi-box">
          <p>{translate('al.handinDue', { date: p.due })}</p>
          <p className="set-note">{picked.map((t, i) => handinFileName(i + 1, (p.thumbs.get(t.key) ?? '').slice(5, 20))).join(', ')}</p>
          <BarWords id="album-handin" label="clean9.d.handin" words={note} setWords={(w) => setNote(keptNote(w))} limit={2000} />
        </div>
      )}
      {dests.includes('pack') && (
        <p className="qovi-box">
          {translate('al.packCandidates')}: {picked.filter((t) => t.kind === 'moment' && p.byKey.get(t.key)?.origin === 'easel').map((t) => t.title).join(', ') || '—'}
        </p>
      )}
      <button type="button" className="primary" data-album="send" disabled={busy || !chosen.length || !dests.length} onClick={() => void send()}>
        {translate(busy ? 'al.sending' : 'al.send')}
      </button>
      {said && <ErrorLine>{said}</ErrorLine>}
    </section>
  );
}
