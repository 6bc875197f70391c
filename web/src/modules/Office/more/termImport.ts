// The term data import's rules: a file is checked on this computer, then sent as a dry run, and only a dry run of
// this very file lets "Bring it in" send it.
import { checkTermFile, normImportDry, type TermFileCheck } from '../model';

export type DryRun = NonNullable<ReturnType<typeof normImportDry>>;

export interface ImportState {
  /** The chosen file's name and text, or null when nothing is chosen. */
  file: { name: string; text: string } | null;
  check: TermFileCheck | null;
  /** The dry run's answer, for the file chosen when it was asked. */
  dry: { for: string; run: DryRun } | null;
  busy: 'dry' | 'import' | null;
}

export const EMPTY_IMPORT: ImportState = { file: null, check: null, dry: null, busy: null };

/** Choosing a file checks it at once and forgets any earlier dry run; clearing the choice clears everything. */
export function chooseFile(name: string | null, text: string, unit: string): ImportState {
  if (name === null) return EMPTY_IMPORT;
  return { file: { name, text }, check: checkTermFile(text, unit), dry: null, busy: null };
}

const fileKey = (s: ImportState) => (s.file ? `${s.file.name}\n${s.file.text.length}\n${s.file.text}` : '');

export const dryDone = (s: ImportState, run: DryRun): ImportState => ({ ...s, dry: { for: fileKey(s), run }, busy: null });

/** The dry run that belongs to the chosen file, if one was made. */
export const dryOfFile = (s: ImportState): DryRun | null => (s.dry && s.file && s.dry.for === fileKey(s) ? s.dry.run : null);

export const canCheck = (s: ImportState, allowed: boolean): boolean => allowed && s.busy === null && s.check?.ok === true;
export const canBringIn = (s: ImportState, allowed: boolean): boolean => canCheck(s, allowed) && dryOfFile(s) !== null;

/** The parsed file the calls send: the check has already proved it is one JSON object. */
export const parsedFile = (s: ImportState): unknown => (s.file && s.check?.ok ? JSON.parse(s.file.text) : null);

/** The catalogue key and values of a failed check's sentence. */
export function checkWords(c: TermFileCheck): { key: string; vars: Record<string, string> } | null {
  if (c.ok) return null;
  if (c.why === 'otherDept') return { key: 'om.imp.otherDept', vars: { dept: c.dept } };
  return { key: `om.imp.${c.why}`, vars: {} };
}

/** What the dry run says the file would do, and whether it needs a warning colour. */
export function dryWords(run: DryRun): { key: string; warn: boolean } {
  const key = !run.termExists ? 'om.imp.dryNew' : run.same ? 'om.imp.drySame' : 'om.imp.dryReplace';
  return { key, warn: run.clashes.hard > 0 && !run.same };
}
