// Small pieces the course-preparation screens share: the error line, the why line, opening an address in the app,
// a run's progress, and the follower that polls a running run.
import { useEffect, useRef, useState, type ChangeEvent, type ReactNode } from 'react';
import { translate } from '../../i18n/lang';
import { currentLocale } from '../../i18n/lang';
import { go } from '../../frame/nav';
import { fitsLimit } from './moodle';
import { isRunning, readRun, runDone, shownError, type Run } from './prep';
import { setWhyMode, useWhyMode, whyLine } from './why';
import { openToolAt } from '../../frame/core/shell';

export function ErrorLine({ text }: { text: string }) {
  if (!text) return null;
  return (
    <p className="cprep-error" role="status" data-error>
      {text}
    </p>
  );
}

export function Why({ principle }: { principle: string | undefined }) {
  const on = useWhyMode();
  const line = principle ? whyLine(principle, on) : null;
  return line ? (
    <p className="cprep-why" data-why={principle}>
      {line}
    </p>
  ) : null;
}

/** The switch of why mode: every why line of the screens follows it. */
export function WhySwitch() {
  const on = useWhyMode();
  return (
    <label className="cprep-why-switch" data-why-switch title={t('why.modeSub')}>
      <input type="checkbox" checked={on} onChange={(e) => setWhyMode(e.target.checked)} /> {t('why.mode')}
    </label>
  );
}

export function Warn({ children, ok }: { children: ReactNode; ok?: boolean }) {
  return <p className={ok ? 'cprep-ok' : 'cprep-warn'}>{children}</p>;
}

/** Opens a server address in the studio's tool view (Kelmhub addresses in Kelmhub, the rest in the lessons). */
export function openInApp(url: string | undefined): void {
  if (!url || !/^https?:\/\//i.test(url)) return;
  const toolId = /:\/\/git\./i.test(url) ? 'kelmhub' : 'lessons';
  void openToolAt(toolId, url)
    .then(() => go({ kind: 'tool', id: toolId }))
    .catch(() => { /* a tool that cannot be opened leaves the person on this page */ });
}

export const units = (n: number | undefined) => new Intl.NumberFormat(currentLocale()).format(n ?? 0);

export function Progress({ run }: { run: Run }) {
  const total = Math.max(1, run.total ?? 0);
  return <progress className="cprep-progress" max={total} value={Math.min(total, runDone(run))} />;
}

/**
 * Follows a running run: reads the course's run every `every` ms while it runs (failed reads are ignored) and hands
 * each answer on; `onEnd` once the run with that id is no longer running.
 */
export function useRunFollower(slug: string, run: Run | null, every: number, onRun: (r: Run | null) => void, onEnd: (r: Run | null) => void): void {
  const handlers = useRef({ onRun, onEnd });
  handlers.current = { onRun, onEnd };
  const id = isRunning(run) ? String(run.id) : null;
  useEffect(() => {
    if (id === null) return;
    let live = true;
    const timer = setInterval(() => {
      readRun(slug).then(
        (r) => {
          if (!live) return;
          if (isRunning(r) && String(r.id) === id) handlers.current.onRun(r);
          else {
            live = false;
            clearInterval(timer);
            handlers.current.onEnd(r);
          }
        },
        () => { /* the next tick of the follower reads the run again */ },
      );
    }, every);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [slug, id, every]);
}

/** A value loaded when its keys change, with its error text. */
export function useLoad<T>(load: () => Promise<T>, keys: unknown[]): { value: T | null; error: string; reload: () => void; set: (v: T) => void } {
  const [state, setState] = useState<{ value: T | null; error: string }>({ value: null, error: '' });
  const [n, setN] = useState(0);
  useEffect(() => {
    let live = true;
    load().then(
      (value) => live && setState({ value, error: '' }),
      (e: unknown) => live && setState((s) => ({ value: s.value, error: shownError(e) })),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [n, ...keys]);
  return { ...state, reload: () => setN((x) => x + 1), set: (value: T) => setState({ value, error: '' }) };
}

export const t = translate;

/** A screen's heading with its way back. */
export function Head({ back, onBack, title }: { back: string; onBack: () => void; title: string }) {
  return (
    <header className="tch-head">
      <button type="button" className="page-back" onClick={onBack}>
        ‹ {back}
      </button>
      <h1>{title}</h1>
    </header>
  );
}

/** Where a newly made course's Kelmhub project is, or why none was made. */
export const projectLine = (project: { repo?: string; error?: string } | undefined) => (project?.repo ? t('nc.madeProject', { repo: project.repo }) : t('nc.madeNoProject', { why: project?.error ?? '' }));

/** The file a chooser gave, or null with `tooBig` said and the choice cleared when it is over `max` bytes. */
export function pickedFile(e: ChangeEvent<HTMLInputElement>, max: number, tooBig: string, say: (text: string) => void): File | null {
  const f = e.target.files?.[0] ?? null;
  if (f && !fitsLimit(f.size, max)) {
    say(tooBig);
    e.target.value = '';
    return null;
  }
  say('');
  return f;
}
