// The command palette (places, tools, recents and actions, found by typing) and the session chooser.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { translate } from '../../i18n/lang';
import { confirmDialog, navStore, studioStore, useNav, useStudio } from '../../frame/kit3';
import { openRoomWith } from '../../frame/room';
import { go, reopen } from '../../frame/nav';
import { raisePending } from '../../frame/pending';
import { api } from '../../frame/apiCore';
import { asksToLeaveCall, currentRoomActions, leavesNativeView, onRoomActions, rankEntries, sourceEntries, type PaletteEntry } from '../../frame/palette';
import type { Recent } from '../../frame/recents';
import type { EnvTool } from './frameModel';
import { titleOf } from './useRecents';
import { showShell } from '../../frame/core/shell';

const moves = {
  course: (slug: string) => go({ kind: 'room', slug }),
  brief: (thing: string) => go({ kind: 'album', thing }),
  project: (owner: string, name: string) => go({ kind: 'kelmhub', project: { owner, name } }),
};

/** The person's projects, read each time the palette opens; a failed read lists none. */
function useProjects(signedIn: boolean): unknown[] | null {
  const [projects, setProjects] = useState<unknown[] | null>(null);
  useEffect(() => {
    if (!signedIn) return;
    let alive = true;
    api<{ projects?: unknown }>('/v1/projects').then(
      (a) => alive && setProjects(Array.isArray(a?.projects) ? a.projects : []),
      () => { /* the palette then lists no projects; its other rows stand */ },
    );
    return () => {
      alive = false;
    };
  }, [signedIn]);
  return projects;
}

function useEntries(tools: EnvTool[], recents: Recent[], openTool: (id: string) => void): PaletteEntry[] {
  const signedIn = useStudio((s) => s.signedIn);
  const courses = useStudio((s) => s.courses);
  const briefs = useStudio((s) => s.briefNames);
  const projects = useProjects(signedIn);
  const room = useSyncExternalStore(onRoomActions, currentRoomActions);
  const lib = useStudio((s) => s.lib);
  const libOff = useStudio((s) => s.libOff);
  // The Library's tools come from its module, loaded when the palette first opens (and the Library read if not yet).
  const [library, setLibrary] = useState<typeof import('../Library') | null>(null);
  useEffect(() => {
    let alive = true;
    void import('../Library').then((m) => {
      if (!alive) return;
      setLibrary(m);
      const s = studioStore.get();
      if (s.signedIn && s.lib === null && !s.libOff) void m.loadLibrary();
    });
    return () => {
      alive = false;
    };
  }, []);
  return useMemo(() => {
    const list: PaletteEntry[] = [
      ...room,
      { kind: 'place', label: translate('side.home'), run: () => go({ kind: 'home' }) },
      { kind: 'place', label: translate('you.title'), run: () => go({ kind: 'you', page: 'you' }) },
      { kind: 'place', label: translate('wire.inbox'), run: () => go({ kind: 'wire' }) },
      ...(signedIn ? [{ kind: 'place', label: translate('nb.title'), words: ['notices', 'notice', 'board'], run: () => go({ kind: 'place', id: 'board' }) } satisfies PaletteEntry] : []),
      { kind: 'place', label: translate('keys.title'), run: () => go({ kind: 'you', page: 'keys' }) },
      ...tools.map((t): PaletteEntry => ({ kind: 'tool', label: t.name, words: [t.id], run: () => openTool(t.id) })),
      ...recents.map((r): PaletteEntry => ({ kind: r.kind === 'course' ? 'course' : r.kind === 'brief' ? 'brief' : 'place', label: titleOf(r), run: () => reopen(r.view) })),
    ];
    if (signedIn && !libOff) {
      list.push({ kind: 'place', label: translate('ft14.libTitle'), sub: translate('lib.sub'), words: [translate('lib.title')], run: () => go({ kind: 'library' }) });
      if (library) list.push(...library.libraryToolEntries(lib, false, signedIn, courses));
    }
    if (signedIn) list.push(...sourceEntries({ courses, briefs, projects }, moves, (course) => translate('pal.teaches', { course })));
    if (signedIn)
      list.push({
        kind: 'action',
        label: translate('pal.signout'),
        run: () => {
          go({ kind: 'home' });
          raisePending('kelm-signout-ask');
        },
      });
    return list;
  }, [room, tools, recents, openTool, signedIn, courses, briefs, projects, lib, libOff, library]);
}

/** Runs a chosen entry; leaving the place while a live crit call is open asks first, and leaves the call. */
export async function runEntry(entry: PaletteEntry): Promise<void> {
  if (asksToLeaveCall(entry, !!navStore.get().critOpen)) {
    if (!(await confirmDialog(translate('ft14.leaveCallAsk', { tool: entry.label })))) return;
    navStore.set({ critOpen: null });
  }
  if (leavesNativeView(entry.kind)) showShell().catch(() => { /* the shell view comes forward again on the next change of view */ });
  entry.run();
}

export function Palette({ tools, recents, onClose, openTool }: { tools: EnvTool[]; recents: Recent[]; onClose: () => void; openTool: (id: string) => void }) {
  const entries = useEntries(tools, recents, openTool);
  const [q, setQ] = useState('');
  const [i, setI] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  const shown = rankEntries(entries, q);
  useEffect(() => field.current?.focus(), []);
  const choose = (e: PaletteEntry | undefined) => {
    if (!e) return;
    onClose();
    void runEntry(e);
  };
  return (
    <div className="palette-scrim" onClick={onClose}>
      <div role="dialog" aria-modal="true" aria-label={translate('pal.title')} className="palette" onClick={(e) => e.stopPropagation()}>
        <input
          ref={field}
          type="search"
          aria-label={translate('pal.title')}
          placeholder={translate('pal.find')}
          value={q}
          onChange={(e) => {
            setQ(e.target.value);
            setI(0);
          }}
          onKeyDown={(e) => {
            if (e.key === 'Escape') {
              e.preventDefault();
              onClose();
            } else if (e.key === 'ArrowDown') {
              e.preventDefault();
              setI((n) => Math.min(shown.length - 1, n + 1));
            } else if (e.key === 'ArrowUp') {
              e.preventDefault();
              setI((n) => Math.max(0, n - 1));
            } else if (e.key === 'Enter') {
              e.preventDefault();
              choose(shown[i]);
            }
          }}
        />
        <ul role="listbox" aria-label={translate('pal.title')}>
          {shown.map((e, n) => (
            <li key={`${e.kind}:${e.label}:${n}`} role="option" aria-selected={n === i} className={n === i ? 'is-on' : ''} onClick={() => choose(e)}>
              <span>{e.label}</span>
              {e.sub && <small>{e.sub}</small>}
              <small className="pal-kind">{translate(`pal.k.${e.kind}`)}</small>
            </li>
          ))}
          {!shown.length && <li className="pal-none">{translate('pal.none')}</li>}
        </ul>
      </div>
    </div>
  );
}

const CHOICES = ['resume', 'easel', 'sketch', 'moment', 'class', 'inbox', 'find'] as const;
export type Choice = (typeof CHOICES)[number];

/** Where a choice of the chooser goes: the open course's room with a request for it, or a place. */
export function chooseSession(choice: Choice, course: string | null): Parameters<typeof go>[0] | 'find' | null {
  switch (choice) {
    case 'inbox':
      return { kind: 'wire' };
    case 'class':
      return { kind: 'place', id: 't-classes' };
    case 'find':
      return 'find';
    default:
      return course ? { kind: 'room', slug: course, request: choice } : null;
  }
}

export function Chooser({ recents, onClose, onFind }: { recents: Recent[]; onClose: () => void; onFind: () => void }) {
  const course = useNav((s) => s.openCourse);
  const first = useRef<HTMLButtonElement>(null);
  useEffect(() => first.current?.focus(), []);
  const pick = (c: Choice) => {
    onClose();
    const to = chooseSession(c, course);
    if (to === 'find') onFind();
    else if (to) {
      // The Easel and a sketch open the room on its make view, with the Easel large.
      if (course && (c === 'easel' || c === 'sketch')) openRoomWith(course, { tool: 'easel' });
      else go(to);
    }
  };
  return (
    <div className="palette-scrim" onClick={onClose} onKeyDown={(e) => e.key === 'Escape' && onClose()}>
      <div role="dialog" aria-modal="true" aria-label={translate('ch.title')} className="palette chooser" onClick={(e) => e.stopPropagation()}>
        <h2>{translate('ch.title')}</h2>
        {CHOICES.map((c, n) => (
          <button type="button" key={c} ref={n === 0 ? first : undefined} className="side-item" disabled={!course && c !== 'inbox' && c !== 'class' && c !== 'find'} onClick={() => pick(c)}>
            {translate(`ch.${c}`)}
          </button>
        ))}
        {recents.length > 0 && <h3 className="side-head">{translate('fr.recent')}</h3>}
        {recents.map((r) => (
          <button type="button" key={`${r.kind}:${r.id}`} className="side-item" onClick={() => (onClose(), reopen(r.view))}>
            {titleOf(r)}
          </button>
        ))}
      </div>
    </div>
  );
}
