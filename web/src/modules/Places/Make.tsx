// Make: the person's briefs, their tools and their latest takes.
import { Suspense, useEffect, useMemo, useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { Page } from '../../frame/Page';
import { Empty, MoreMenu, useStudio, type MenuItem } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { studioBar } from '../../frame/bar';
import { courseColour } from '../../frame/desk';
import { readCourses, readInbox, readLibrary, type InboxThing } from './courses';
import { readPins, type Pin } from '../../frame/pins';
import { agoText, EASEL_PICTURE, latestTakes, makeTools, newestEaselSave, pinnedPackages, type MakeTool, type Take } from './make';
import { openRoomWith, type RoomAskTool } from '../../frame/room';
import { Dialog, DialogFoot } from '../../frame/kit3';
import { FieldKitDialog, keptSheet, ScanDialog } from '../PhoneCapture';
import { KolamBoard } from '../Activities';
import { lazyPart, loadPart } from '../../frame/parts';
import { projectVersions } from '../../frame/core/projects';

// A pinned Library tool opens as the Library opens its packages.
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-open-package', (e) => {
    const id = (e as CustomEvent<unknown>).detail;
    if (typeof id === 'string' && id) go({ kind: 'pkg', id });
  });
}

interface ToolRow {
  id: string;
  label: string;
  run: () => void;
  /** The tool's Library page, when it has one. */
  library?: string;
}

const openEasel = (slug: string) => openRoomWith(slug, { tool: 'easel' });
// The project pages' code lives in their own chunk; Make asks it for the code reader only.
const projects = () => loadPart('ProjectsModule');

/** The code reader's map of the person's project of a course, when the reader answers and the project exists. */
async function readerMapOf(owner: string, course: string): Promise<string | null> {
  const m = await projects();
  if (!(await m.readerReady())) return null;
  const info = await m.projectInfo(owner, course);
  return info.project?.url ? m.mapAddress(info.project.url, owner, course, info.head?.sha) : null;
}

// Make's tools that open in the course room, with what the room is asked to show.
const ROOM_ASK: Partial<Record<MakeTool, RoomAskTool>> = {
  easel: 'easel',
  code: 'code',
  camera: 'camera',
  markup: 'markup',
  onion: 'onion',
  ideas: 'ideas',
  timeline: 'timeline',
  side: 'side',
  lab: 'lab',
};
const VersionsScreen = lazyPart('VersionsScreen');
const TOOL_LABEL: Record<MakeTool, string> = {
  easel: 'easel.title',
  sketch: 'lr.tool.sketch',
  design: 'lr.tool.design',
  code: 'mk.t.code',
  camera: 'mk.t.camera',
  markup: 'mk.t.markup',
  compare: 'pl.compare',
  onion: 'mk.t.onion',
  ideas: 'easel.ideas',
  timeline: 'mk.t.timeline',
  side: 'mk.t.side',
  fieldkit: 'phc.field',
  lab: 'lab.button',
  'kolam-board': 'kol.title',
  reader: 'mk.t.reader',
};
const openBrief = (b: InboxThing) => go({ kind: 'wire', slug: b.course, thing: b.id });

export function Make() {
  const courses = readCourses(useStudio((s) => s.courses)).filter((c) => !c.teaching && !c.sample);
  const inbox = useStudio((s) => s.inbox);
  const state = useStudio((s) => s.state);
  const tools = (Array.isArray(state?.environments) ? state.environments : []).filter((e) => (e as { id?: unknown }).id === state?.environment);
  const libOff = useStudio((s) => s.libOff);
  const lib = useStudio((s) => s.lib);
  const [pins, setPins] = useState<Pin[]>([]);
  const [saves, setSaves] = useState<(Take | null)[]>([]);
  // A course's versions screen shown over Make.
  const [versionsOf, setVersionsOf] = useState<string | null>(null);
  const [open, setOpen] = useState<'field' | 'scan' | 'kolam' | null>(null);
  const user = useStudio((s) => s.myUser);
  useEffect(() => {
    let live = true;
    api<unknown>('/v1/pins').then((r) => live && setPins(readPins(r)), () => { /* the page then lists no pins; making works without them */ });
    return () => {
      live = false;
    };
  }, []);
  // The newest Easel save of each learning course; a course whose versions cannot be read has none.
  const learning = courses.map((c) => c.slug).join(',');
  useEffect(() => {
    let live = true;
    const slugs = learning ? learning.split(',') : [];
    void Promise.all(slugs.map((room) => projectVersions(room, EASEL_PICTURE).then((r) => newestEaselSave(room, r), () => null))).then((all) => live && setSaves(all));
    return () => {
      live = false;
    };
  }, [learning]);

  const slugs = new Set(courses.map((c) => c.slug));
  const seen = new Set<string>();
  const briefs = readInbox(inbox).filter((t) => {
    const key = `${t.course}/${t.id}`;
    if (t.kind !== 'brief' || t.closed || !slugs.has(t.course) || seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  const brief = briefs[0];
  const lastCourse = courses[0]?.slug;
  const titleOf = (slug: string) => courses.find((c) => c.slug === slug)?.title ?? slug;
  // The environment's own tools, under their own names.
  const envTools = new Map<string, string>();
  for (const e of tools)
    for (const t of Array.isArray((e as { tools?: unknown }).tools) ? (e as { tools: { id?: unknown; name?: unknown }[] }).tools : [])
      if (typeof t.id === 'string') envTools.set(t.id, typeof t.name === 'string' && t.name ? t.name : t.id);

  // The code reader's map of the last course's project, once both answer.
  const [readerMap, setReaderMap] = useState<{ of: string; map: string } | null>(null);
  useEffect(() => {
    if (!user || !lastCourse) return;
    let live = true;
    readerMapOf(user, lastCourse).then(
      (map) => live && setReaderMap(map ? { of: `${user}/${lastCourse}`, map } : null),
      () => live && setReaderMap(null),
    );
    return () => {
      live = false;
    };
  }, [user, lastCourse]);
  const readerMapNow = readerMap && readerMap.of === `${user}/${lastCourse}` ? readerMap.map : null;

  const canScan = !!(lastCourse && user);
  const hasSketch = envTools.has('sketch');
  useEffect(() => {
    const actions = [
      // the page's own first button: the brief at the top, else the last course's Easel
      ...(brief || lastCourse
        ? [{ cmd: 'open', label: translate(brief || !lastCourse ? 'fp2.mk.openBrief' : 'bf.a.easel'), run: () => (brief ? openBrief(brief) : lastCourse && openEasel(lastCourse)) }]
        : []),
      ...(lastCourse ? [{ cmd: 'easel', label: translate('easel.title'), run: () => openEasel(lastCourse) }] : []),
      ...(hasSketch ? [{ cmd: 'sketch', label: translate('lr.tool.sketch'), run: () => go({ kind: 'tool', id: 'sketch' }) }] : []),
      // a sketch scanned with the phone lands on the course's Easel sheet
      ...(canScan ? [{ cmd: 'scan', label: translate('phc.scan'), run: () => setOpen('scan') }] : []),
      ...(lastCourse ? [{ cmd: 'compare', label: translate('pl.compare'), run: () => setVersionsOf(lastCourse) }] : []),
    ];
    const decl = studioBar.declare({ to: ['me', 'ask'], toDefault: 'me', course: lastCourse, placeholder: translate('mk.ph'), actions });
    return () => decl.remove();
  }, [lastCourse, canScan, brief, hasSketch]);

  const own = (t: MakeTool): ToolRow => {
    const course = lastCourse ?? '';
    const inRoom = ROOM_ASK[t];
    if (inRoom) return { id: t, label: translate(TOOL_LABEL[t]), run: () => openRoomWith(course, { tool: inRoom }) };
    switch (t) {
      case 'sketch':
      case 'design':
        return { id: t, label: envTools.get(t)!, run: () => go({ kind: 'tool', id: t }) };
      case 'compare':
        return { id: t, label: translate(TOOL_LABEL[t]), run: () => setVersionsOf(course) };
      case 'fieldkit':
        // lands on the course's Easel sheet
        return { id: t, label: translate(TOOL_LABEL[t]), run: () => setOpen('field') };
      case 'reader':
        return { id: t, label: translate(TOOL_LABEL[t]), run: () => readerMapNow && void projects().then((m) => m.openClassic(readerMapNow)) };
      default:
        return { id: t, label: translate(TOOL_LABEL[t]), run: () => setOpen('kolam') };
    }
  };
  const toolRows: ToolRow[] = [
    ...makeTools({ course: lastCourse ?? null, user: user ?? null, envTools: new Set(envTools.keys()), readerMap: readerMapNow }).map(own),
    ...pinnedPackages(lib, readLibrary(lib)).map((p) => ({
      id: p.id,
      label: p.name,
      run: () => window.dispatchEvent(new CustomEvent('kelm-open-package', { detail: p.id })),
      library: p.id,
    })),
  ];
  const toolMenu = (t: ToolRow): MenuItem[] => [
    { label: translate('mk.open'), action: t.run },
    ...(t.library && !libOff ? [{ label: translate('mk.about'), action: () => go({ kind: 'library', item: t.library }) }] : []),
    { label: translate('bf.writeAbout'), action: () => studioBar.ops.write({ about: { label: t.label, kind: 'make', slug: lastCourse } }) },
  ];

  const sheet = useMemo(() => (user && lastCourse ? keptSheet(user, lastCourse) : null), [user, lastCourse]);
  const takes = latestTakes(pins, saves);
  const now = Date.now();
  const openTake = (t: Take) => {
    const brief = t.kind === 'pin' ? t.pin.brief : null;
    if (brief) go({ kind: 'wire', slug: t.course, thing: brief.id, take: t.key });
    else openEasel(t.course);
  };
  const takeMenu = (t: Take): MenuItem[] => {
    const thing = t.kind === 'pin' ? t.pin.brief?.id : undefined;
    return [
      { label: translate('h3.openAlbum'), action: () => go({ kind: 'album', slug: t.course, thing }) },
      { label: translate('ca.withEasel'), action: () => openEasel(t.course) },
      { label: translate('pl.versions'), action: () => setVersionsOf(t.course) },
    ];
  };

  return (
    <Page title={translate('pl.make')} sub={translate('pl.makeSub')}>
      <div className="v3-btns">
        <button type="button" className="primary" disabled={!brief && !lastCourse} onClick={() => (brief ? openBrief(brief) : lastCourse && openEasel(lastCourse))}>
          {translate(brief || !lastCourse ? 'fp2.mk.openBrief' : 'bf.a.easel')}
        </button>
      </div>
      <section>
        <h2 className="set-label">{translate('pl.briefs')}</h2>
        <p className="v3-sub">{translate('mk.briefsSub')}</p>
        {!briefs.length && !lastCourse ? (
          <Empty>{translate('pl.briefsNone')}</Empty>
        ) : (
          <ul className="pl-rows">
            {briefs.map((b) => (
              <li key={`${b.course}/${b.id}`}>
                <button type="button" data-brief={b.id} onClick={() => openBrief(b)}>
                  <span className="hd-swatch" style={{ background: courseColour(b.course) }} />
                  <b>{b.title}</b>
                  <small>{b.due ? translate('bf.handin', { when: b.due }) : titleOf(b.course)}</small>
                </button>
              </li>
            ))}
            {lastCourse && (
              <li>
                <button type="button" onClick={() => openEasel(lastCourse)}>
                  <span className="hd-swatch" style={{ background: courseColour(lastCourse) }} />
                  <b>{translate('mk.b0')}</b>
                  <small>{translate('mk.b0Sub')}</small>
                </button>
              </li>
            )}
          </ul>
        )}
      </section>
      {toolRows.length > 0 && (
        <section>
          <h2 className="set-label">{translate('mk.tools')}</h2>
          <ul className="pl-rows">
            {toolRows.map((t) => (
              <li key={t.id} className="pl-tool">
                <button type="button" data-tool={t.id} onClick={t.run}>
                  <b>{t.label}</b>
                </button>
                <MoreMenu label={translate('mk.open')} title={t.label} items={toolMenu(t)} />
              </li>
            ))}
          </ul>
        </section>
      )}
      {open && (
        <>
          {open === 'field' && sheet && lastCourse ? (
            <FieldKitDialog course={lastCourse} sheet={sheet} anchorKey={`${user}\n${lastCourse}`} close={() => setOpen(null)} />
          ) : open === 'scan' && sheet && lastCourse ? (
            <ScanDialog course={lastCourse} sheet={sheet} close={() => setOpen(null)} />
          ) : (
            <Dialog title={translate('kol.title')} className="act-kolam-dialog">
              <KolamBoard />
              <DialogFoot>
                <button type="button" className="pane-btn" data-dismiss onClick={() => setOpen(null)}>
                  {translate('act.close')}
                </button>
              </DialogFoot>
            </Dialog>
          )}
        </>
      )}
      <section>
        <h2 className="set-label">{translate('pl.latest')}</h2>
        <p className="v3-sub">{translate('mk.latestSub')}</p>
        {takes.length === 0 ? (
          <Empty>{translate('pl.latestNone')}</Empty>
        ) : (
          <ul className="pl-rows">
            {takes.map((t) => (
              <li key={`${t.course}/${t.key}`} className="pl-tool" data-take={t.key}>
                <button type="button" onClick={() => openTake(t)}>
                  <span className="hd-swatch" style={{ background: courseColour(t.course) }} />
                  <b>{t.kind === 'easel' ? translate('al.easelSave') : t.pin.brief ? `${t.pin.title} · ${t.pin.brief.title}` : t.pin.title}</b>
                  <small>{[translate(t.kind === 'pin' ? 'al.k.pin' : 'room.easelWord'), titleOf(t.course), agoText(t.at, now, currentLocale())].filter(Boolean).join(' · ')}</small>
                </button>
                <MoreMenu label={translate('mk.open')} items={takeMenu(t)} />
              </li>
            ))}
          </ul>
        )}
      </section>
      {versionsOf && (
        <Suspense fallback={null}>
          <VersionsScreen room={versionsOf} project={titleOf(versionsOf)} close={() => setVersionsOf(null)} />
        </Suspense>
      )}
    </Page>
  );
}
