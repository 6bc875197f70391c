// Files made for the person: the named folders under Documents › Kelm Studio (export_file, export_show) and the lab
// folder (lab_save_file, lab_email_draft). Every screen that writes a file goes through here, so the folder names,
// the overwrite or keep choice and what a failure says are the same everywhere.
import { isWebAddress } from '../platform';
import { bytesBase64 } from './base64';
import { exportFile as coreExportFile, exportShow, type ExportFile } from './core/exports';
import { labEmailDraft, labSaveFile } from './core/lab';
import { studioState } from './core/studioState';

type Translate = (key: string, values?: Record<string, unknown>) => string;

/** The core's folders and the studio's state, as the client reaches them; tests hand in their own. */
export interface ExportsCore {
  studioState: () => Promise<unknown>;
  exportFile: (file: ExportFile) => Promise<unknown>;
  exportShow: (dir: string) => Promise<unknown>;
  labSaveFile: (filename: string, data: string) => Promise<unknown>;
  labEmailDraft: (draft: { to: string; subject: string; body: string; filename: string; mime: string; data: string }) => Promise<unknown>;
}

export const exportsCore: ExportsCore = { studioState, exportFile: coreExportFile, exportShow, labSaveFile, labEmailDraft };

export const OFFICE_EXPORTS = 'Office exports';
export const COURSE_PAPERS = 'Course papers';
export const MEETING_PAPERS = 'Meeting papers';
export const JURY_WORK = 'Jury work';
export const DRAWINGS = 'Drawings';

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** A failure's text without the leading "Error: " the bridge may give it. */
export const withoutErrorWord = (e: unknown) => messageOf(e).replace(/^Error: /, '');

/** Writes one file into a named folder; answers the path written (kept files may get a numbered name). */
export function exportFile(dir: string, name: string, data: string, options: { base64?: boolean; keep?: boolean } = {}, io: ExportsCore = exportsCore): Promise<string> {
  const file: ExportFile = { dir, name, data, base64: options.base64 === true };
  if (options.keep) file.keep = true;
  return io.exportFile(file).then((p) => String(p ?? ''));
}

/** Opens a named folder; only ever a courtesy after a save, so a failure says nothing. */
export function showFolder(dir: string, io: ExportsCore = exportsCore): Promise<void> {
  return io.exportShow(dir).then(
    () => undefined,
    () => undefined,
  );
}

/**
 * A companion page or story written into the companion folder. Asks first unless the computer is known not to be
 * shared; answers null when the person declined, else the path. A failure is thrown without its "Error: " word.
 */
export async function saveCompanionFile(deps: { core?: ExportsCore; confirm: (text: string, ok: string) => Promise<boolean>; t: Translate }, name: string, text: string): Promise<string | null> {
  const io = deps.core ?? exportsCore;
  const shared = await io.studioState().then(
    (st) => (st && typeof st === 'object' ? (st as { shared?: unknown }).shared : undefined),
    () => null,
  );
  if (shared !== false && !(await deps.confirm(deps.t('qovi.sharedAsk'), deps.t('qovi.sharedSave')))) return null;
  const dir = deps.t('qovi.fileDir');
  let path: string;
  try {
    path = await exportFile(dir, name, text, {}, io);
  } catch (e) {
    throw new Error(withoutErrorWord(e), { cause: e });
  }
  await showFolder(dir, io);
  return path;
}

/** Rows of cells as an Office sheet: every field quoted, rows joined by line feeds. */
export const csvJoin = (rows: string[][]): string => rows.map((r) => r.map((v) => `"${v.replace(/"/g, '""')}"`).join(',')).join('\n');

/** An Office sheet (comma-separated text); answers the path, or the file name when the core gave none. */
export async function saveOfficeExport(name: string, text: string, io: ExportsCore = exportsCore): Promise<string> {
  return (await exportFile(OFFICE_EXPORTS, name, text, {}, io)) || name;
}

/**
 * A file the server names (course papers, meeting papers, jury work, the visiting sheet): the core cleans the name,
 * and a second file of the same name is numbered instead of replacing the first (two papers of a meeting may share a
 * name, and neither may be lost). Base64 unless `text` is set; answers the path or the name.
 */
export async function saveServerFile(dir: string, name: string, data: string, io: ExportsCore = exportsCore, text = false): Promise<string> {
  return (await exportFile(dir, name, data, { base64: !text, keep: true }, io)) || name;
}

// --- drawings ---

export type Board = 'a4' | 'a3' | 'laser' | 'phone';

/** The file name of a drawing: the room key cut to what a file name may safely hold, then the board. */
export function drawingName(room: string, board: Board): string {
  const stem = room.replace(/[^A-Za-z0-9-]/g, '').slice(0, 40) || 'drawing';
  return `${stem}-${board}.svg`;
}

/** The last segment of a path, whichever separator the system uses. */
export const lastSegment = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

/** Keeps a drawing next to earlier ones (never replacing them) and opens the folder; answers what to tell the person. */
export async function saveDrawing(room: string, board: Board, svg: string, io: ExportsCore = exportsCore): Promise<{ key: 'vec.savedTo' | 'vec.savedNumbered'; values: { name: string; wanted: string } }> {
  const wanted = drawingName(room, board);
  const name = lastSegment(await exportFile(DRAWINGS, wanted, svg, { keep: true }, io));
  await showFolder(DRAWINGS, io);
  return { key: name === wanted ? 'vec.savedTo' : 'vec.savedNumbered', values: { name, wanted } };
}

// --- the personal data copy ---

const two = (n: number) => String(n).padStart(2, '0');

/** "My data " and the local date and time, to the minute. */
export const myDataFolder = (d: Date) => `My data ${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}${two(d.getMinutes())}`;

export interface MyDataDeps {
  core?: ExportsCore;
  api: <T = unknown>(path: string) => Promise<T>;
  t: Translate;
  /** The person's private teaching notes as text, or null when there are none. */
  teachingNotes?: () => Promise<string | null>;
  /** False when the server has no sketch service. */
  sketch: boolean;
  progress(text: string): void;
}

const COPIED_KINDS = new Set(['own', 'team', 'adaptation']);

/** Copies the person's data and projects into a new folder; answers the folder's path and how many projects failed. */
export async function copyMyData(deps: MyDataDeps, now: Date): Promise<{ where: string; missed: number }> {
  const io = deps.core ?? exportsCore;
  const { t } = deps;
  const dir = myDataFolder(now);
  deps.progress(t('common.loading'));
  const account = await deps.api('/v1/my-data');
  const where = await exportFile(dir, 'account.json', JSON.stringify(account, null, 2), {}, io);
  const has = [t('md.readmeAccount')];
  try {
    const notes = deps.teachingNotes ? await deps.teachingNotes() : null;
    if (notes) {
      await exportFile(dir, 'teaching-notes.txt', notes, {}, io);
      has.push(t('tn.md.readme'));
    }
  } catch {
    // teaching notes are a courtesy; the copy goes on without them
  }
  const listed = await deps.api<{ projects?: unknown }>('/v1/projects');
  const projects = (Array.isArray(listed?.projects) ? listed.projects : [])
    .filter((p): p is { owner: string; name: string; kind: string } => !!p && typeof p.owner === 'string' && typeof p.name === 'string' && COPIED_KINDS.has(p.kind))
    .map(({ owner, name }) => ({ owner, name }));
  const missed: string[] = [];
  for (const [n, p] of projects.entries()) {
    deps.progress(t('md.project', { n: n + 1, of: projects.length, name: p.name }));
    const both = `${p.owner}/${p.name}`;
    try {
      const archive = await deps.api<{ empty?: boolean; data?: string }>(`/v1/projects/${encodeURIComponent(p.owner)}/${encodeURIComponent(p.name)}/archive`);
      if (archive?.empty === true) {
        has.push(`- ${both}: ${t('md.emptyProject')}`);
        continue;
      }
      const file = `project-${p.owner}-${p.name}.zip`;
      await exportFile(dir, file, String(archive?.data ?? ''), { base64: true }, io);
      has.push(`- ${file} (${both})`);
    } catch (e) {
      missed.push(`- ${both}: ${withoutErrorWord(e)}`);
    }
  }
  const readme = [t('md.readmeTitle', { when: now.toLocaleString() }), '', t('md.readmeHas'), ...has, ''];
  if (missed.length) readme.push(t('md.readmeMissed'), ...missed, '');
  readme.push(t('md.readmeNot'), t('md.readmeDesign'));
  if (deps.sketch) readme.push(t('md.readmeSketch'));
  readme.push(t('md.readmeAsk'), '', t('md.readmeFoot'));
  await exportFile(dir, 'README.txt', readme.join('\r\n'), {}, io);
  await showFolder(dir, io);
  return { where: where.slice(0, Math.max(where.lastIndexOf('/'), where.lastIndexOf('\\'))) || where, missed: missed.length };
}

// --- the lab folder ---

/** A file into the lab folder; answers the path written. */
export function saveLabFile(filename: string, data: string, io: ExportsCore = exportsCore): Promise<string> {
  return io.labSaveFile(filename, data).then((p) => String(p ?? ''));
}

export interface LabFile {
  name: string;
  mime: string;
  data: string;
}

export const LAB_MAX_BYTES = 41_943_040;

/** The outline of a course's drawing as the file sent to a lab. */
export function outlineFile(slug: string, svg: string): LabFile {
  return { name: `${slug}-outline.svg`, mime: 'image/svg+xml', data: bytesBase64(new TextEncoder().encode(svg)) };
}

/** The extension a machine checks: after the last ".", lower case ("" when none). */
export const extensionOf = (name: string) => (name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '');

/** Whether a machine that takes `accepts` (extensions; none means any) takes this file. */
export function machineTakes(accepts: readonly string[], name: string): boolean {
  if (accepts.length === 0) return true;
  const ext = extensionOf(name);
  return accepts.some((a) => a.replace(/^\./, '').toLowerCase() === ext);
}

/** A failure of a lab call as the dialog shows it: no leading "Error: ", no trailing status in parentheses. */
export const labErrorText = (e: unknown) => withoutErrorWord(e).replace(/\s*\([^()]*\)\s*$/, '');

export interface LabJob {
  lab: string;
  machine: string;
  course: string;
  material: string;
  size: string;
  quantity: number;
  deadline: string;
  notes: string;
  me: { name: string; email: string };
}

/** The lines of the e-mail to a lab, joined with line feeds. */
export function labMailBody(job: LabJob, t: Translate): string {
  const lines = [t('lab.mailHello', { lab: job.lab }), '', `${t('lab.fMachine')}: ${job.machine}`];
  if (job.material) lines.push(`${t('lab.fMaterial')}: ${job.material}`);
  if (job.size) lines.push(`${t('lab.fSize')}: ${job.size}`);
  lines.push(`${t('lab.fQuantity')}: ${job.quantity}`);
  if (job.deadline) lines.push(`${t('lab.fDeadline')}: ${job.deadline}`);
  lines.push(`${t('lab.fCourse')}: ${job.course}`);
  if (job.notes) lines.push('', job.notes);
  lines.push('', job.me.email ? `${job.me.name} <${job.me.email}>` : job.me.name, t('lab.mailFoot'));
  return lines.join('\n');
}

export const NOT_A_WEB_FORM = 'The lab’s booking form is not a web address.';

/**
 * The lab's booking form with the job filled in where the form names a field. Only http and https addresses are
 * opened: a form address from the server must not start a program of another scheme on this computer.
 */
export function labFormAddress(url: string, fields: Record<string, unknown> | null | undefined, job: LabJob): string {
  if (!isWebAddress(url)) throw new Error(NOT_A_WEB_FORM);
  if (!fields || Object.keys(fields).length === 0) return url;
  const u = new URL(url);
  const values: Record<string, string> = {
    course: job.course,
    machine: job.machine,
    material: job.material,
    size: job.size,
    quantity: String(job.quantity),
    deadline: job.deadline,
  };
  for (const [what, value] of Object.entries(values)) {
    const param = fields[what];
    if (typeof param === 'string' && param && value) u.searchParams.set(param, value);
  }
  return u.toString();
}

/** The e-mail draft to a lab with the job file; answers the draft's path. */
export function makeLabDraft(to: string, subject: string, body: string, file: LabFile, io: ExportsCore = exportsCore): Promise<string> {
  return io.labEmailDraft({ to, subject, body, filename: file.name, mime: file.mime, data: file.data }).then((p) => String(p ?? ''));
}

// --- rescue saves of what came from the phone but could not be placed ---

/** The file name of a field-kit item by its type. */
export function fieldFileName(type: string, mime?: string): string {
  // The extension follows what the item holds (a voice note's mime), not what kind of item it is.
  const m = (mime ?? '').toLowerCase();
  const ext = m.includes('png') ? 'png' : /webm|ogg/.test(m) ? 'webm' : /mp4|m4a|aac/.test(m) ? 'm4a' : 'jpg';
  return `field-${type.replace(/[^A-Za-z0-9]+/g, '-').replace(/^-|-$/g, '') || 'item'}.${ext}`;
}

/** The phone photo kept in the lab folder; answers the path, or null when that failed too. */
export function rescuePhoto(data: string, io: ExportsCore = exportsCore): Promise<string | null> {
  return saveLabFile('phone-photo.jpg', data, io).catch(() => null);
}

/** Field-kit items kept in the lab folder; answers how many were saved. */
export async function rescueFieldItems(items: readonly { type: string; mime?: string; data: string }[], io: ExportsCore = exportsCore): Promise<number> {
  let saved = 0;
  for (const i of items) {
    if (await saveLabFile(fieldFileName(i.type, i.mime), i.data, io).then(() => true, () => false)) saved++;
  }
  return saved;
}
