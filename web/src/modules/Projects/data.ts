// The project pages' calls: the list, a project's summary and tabs, the copy from GitHub, the code reader's readiness
// (asked once per page life) and the thumbnails (each picture at a version fetched once per page life).
import { studioStore } from '../../frame/kit3';
import { renderSheetPicture } from '../../frame/sheet';
import { fileText, type FileAnswer, type PictureSource, type Version } from '../Versions';
import { versionPictures, type ProjectFile, type ProjectRow } from './rules';
import { codeReaderReady, kelmProject, type ProjectAsk } from '../../frame/core/projects';
import { api } from '../../frame/apiCore';

export interface Info {
  project: { owner: string; name: string; kind: string; private?: boolean; parent?: string | { owner?: string; name?: string }; url?: string; defaultBranch?: string };
  head?: { sha: string; at: string; message: string };
  checks?: { state: string };
  files: ProjectFile[];
  truncated?: boolean;
}

export interface HistoryVersion {
  sha: string;
  message: string;
  author: string;
  at: string;
  checks?: { state: string };
  files: { path: string; status?: string }[];
}

export interface Run {
  sha: string;
  context: string;
  state: string;
  message: string;
  at: string;
  description?: string;
  url?: string;
}

const arr = <T>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);
const obj = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {});

export const project = (owner: string, repo: string, what: string, more: Omit<ProjectAsk, 'owner' | 'repo' | 'what'> = {}) => kelmProject({ owner, repo, what, ...more });

export async function listProjects(): Promise<ProjectRow[]> {
  return arr<ProjectRow>(obj(await api('/v1/projects')).projects);
}

export async function projectInfo(owner: string, name: string): Promise<Info> {
  const v = obj(await project(owner, name, 'info'));
  return { ...(v as unknown as Info), files: arr<ProjectFile>(v.files) };
}

export async function history(owner: string, name: string, page: number): Promise<{ versions: HistoryVersion[]; more: boolean }> {
  const v = obj(await project(owner, name, 'history', { page }));
  return { versions: arr<HistoryVersion>(v.versions).map((h) => ({ ...h, files: arr(h.files) })), more: v.more === true };
}

export async function checkRuns(owner: string, name: string): Promise<Run[]> {
  return arr<Run>(obj(await project(owner, name, 'checks')).runs);
}

export async function people(owner: string, name: string): Promise<{ ownerName: string; people: { name: string; username: string }[] }> {
  const v = obj(await project(owner, name, 'people'));
  return { ownerName: typeof v.ownerName === 'string' ? v.ownerName : '', people: arr(v.people) };
}

export async function fromGithub(url: string): Promise<ProjectRow> {
  return obj(await api('/v1/projects/from-github', { method: 'POST', body: { url } })).project as ProjectRow;
}

// A reader that answered is kept for the page; one that did not (not up yet, or the network was slow) is asked
// again the next time.
let reader: Promise<boolean> | null = null;
export function readerReady(): Promise<boolean> {
  reader ??= codeReaderReady()
    .then(
      (v) => v === true,
      () => false,
    )
    .then((ok) => {
      if (!ok) reader = null;
      return ok;
    });
  return reader;
}

/** A project's pictures for the versions screen, with its messages as the pages show them. */
export function projectSource(owner: string, name: string, files: ProjectFile[], say: (m: string) => string): PictureSource {
  return {
    pictures: async () => versionPictures(files).map((path) => ({ path })),
    versions: async (path) => arr<Version>(obj(await project(owner, name, 'versions', { path })).versions),
    file: async (path, sha) => (await project(owner, name, 'file', { path, sha })) as FileAnswer,
    say,
  };
}

const thumbs = new Map<string, Promise<string | null>>();

/** A picture at a version as a picture address; a failed fetch is forgotten so a later showing tries again. */
export function thumbnail(owner: string, name: string, sha: string, path: string): Promise<string | null> {
  const key = [owner, name, sha, path].join('\u0000');
  let p = thumbs.get(key);
  if (!p) {
    p = (project(owner, name, 'file', { path, sha }) as Promise<FileAnswer>).then((f) => (/\.excalidraw$/i.test(path) ? renderSheetPicture(fileText(f)) : `data:${f.mime};base64,${f.data}`));
    thumbs.set(key, p);
    p.catch(() => thumbs.delete(key));
  }
  return p;
}

// Emptied with the other cached server data: when the person signs out.
studioStore.subscribe(() => {
  if (!studioStore.get().signedIn) thumbs.clear();
});
