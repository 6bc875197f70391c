// Facts the frame draws from the studio state: the current environment, its badge, its tools and the beta chip.
import { translate } from '../../i18n/lang';
import { isWebAddress } from '../../platform';

export { currentEnvironment, type Env, type EnvTool } from '../../frame/environment';
import type { Env, EnvTool } from '../../frame/environment';

/** The companion pages are a draft still under review: only the environment "dev" offers them. */
export function companionOffered(env: Env | null): boolean {
  return env?.id === 'dev';
}

/** The tools of the environment the studio opens in its own views, in the environment's order. */
export function openableTools(env: Env | null): EnvTool[] {
  return env ? env.tools.filter((t) => !t.outside) : [];
}

export interface Badge {
  text: string;
  title?: string;
}

/** No badge on the built-in environment; an added server shows its domain, flagged while not verified. */
export function envBadge(env: Env | null, t: (key: string, values?: Record<string, unknown>) => string = translate): Badge | null {
  if (!env || env.id === 'production') return null;
  if (env.box) {
    if (env.box.verified) return { text: env.box.domain };
    return {
      text: `${env.box.domain} · ${t('srv.unverified')}`,
      title: t('srv.badgeTitle', { domain: env.box.domain, fp: env.box.fingerprint }),
    };
  }
  return { text: env.name };
}

export { BETA_ENDS, betaShown } from '../../frame/environment';

/**
 * An address for the lessons service: a path is taken on the lessons tool's own site; only http(s) addresses are
 * opened. The detail is an address, or {url, pane}.
 */
export function lessonsAddress(detail: unknown, env: Env | null): string | null {
  const raw = typeof detail === 'string' ? detail : detail && typeof detail === 'object' ? (detail as { url?: unknown }).url : null;
  if (typeof raw !== 'string' || !raw) return null;
  const lessons = env?.tools.find((t) => t.id === 'lessons');
  try {
    const u = new URL(raw, lessons?.start || undefined).href;
    return isWebAddress(u) ? u : null;
  } catch {
    return null;
  }
}

export interface ContentFacts {
  view: { kind: string };
  signedIn: boolean;
  /** A crit room is open over the view. */
  critOpen: boolean;
  /** Panels are shown full, so a room covers the content area as a tool does. */
  panelFull: boolean;
}

/** A tool or package always covers the content area; a room, sealed system or crit room only with panels full. */
export function covering(f: ContentFacts): boolean {
  if (f.view.kind === 'tool' || f.view.kind === 'pkg') return true;
  return f.panelFull && roomInFront(f);
}

const roomInFront = (f: ContentFacts) => f.view.kind === 'room' || f.view.kind === 'sealed' || f.critOpen;

/** The content area's classes: Home's ground when signed out, room for the studio bar, a room beside the page. */
export function contentClasses(f: ContentFacts): string {
  const c = ['content'];
  if (f.view.kind === 'home' && !f.signedIn) c.push('has-ground');
  // The studio bar shows while signed in, unless a crit room is open.
  if (f.signedIn && !f.critOpen) c.push('has-bar');
  if (roomInFront(f) && !covering(f)) c.push('has-room');
  return c.join(' ');
}
