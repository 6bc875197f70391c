// The environment the studio is in, read from the studio state: its id, name, tools and course-server box.

export interface EnvTool {
  id: string;
  name: string;
  start: string;
  outside: boolean;
}

export interface Env {
  id: string;
  name: string;
  tools: EnvTool[];
  box: { domain: string; verified: boolean; fingerprint: string } | null;
  /** The live call's media services this deployment allows (absent from an older core). */
  media?: string[];
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');

export function currentEnvironment(state: Record<string, unknown> | null): Env | null {
  if (!state || !Array.isArray(state.environments)) return null;
  const raw = (state.environments as Record<string, unknown>[]).find((e) => e && e.id === state.environment);
  if (!raw) return null;
  const tools = (Array.isArray(raw.tools) ? (raw.tools as Record<string, unknown>[]) : [])
    .filter((t) => t && typeof t.id === 'string')
    .map((t) => ({ id: str(t.id), name: str(t.name) || str(t.id), start: str(t.start), outside: t.outside === true }));
  const b = raw.box as Record<string, unknown> | null | undefined;
  const box = b && typeof b === 'object' ? { domain: str(b.domain), verified: b.verified === true, fingerprint: str(b.fingerprint) } : null;
  const media = Array.isArray(raw.media) ? raw.media.filter((m): m is string => typeof m === 'string') : undefined;
  return { id: str(raw.id), name: str(raw.name), tools, box, ...(media ? { media } : {}) };
}

// The beta ends with 2026 in India (UTC+05:30); the clock is read once, when the page loads.
export const BETA_ENDS = Date.UTC(2026, 11, 31, 23, 59, 59) - 5.5 * 3600_000;
const LOADED_AT = Date.now();
export const betaShown = (loadedAt = LOADED_AT) => loadedAt <= BETA_ENDS;
