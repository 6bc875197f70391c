// Where the versions screen reads pictures from: a course room's project through the room commands, or a source that
// another screen hands it. Files fetched once are kept while the screen is open.
import { currentLocale } from '../i18n/lang';
import { projectFile, projectPictures, projectVersions } from './core/projects';

export interface Version {
  sha: string;
  at: string;
  message: string;
}

export interface FileAnswer {
  mime: string;
  data: string;
}

export interface PictureSource {
  pictures(): Promise<{ path: string }[]>;
  versions(path: string): Promise<Version[]>;
  file(path: string, sha: string): Promise<FileAnswer>;
  say?(message: string): string;
}

const list = <T>(v: unknown, key: string): T[] => {
  const l = v && typeof v === 'object' ? (v as Record<string, unknown>)[key] : null;
  return Array.isArray(l) ? (l as T[]) : [];
};

/** The room's own project, read through the core's room commands. */
export function roomSource(room: string): PictureSource {
  return {
    pictures: async () => list<{ path: string }>(await projectPictures(room), 'pictures'),
    versions: async (path) => list<Version>(await projectVersions(room, path), 'versions'),
    file: (path, sha) => projectFile<FileAnswer>(room, path, sha),
  };
}

/** Files by path and version, each fetched at most once (a fetch in flight is shared). */
export function fileCache(source: PictureSource) {
  const kept = new Map<string, Promise<FileAnswer>>();
  return (path: string, sha: string): Promise<FileAnswer> => {
    const key = `${sha}\u0000${path}`;
    let p = kept.get(key);
    if (!p) {
      p = source.file(path, sha);
      kept.set(key, p);
      // a failed fetch may be asked again
      p.catch(() => kept.delete(key));
    }
    return p;
  };
}

/** The picture selected on opening: the one asked for, else the Easel's sheet, else the first. */
export function firstPicture(paths: string[], wanted?: string): string | null {
  if (wanted && paths.includes(wanted)) return wanted;
  if (paths.includes('sketchbook/easel.excalidraw')) return 'sketchbook/easel.excalidraw';
  return paths[0] ?? null;
}

/** A version's label: short weekday, day, short month, hour and minute, in the page's language. */
export function versionLabel(at: string, locale: string = currentLocale()): string {
  const d = new Date(at);
  if (Number.isNaN(d.getTime())) return at;
  return d.toLocaleString(locale, { weekday: 'short', day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
}

export const isScenePath = (path: string) => /\.excalidraw$/i.test(path);

/** A file answer's bytes as UTF-8 text. */
export function fileText(f: FileAnswer): string {
  const bin = atob(f.data);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return new TextDecoder().decode(bytes);
}

export const dataAddress = (f: FileAnswer) => `data:${f.mime};base64,${f.data}`;

/** The failure's words: a missing project asks the person to start it first. */
export function failureKey(text: string): { key: string; e?: string } {
  return text.includes('(404)') ? { key: 'ver.noProject' } : { key: 'ver.fail', e: text };
}

export const failText = (e: unknown) => (typeof e === 'string' ? e : e instanceof Error ? e.message : String(e)).replace(/^Error: /, '');

/** One side of a comparison: its picture (none while it loads), its label, and whether it is gone. */
export interface Side {
  picture: string | null;
  label: string;
  gone?: boolean;
}
