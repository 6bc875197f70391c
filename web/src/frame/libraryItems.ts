// The Library's listing as the shell holds it, read into the items the places and the teaching pages show.

export interface LibItem {
  id: string;
  name: string;
  kind: string;
  pinnable: boolean;
  site: boolean;
}

/** The Library's listing as the shell holds it. */
export function readLibrary(lib: unknown): LibItem[] {
  const items = lib && typeof lib === 'object' ? (lib as { items?: unknown }).items : null;
  return (Array.isArray(items) ? items : [])
    .map((v) => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {}))
    .filter((i) => typeof i.id === 'string' && typeof i.name === 'string' && i.name)
    .map((i) => ({ id: i.id as string, name: i.name as string, kind: typeof i.kind === 'string' ? i.kind : '', pinnable: i.pinnable === true, site: i.site === true || i.kind === 'site' }));
}

/** The Library's tools a page offers: its packages, else its pinnable items that are not sites; at most `max`. */
export function libraryTools(items: readonly LibItem[], max = 8): LibItem[] {
  const packages = items.filter((i) => i.kind === 'package');
  return (packages.length ? packages : items.filter((i) => i.pinnable && !i.site)).slice(0, max);
}
