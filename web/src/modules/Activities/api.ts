// The server calls of class activities and the charrette, the page's one activity cache, the error line of these
// screens, the polling that pauses while the page is hidden, and drawings turned into pictures.
import { api, toApiError, type ErrorTextOptions } from '../../frame/apiCore';
import { ActivityCache, type ActivityAnswer, type ActivityKind, type Charrette } from './rules';

const course = (slug: string) => `/v1/courses/${encodeURIComponent(slug)}`;

export const activities = new ActivityCache((slug) => api<ActivityAnswer>(`${course(slug)}/activity?items=1`));

export interface StartBody {
  kind: ActivityKind;
  mode: 'live' | 'anytime';
  minutes: number | null;
  until: string | null;
  group: 'class' | 'teams' | 'mixed';
  object: string;
}

export type AddBody =
  | { type: 'sketch'; round: number; img: string }
  | { type: 'part'; fig: number; part: number; img: string; edge?: string }
  | { type: 'word'; text: string }
  | { type: 'jugaad'; text: string; img: string | null }
  | { type: 'kolam'; text: string; img: string }
  | { type: 'reply'; to: string | number; text: string };

const post = <T = unknown>(path: string, body: unknown) => api<T>(path, { method: 'POST', body });

export const activityCalls = {
  start: (slug: string, body: StartBody) => post(`${course(slug)}/activity`, body),
  unfold: (slug: string) => post(`${course(slug)}/activity`, { action: 'unfold' }),
  end: (slug: string) => post(`${course(slug)}/activity`, { action: 'end' }),
  add: (slug: string, body: AddBody) => post(`${course(slug)}/activity`, { action: 'add', ...body }),
  takeBack: (slug: string, id: string | number) => post(`${course(slug)}/activity`, { action: 'takeback', id }),
  here: (slug: string, on: boolean) => post(`${course(slug)}/activity/here`, { on }),
  picture: (slug: string, id: string | number, edge = false) => api<{ mime?: string; data?: string }>(`${course(slug)}/activity/item/${encodeURIComponent(String(id))}${edge ? '?edge=1' : ''}`),
  keep: (slug: string, img: string, text: string) => post(`${course(slug)}/activity/keep`, { kind: 'kolam', img, text }),
  phone: (slug: string) => post<{ url?: string; until?: number }>(`${course(slug)}/activity/phone`, {}),
  startCharrette: (slug: string, brief: string, minutes: number) => post(`${course(slug)}/charrette`, { brief, minutes }),
  endCharrette: (slug: string) => post(`${course(slug)}/charrette`, { action: 'end' }),
};

/** A failure as these screens show it: the sign-in message, or the failure's words. */
export const ACT_ERRORS: ErrorTextOptions = { signedOut: 'look.signedOut' };

export const isConflict = (e: unknown): boolean => toApiError(e).status === 409;

/** The charrette of a course's live state, when one is set. */
export function readCharrette(v: unknown): Charrette | null {
  const c = v && typeof v === 'object' ? (v as Record<string, unknown>) : null;
  if (!c || typeof c.brief !== 'string' || typeof c.end !== 'number') return null;
  return { brief: c.brief, end: c.end, myEnd: typeof c.myEnd === 'number' ? c.myEnd : null, byName: typeof c.byName === 'string' ? c.byName : undefined };
}

/**
 * Runs `task` at once and then `period()` ms after each run has settled, while the page is visible; stops while it is
 * hidden and runs at once when it is shown again. The period is asked after the run, so it follows what it read.
 */
export function pollWhileVisible(task: () => unknown, period: () => number): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let round = 0;
  const visible = () => typeof document === 'undefined' || document.visibilityState !== 'hidden';
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    round++;
  };
  const run = () => {
    stop();
    if (!visible()) return;
    const mine = round;
    void Promise.resolve()
      .then(task)
      .catch(() => { /* each task shows its own failures; the poll only keeps running */ })
      .then(() => {
        if (mine === round) timer = setTimeout(run, period());
      });
  };
  const onChange = () => (visible() ? run() : stop());
  document.addEventListener('visibilitychange', onChange);
  run();
  return () => {
    stop();
    document.removeEventListener('visibilitychange', onChange);
  };
}

/** A canvas as JPEG base64 (no data: prefix), the quality lowered by 0.1 while the text is over 500,000 characters. */
export function canvasJpeg(canvas: HTMLCanvasElement, quality = 0.8): string {
  let q = quality;
  const at = (quality: number) => {
    const url = canvas.toDataURL('image/jpeg', quality);
    return url.slice(url.indexOf(',') + 1);
  };
  let text = at(q);
  while (text.length > 500_000 && q > 0.3) {
    q = Math.round((q - 0.1) * 10) / 10;
    text = at(q);
  }
  return text;
}
