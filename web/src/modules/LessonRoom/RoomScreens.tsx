// What the room draws over its stage: its menu, the Ideas screen, the process reel, the onion skin and a room file
// opened from the menu. Native panes draw above the page, so each announces itself ("kelm-overlay") while open.
import { Suspense, useEffect, useRef, useState, type ReactNode } from 'react';
import { translate } from '../../i18n/lang';
import { useStudio } from '../../frame/kit3';
import type { RoomFile } from '../../frame/roomFileRecord';
import { lazyPart, loadPart } from '../../frame/parts';
import { MenuItems } from '../../frame/menu/MenuItems';

// The reel and the room-file screens are the Reel module's, which brings the Easel and the sheet pictures with it;
// asking for them when drawn keeps them out of the room's own load.
const Reel = lazyPart('Reel');
const OnionSkin = lazyPart('OnionSkin');
const RoomFileViewer = lazyPart('RoomFileViewer');
const RoomFileNote = lazyPart('RoomFileNote');
const Shelf = lazyPart('Shelf');
const VersionsScreen = lazyPart('VersionsScreen');
const ProjectPage = lazyPart('ProjectPage');
const openRun = (url: string) => void loadPart('ProjectsModule').then((m) => m.openInTool(url));

export interface DeskMoment {
  tool: string;
  at: number;
}

export function readDeskMoments(v: unknown): DeskMoment[] {
  if (!Array.isArray(v)) return [];
  return v.filter((m): m is DeskMoment => !!m && typeof m.tool === 'string' && typeof m.at === 'number');
}

/** The latest desk picture of a tool, by its tool id or its pane key. */
export function latestDesk(desk: DeskMoment[], ids: string[]): DeskMoment | null {
  return desk.filter((m) => ids.includes(m.tool)).reduce<DeskMoment | null>((a, m) => (a && a.at >= m.at ? a : m), null);
}

/** A room file chosen on this computer, through the room-file reader; answers the file or the message to show. */
export async function readChosenRoomFile(file: Blob): Promise<{ file: RoomFile } | { error: string }> {
  const { readRoomFile } = await loadPart('ReelModule');
  try {
    const r = readRoomFile(await file.text());
    return 'error' in r ? { error: r.error.replace(/^Error: /, '') } : r;
  } catch (e) {
    return { error: (e instanceof Error ? e.message : String(e)).replace(/^Error: /, '') };
  }
}

export async function saveRoom(args: { user: string; room: string; title: string; project: string | null }): Promise<{ ok: boolean; text: string }> {
  const { saveRoomAsFile } = await loadPart('ReelModule');
  return saveRoomAsFile(args);
}

/** Tells the room that something is drawn over its stage while `open`. */
export function useOverlay(src: string, open: boolean): void {
  useEffect(() => {
    if (!open) return;
    window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src, open: true } }));
    return () => void window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src, open: false } }));
  }, [src, open]);
}

export interface MenuGroup {
  label?: string;
  items: { label: string; run(): void }[];
}

export function RoomMenu({ groups, onOpen }: { groups: MenuGroup[]; onOpen?: () => void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useOverlay('room-menu', open);
  useEffect(() => {
    if (!open) return;
    box.current?.querySelector<HTMLElement>('[role=menuitem]')?.focus();
    const away = (e: PointerEvent) => {
      if (!box.current?.contains(e.target as Node)) setOpen(false);
    };
    window.addEventListener('pointerdown', away);
    return () => window.removeEventListener('pointerdown', away);
  }, [open]);
  return (
    <div className="room-menu-box" ref={box} onKeyDown={(e) => e.key === 'Escape' && setOpen(false)}>
      <button type="button" className="pane-btn room-menu-btn" aria-haspopup="menu" aria-expanded={open} onClick={() => (open || onOpen?.(), setOpen(!open))}>
        {translate('lr.menu')}
      </button>
      {open && (
        <div role="menu" className="room-menu" aria-label={translate('lr.menu')}>
          {groups
            .filter((g) => g.items.length > 0)
            .map((g, n) => (
              <div role="group" key={n} aria-label={g.label}>
                {g.label && <p className="set-label">{g.label}</p>}
                <MenuItems items={g.items} close={() => setOpen(false)} className="room-menu-item" />
              </div>
            ))}
        </div>
      )}
    </div>
  );
}

export type RoomScreen = { kind: 'ideas' } | { kind: 'reel' } | { kind: 'onion'; tool: string; at?: number } | { kind: 'file'; file: RoomFile } | { kind: 'shelf' } | { kind: 'versions' } | { kind: 'project' } | null;

export interface RoomScreensProps {
  screen: RoomScreen;
  set(screen: RoomScreen): void;
  user: string;
  slug: string;
  title: string;
  desk: DeskMoment[];
  tools: string[];
  toolName(tool: string): string;
  error(text: string): void;
  /** The Ideas screen, which belongs to the room's Easel. */
  ideas: ReactNode;
}

export function RoomScreens({ screen, set, user, slug, title, desk, tools, toolName, error, ideas }: RoomScreensProps) {
  useOverlay(screen?.kind === 'ideas' ? 'ideas' : `room-${screen?.kind ?? ''}`, screen !== null);
  // The shelf belongs to the person's project, named by their user name rather than the name shown.
  const owner = useStudio((s) => s.myUser ?? '');
  if (!screen) return null;
  const close = () => set(null);
  const deskTools = tools.filter((t) => desk.some((m) => m.tool === t));
  return (
    <div className={screen.kind === 'file' ? 'room-over room-file-viewer' : 'room-over'}>
      <Suspense fallback={null}>
        {screen.kind === 'ideas' && ideas}
        {screen.kind === 'reel' && (
          <Reel room={slug} user={user} course={title || slug} desk={desk} tools={tools} toolName={toolName} close={close} error={error} compare={(tool, at) => set({ kind: 'onion', tool, at })} />
        )}
        {screen.kind === 'onion' && <OnionSkin room={slug} tool={screen.tool} tools={deskTools} toolName={toolName} desk={desk} at={screen.at} close={close} />}
        {screen.kind === 'file' && <RoomFileViewer file={screen.file} close={close} useHere={{ user, room: slug }} />}
        {screen.kind === 'shelf' && <Shelf room={slug} user={owner || user} close={close} />}
        {screen.kind === 'versions' && <VersionsScreen room={slug} project={title || slug} toolName={toolName} close={close} />}
        {screen.kind === 'project' && owner && (
          <ProjectPage owner={owner} name={slug} backLabel={title || slug} back={close} openRun={openRun} />
        )}
      </Suspense>
    </div>
  );
}

export function FileNote({ note, close }: { note: { ok: boolean; text: string }; close(): void }) {
  return (
    <Suspense fallback={<p className="rf-note">{note.text}</p>}>
      <RoomFileNote note={note} close={close} />
    </Suspense>
  );
}
