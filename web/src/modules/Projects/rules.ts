// The Kelmhub project pages' rules: names and messages as shown, the parts of a project, check states and runs,
// sizes, the projects list's choice, search and order, the Work tab's pieces and the addresses the pages build.
// Nothing here calls the core.

export type Kind = 'own' | 'team' | 'adaptation' | 'course' | 'shared' | 'github';
export type Show = 'all' | 'yours' | 'courses' | 'shared' | 'github';

export interface ProjectRow {
  owner: string;
  name: string;
  kind: string;
  private?: boolean;
  description?: string;
  updated?: string;
  empty?: boolean;
  url?: string;
}

export interface ProjectFile {
  path: string;
  size?: number;
}

/** A word of the catalogue with its values, or a text shown as it is. */
export type Words = { key: string; values?: Record<string, string> } | string;

const PICTURE = /\.(png|jpe?g|webp|gif|svg|excalidraw)$/i;
const CODE = /\.(py|pyw|sql|ts|mts|cts|js|mjs|cjs|tsx|jsx)$/i;
const RASTER = /\.(png|jpe?g|webp)$/i;

export const isPicturePath = (path: string) => PICTURE.test(path);
export const isCodePath = (path: string) => CODE.test(path);

/** A project's name as titles and rows show it. */
export function displayName(name: string): string {
  const gh = /^github--([^-].*)$/.exec(name);
  if (gh && gh[1]!.includes('--')) return gh[1]!.replace('--', '/');
  const words = name
    .replace(/^course-/, '')
    .replace(/-team-[0-9a-f]{6}$/, '')
    .split(/[-_]/)
    .filter(Boolean);
  return words.map((w) => w[0]!.toUpperCase() + w.slice(1)).join(' ');
}

// Letters of a fixed prefix in either case, for a pattern whose own part must keep its case.
const anyCase = (text: string) => text.replace(/[a-z]/gi, (c) => `[${c.toLowerCase()}${c.toUpperCase()}]`);

const MESSAGES: [RegExp, string, string[]][] = [
  [/^Sketchbook: easel$/i, 'gh.m.easel', []],
  [/^Sketchbook: idea ([a-z])$/i, 'gh.m.idea', ['l']],
  // the tool id is lower case
  [new RegExp(`^${anyCase('Sketchbook: marked-')}([a-z]+)$`), 'gh.m.marked', ['tool']],
  [/^Precedent shelf: [\s\S]*$/i, 'gh.m.shelf', []],
  [/^Pinned for the studio walk: ([\s\S]+)$/i, 'gh.m.pinned', ['title']],
  [/^Look: ([\s\S]+)$/i, 'gh.m.look', ['q']],
  [/^Pin [^:]+: marks from ([\s\S]+) \(studio walk\)$/i, 'gh.m.marks', ['who']],
  [/^Pin [^:]+: hidden from the class wall by ([\s\S]+)$/i, 'gh.m.hidden', ['who']],
  [/^Pin [^:]+: shown again on the class wall by ([\s\S]+)$/i, 'gh.m.shown', ['who']],
  [/^Pin [^:]+: on the class wall$/i, 'gh.m.wallOn', []],
  [/^Pin [^:]+: off the class wall$/i, 'gh.m.wallOff', []],
  [/^Pin [^:]+: unpinned$/i, 'gh.m.unpinned', []],
  [/^Look [^:]+: a reply from ([\s\S]+)$/i, 'gh.m.reply', ['who']],
  [/^Look [^:]+: closed$/i, 'gh.m.closed', []],
  [/^Initial commit$/i, 'gh.m.start', []],
];

/** A version's stored message as the pages show it. */
export function messageWords(message: string): Words {
  for (const [re, key, names] of MESSAGES) {
    const m = re.exec(message);
    if (!m) continue;
    const values: Record<string, string> = {};
    names.forEach((n, i) => (values[n] = m[i + 1]!));
    return { key, values };
  }
  return message;
}

const PIECE_TOOLS: Record<string, string> = { ai: 'AI', lessons: 'Lessons', design: 'Design', sketch: 'Sketch', kelmhub: 'Kelmhub' };

/** The date and time of a looks or pins folder named YYYYMMDD-HHMM..., or null. */
export function pieceStamp(path: string): Date | null {
  const [first, second] = path.split('/');
  if ((first !== 'looks' && first !== 'pins') || !second) return null;
  const m = /^(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})/.exec(second);
  if (!m) return null;
  const [y, mo, d, h, mi] = m.slice(1).map(Number) as [number, number, number, number, number];
  return new Date(y, mo - 1, d, h, mi);
}

/** A picture's name in the Work tab; a dated looks or pins folder is named by `dated` with its date. */
export function pieceName(path: string): Words | { date: Date } {
  const stamp = pieceStamp(path);
  if (stamp) return { date: stamp };
  const last = path.slice(path.lastIndexOf('/') + 1);
  const dot = last.lastIndexOf('.');
  const bare = dot > 0 ? last.slice(0, dot) : last;
  if (bare === 'easel') return { key: 'gh.piece.easel' };
  const marked = /^marked-(.+)$/.exec(bare);
  if (marked) return { key: 'gh.piece.marked', values: { tool: PIECE_TOOLS[marked[1]!] ?? marked[1]! } };
  return bare.replace(/[-_]+/g, ' ');
}

export const PARTS = ['sketchbook', 'pins', 'looks', 'precedents', 'members', 'lessons'] as const;

/** The part a path is in: its first folder, or '' for the main folder. */
export function partOf(path: string): string {
  const slash = path.indexOf('/');
  return slash > 0 ? path.slice(0, slash) : '';
}

export function partWords(part: string): Words {
  if (part === '') return { key: 'gh.part.top' };
  return (PARTS as readonly string[]).includes(part) ? { key: `gh.part.${part}` } : part;
}

export const STATES = ['success', 'failure', 'error', 'pending', 'warning'] as const;

/** A check state's chip: its words and colour. */
export function stateChip(state: string): { words: Words; tone: 'live' | 'dev' | 'teach' } {
  const words: Words = (STATES as readonly string[]).includes(state) ? { key: `gh.state.${state}` } : state;
  const tone = state === 'success' ? 'live' : state === 'failure' || state === 'error' ? 'dev' : 'teach';
  return { words, tone };
}

const EVENTS: Record<string, string> = { push: 'gh.run.push', pull_request: 'gh.run.pr', manual: 'gh.run.manual', cron: 'gh.run.cron', tag: 'gh.run.tag' };

/** A check run's name: the workflow and what started it, or the context as it is. */
export function runName(context: string): { workflow: Words; event: Words } | string {
  const m = /^ci\/woodpecker\/([a-z_]+)\/(.+)$/.exec(context);
  if (!m) return context;
  const workflow: Words = m[2] === 'woodpecker' ? { key: 'gh.run.main' } : m[2]!;
  const event: Words = EVENTS[m[1]!] ? { key: EVENTS[m[1]!]! } : m[1]!;
  return { workflow, event };
}

/** A file's size: MB with one decimal above 1 MiB, rounded KB above 1 KiB, else bytes. */
export function sizeText(bytes: number): string {
  if (bytes > 1_048_576) return `${(bytes / 1_048_576).toFixed(1)} MB`;
  if (bytes > 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${bytes} B`;
}

const SHOWN_KINDS: Record<Exclude<Show, 'all'>, readonly string[]> = {
  yours: ['own', 'team', 'adaptation'],
  courses: ['course'],
  shared: ['shared'],
  github: ['github'],
};

export const isYours = (p: ProjectRow) => SHOWN_KINDS.yours.includes(p.kind);

/** The projects the choice and the search let through, newest first (a missing date last). */
export function shownProjects(projects: ProjectRow[], show: Show, search: string): ProjectRow[] {
  const words = search.toLowerCase().split(/\s+/).filter(Boolean);
  const kept = projects.filter((p) => {
    if (show !== 'all' && !SHOWN_KINDS[show].includes(p.kind)) return false;
    const hay = `${displayName(p.name)} ${p.owner} ${p.description ?? ''}`.toLowerCase();
    return words.every((w) => hay.includes(w));
  });
  return sortByUpdated(kept);
}

export function sortByUpdated(projects: ProjectRow[]): ProjectRow[] {
  return [...projects].sort((a, b) => {
    if (!a.updated) return b.updated ? 1 : 0;
    if (!b.updated) return -1;
    return a.updated < b.updated ? 1 : a.updated > b.updated ? -1 : 0;
  });
}

/** " · team" or " · course materials" after a row's name, or nothing. */
export function nameSuffixKey(p: ProjectRow): string | null {
  if (p.kind === 'team') return 'side.teamWord';
  if (p.kind === 'course' && p.name.startsWith('course-') && p.name !== 'course-starter') return 'gh.courseWord';
  return null;
}

/** The pictures the versions screen offers: picture paths, without a JPEG that stands beside its drawing. */
export function versionPictures(files: ProjectFile[]): string[] {
  const paths = files.map((f) => f.path).filter(isPicturePath);
  const drawings = new Set(paths.filter((p) => /\.excalidraw$/i.test(p)).map((p) => p.replace(/\.excalidraw$/i, '')));
  return paths.filter((p) => !(/\.jpe?g$/i.test(p) && drawings.has(p.replace(/\.jpe?g$/i, ''))));
}

export interface Piece {
  path: string;
  /** The picture its thumbnail shows: the folder's sheet for a looks or pins piece, when there is one. */
  thumb: string;
}

/** The Work tab's pieces grouped by part, in the parts' order, then other folders, then the main folder. */
export function workGroups(files: ProjectFile[]): { part: string; pieces: Piece[] }[] {
  const all = new Set(files.map((f) => f.path));
  const folderOf = (p: string) => {
    const [first, second] = p.split('/');
    return (first === 'looks' || first === 'pins') && second !== undefined && p.split('/').length > 2 ? `${first}/${second}` : null;
  };
  const seen = new Map<string, string[]>();
  const pieces: string[] = [];
  for (const p of versionPictures(files)) {
    const folder = folderOf(p);
    if (!folder) {
      pieces.push(p);
      continue;
    }
    if (!seen.has(folder)) seen.set(folder, []);
    seen.get(folder)!.push(p);
  }
  for (const list of seen.values()) pieces.push(list.find((p) => RASTER.test(p)) ?? list[0]!);
  pieces.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const rank = (part: string) => {
    const i = (PARTS as readonly string[]).indexOf(part);
    return i >= 0 ? i : part === '' ? PARTS.length + 1 : PARTS.length;
  };
  const groups = new Map<string, Piece[]>();
  for (const p of pieces) {
    const part = partOf(p);
    const folder = folderOf(p);
    const sheet = folder ? `${folder}/sheet.excalidraw` : null;
    if (!groups.has(part)) groups.set(part, []);
    groups.get(part)!.push({ path: p, thumb: sheet && all.has(sheet) ? sheet : p });
  }
  return [...groups.entries()]
    .sort(([a], [b]) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0))
    .map(([part, list]) => ({ part, pieces: list }));
}

/** The code reader's map of a project, at a version when one is known. */
export function mapAddress(url: string, owner: string, name: string, sha?: string): string {
  const base = url.replace(/\/+$/, '').split('/').slice(0, -2).join('/');
  return `${base}/-/reader/map?repo=${encodeURIComponent(`${owner}/${name}`)}${sha ? `&ref=${sha}` : ''}`;
}

/** A file's classic page. */
export function classicFileAddress(url: string, branch: string, path: string): string {
  return `${url.replace(/\/+$/, '')}/src/branch/${encodeURIComponent(branch)}/${path.split('/').map(encodeURIComponent).join('/')}`;
}

export const readerAddress = (url: string, branch: string, path: string) => `${classicFileAddress(url, branch, path)}#kelm-blocks`;

