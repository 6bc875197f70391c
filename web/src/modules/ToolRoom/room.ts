// The tool room's words and moves: names and notes of tools and packages, the strip's menu, opening a package again
// and leaving the room.
import { isWebAddress } from '../../platform';
import { openUrl } from '../../frame/core/window';
import { toolAbout, toolName, translate } from '../../i18n/lang';
import { comfortTheme, storedComfort, storedTheme } from '../../frame/Looks';
import { errorText } from '../../frame/apiCore';
import { navHooks, navStore, stepHistory, type MenuItem, type View } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { endTrial, openPackage as openPackageView } from '../../frame/core/library';
import { showShell, toolNav as coreToolNav } from '../../frame/core/shell';
import { toolUrl } from '../../frame/core/signin';

/** A service of the environment, as the studio state lists it. */
export interface Service {
  id: string;
  name?: string;
  about?: string;
  home?: string;
}

export interface LibItem {
  id: string;
  name?: string;
  net?: unknown;
}

const text = (v: unknown) => (typeof v === 'string' ? v : '');

export function libraryItem(lib: unknown, id: string): LibItem | null {
  const items = lib && typeof lib === 'object' ? (lib as { items?: unknown }).items : null;
  if (!Array.isArray(items)) return null;
  const item = items.find((i) => !!i && typeof i === 'object' && (i as LibItem).id === id) as LibItem | undefined;
  return item ?? null;
}

export function roomName(view: View, tool: Service | null, lib: unknown): string {
  const id = text(view.id);
  if (view.kind === 'pkg') return text(libraryItem(lib, id)?.name) || id;
  return tool ? toolName(tool.id, text(tool.name) || tool.id) : id;
}

export function stateLine(tool: Service): string {
  return toolAbout(tool.id, text(tool.about));
}

export function packageNote(trial: boolean, item: LibItem | null): string {
  if (trial) return translate('lib.trialNote');
  const hosts = Array.isArray(item?.net) ? (item.net as unknown[]).filter((h): h is string => typeof h === 'string' && h !== '') : [];
  return hosts.length ? translate('lib.lockedSome', { hosts: hosts.join(', ') }) : translate('lib.lockedNone');
}

function showError(e: unknown): void {
  navStore.set({ error: errorText(e) });
}

export function toolNav(action: 'home' | 'back' | 'forward' | 'reload'): void {
  coreToolNav(action).catch(showError);
}

/** Opens an address outside the studio; only web addresses leave it. */
export function openOutside(address: string): void {
  if (isWebAddress(address)) openUrl(address).catch(() => { /* the core refuses only addresses the opener may not open, and only web addresses reach here */ });
}

/** Switches the repository service to its new appearance and shows the project its address names. */
export async function newKelmhubLook(): Promise<void> {
  try {
    localStorage.setItem('kelm-kelmhub-look', 'new');
  } catch {
    // the look then lasts only for this page
  }
  const address = await toolUrl('kelmhub').catch(() => null);
  showShell().catch(() => { /* the shell view comes forward again on the next change of view */ });
  const project = typeof address === 'string' ? projectOf(address) : null;
  go(project ? { kind: 'kelmhub', project } : { kind: 'kelmhub' });
}

/** The repository project that an address of the repository service names: its first two path segments. */
export function projectOf(address: string): { owner: string; name: string } | null {
  try {
    const [owner, name] = new URL(address).pathname.split('/').filter(Boolean);
    return owner && name ? { owner: decodeURIComponent(owner), name: decodeURIComponent(name) } : null;
  } catch {
    return null;
  }
}

export function stripMenu(tool: Service, name: string): MenuItem[] {
  const items: MenuItem[] = [{ label: translate('nav.toolHome', { tool: name }), action: () => toolNav('home') }];
  if (tool.home && isWebAddress(tool.home)) {
    const home = tool.home;
    items.push({ label: translate('strip.openBrowser'), action: () => openOutside(home), kind: 'out' });
  }
  if (tool.id === 'kelmhub') items.push({ label: translate('gh.lookNew'), action: () => void newKelmhubLook() });
  return items;
}

const SCALES: Record<string, number> = { standard: 1, large: 1.25, larger: 1.5, largest: 2 };

/** The display settings a package view is opened with: the person's theme and text size. */
export function packageLooks(): { theme: string; scale: number } {
  const t = storedTheme();
  const comfort = storedComfort();
  const dark = typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
  const chosen = t === 'system' ? (comfortTheme(comfort) ?? (dark ? 'dark' : 'light')) : t;
  const theme = chosen === 'contrast' ? 'hc' : chosen === 'contrast-dark' ? 'hcd' : chosen;
  return { theme, scale: SCALES[text(comfort?.size)] ?? 1 };
}

export function openPackage(id: string, trial: boolean, lang: string | null): Promise<unknown> {
  return openPackageView({ id, trial, ...(lang === null ? {} : { lang }), ...packageLooks() });
}

/** Leaves a package for its Library entry, ending its trial first. */
export async function leavePackage(view: View): Promise<void> {
  const id = text(view.id);
  if (view.trial) await endTrial(id).catch(() => { /* leaving must not wait on it: the person leaves the trial either way */ });
  showShell().catch(() => { /* the shell view comes forward again on the next change of view */ });
  go({ kind: 'library', item: id });
}

/** Leaves the room: one step back when there is one, else a package for its Library entry, else Home. */
export async function leaveRoom(view: View): Promise<void> {
  const s = navStore.get();
  if (stepHistory(s.hist, -1, view).step) navHooks.goHist(-1);
  else if (view.kind === 'pkg') await leavePackage(view);
  else go({ kind: 'home' });
}

/** One leave at a time: a second press while one runs, or straight after it, does nothing. */
export function createLeaver(leave: (view: View) => Promise<void> = leaveRoom, settle = 300) {
  let running = false;
  return async (view: View): Promise<void> => {
    if (running) return;
    running = true;
    try {
      await leave(view);
    } finally {
      setTimeout(() => {
        running = false;
      }, settle);
    }
  };
}
