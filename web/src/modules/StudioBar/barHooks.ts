// The studio bar's hooks: the bar's state, the shell page's context handed to it, the slash key, the bar's height
// for the page above it and the field's fitted placeholder.
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { slashKeyOn } from '../../frame/bar/slashKey';
import { useNav, useStore, useStudio } from '../../frame/kit3';
import { api, useOnline } from '../../frame/apiCore';
import { loadCourseLists } from '../../frame/courseLists';
import { currentMode, go } from '../../frame/nav';
import { openMoment } from '../../frame/caught';
import { keepNote } from '../../frame/caught';
import { momentId } from '../../frame/moments';
import { comingFor, soonLive, useClock, useDeskRecord } from '../../frame/desk';
import { leftLecture, mergedParts, pageParts, viewCourse } from '../../frame/bar/pageContext';
import { mergeDocks } from '../../frame/bar/dock';
import { liveDock, watchDock } from './shellDock';
import { useCritLine, withCritLine } from '../../frame/bar/critLine';
import { shortenToFit } from './fit';
import type { AppContext, Bar } from '../../frame/bar/model';

export function useBar(bar: Bar) {
  return useSyncExternalStore(bar.subscribe, bar.get);
}

/** The class code's course, as the server answers a join or its check. */
async function joinCourse(code: string, check: boolean): Promise<{ title: string; slug: string; already: boolean }> {
  const got = (await api('/v1/join', { method: 'POST', body: check ? { code: code.trim(), check: true } : { code: code.trim() } })) as Record<string, unknown>;
  if (!check) void loadCourseLists();
  return { title: String(got?.title ?? ''), slug: String(got?.slug ?? ''), already: got?.already === true };
}

/** The application context the shell page gives the bar on every render, with what the shown pages add. */
export function useShellContext(bar: Bar): void {
  const signedIn = useStudio((s) => s.signedIn);
  const user = useStudio((s) => s.myUser);
  const names = useStudio((s) => s.courseNames);
  const view = useNav((s) => s.view);
  const where = view.kind;
  const parts = useStore(pageParts, (s) => s.parts);
  const lecture = useStore(leftLecture, (s) => s.lecture);
  const online = useOnline();
  const desk = useDeskRecord(signedIn);
  const now = useClock(30_000);
  const [mode, setMode] = useState(currentMode);
  useEffect(() => {
    const on = () => setMode(currentMode());
    window.addEventListener('kelm-mode', on);
    return () => window.removeEventListener('kelm-mode', on);
  }, []);
  // The first live crit on now or soon is followed at the dock's pace for the live chip's line.
  const coming = useMemo(() => comingFor(desk, mode === 'teach'), [desk, mode]);
  const firstLive = soonLive(coming, now)[0];
  const critLine = useCritLine(firstLive ? { course: firstLive.course, id: firstLive.id, date: firstLive.date, time: firstLive.time, kind: firstLive.kind } : null, now);
  useEffect(() => {
    const courseTitle = (slug: string) => names[slug] ?? slug;
    const page = mergedParts(parts);
    const course = page.course ?? viewCourse(view);
    const app: AppContext = {
      where,
      signedIn,
      online,
      user,
      teaching: mode === 'teach',
      courseTitle,
      teaches: () => mode === 'teach',
      join: joinCourse,
      openCourse: (slug) => go({ kind: 'course', slug }),
      openMoment,
      // A learner's "Just me" keeps a words-only note in their moments.
      keepNote: async (words, about) => {
        const r = await keepNote(user, words, about?.label ?? null, {
          id: momentId(Date.now()),
          course: course ?? '',
          courseTitle: course ? courseTitle(course) : '',
        });
        if (!r) throw new Error('signed-out');
        return r;
      },
      ...page,
      // The pages' dock items sit beside the lecture left in a room and the live item of the desk, and win over them.
      dock: mergeDocks(lecture ? watchDock(lecture, courseTitle) : null, withCritLine(liveDock(coming, now), critLine), page.dock),
      course,
    };
    bar.setApp(app);
  }, [bar, where, view, parts, lecture, signedIn, online, user, mode, names, desk, now, coming, critLine]);
}

export { setSlashKey, slashKeyOn } from '../../frame/bar/slashKey';
export const BLUR_CLOSE_MS = 150;


const TYPING = 'input, textarea, select, [contenteditable=""], [contenteditable="true"], .easel, [role="dialog"], [role="alertdialog"], [role="menu"]';

/** "/" anywhere outside a place for typing opens the bar with the action menu. */
export function useSlashKey(bar: Bar): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== '/' || e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey) return;
      const field = shownField();
      if (!slashKeyOn() || !bar.get().app?.signedIn || !field) return;
      const target = e.target instanceof Element ? e.target : null;
      if (target?.closest(TYPING)) return;
      e.preventDefault();
      bar.patch({ finding: false, open: true, text: '/', menu: 'slash', mi: 0 });
      field.focus();
      field.setSelectionRange(1, 1);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [bar]);
}

// The fields of the bars shown, the latest last: the page's bar, or the one inline in the screen in front.
const fields: HTMLTextAreaElement[] = [];
export const shownField = (): HTMLTextAreaElement | null => fields[fields.length - 1] ?? null;

export function useShownField(field: { current: HTMLTextAreaElement | null }): void {
  useEffect(() => {
    const el = field.current;
    if (!el) return;
    fields.push(el);
    return () => void fields.splice(fields.lastIndexOf(el), 1);
  }, [field]);
}

/** The page bar publishes its height as --sbar-h, so the page can keep its foot clear of it. */
export function useBarHeight(foot: { current: HTMLDivElement | null }, shown: boolean): void {
  useEffect(() => {
    const root = document.documentElement;
    const el = foot.current;
    if (!shown || !el || typeof ResizeObserver === 'undefined') return;
    const publish = () => root.style.setProperty('--sbar-h', `${Math.ceil(el.getBoundingClientRect().height)}px`);
    const watch = new ResizeObserver(publish);
    watch.observe(el);
    publish();
    return () => {
      watch.disconnect();
      root.style.removeProperty('--sbar-h');
    };
  }, [foot, shown]);
}

export function useFittedPlaceholder(field: { current: HTMLTextAreaElement | null }, text: string, closed: boolean): string {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const el = field.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const watch = new ResizeObserver(() => setWidth(el.clientWidth));
    watch.observe(el);
    return () => watch.disconnect();
  }, [field]);
  const el = field.current;
  if (!closed || !el || width <= 0) return text;
  const ctx = measurer();
  if (!ctx) return text;
  const style = getComputedStyle(el);
  ctx.font = style.font || `${style.fontSize} ${style.fontFamily}`;
  const room = width - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
  return shortenToFit(text, (c) => ctx.measureText(c).width <= room);
}

let canvas: CanvasRenderingContext2D | null | undefined;
export function measurer(): CanvasRenderingContext2D | null {
  if (canvas === undefined) {
    try {
      canvas = document.createElement('canvas').getContext('2d');
    } catch {
      canvas = null;
    }
  }
  return canvas;
}
