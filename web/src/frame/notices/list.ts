// The licence list: what third-party.json holds and which parts a query shows.
export interface LicenceText {
  file: string;
  text: string;
}

export interface Part {
  kind: string;
  name: string;
  version: string;
  licence: string;
  from: string;
  texts: LicenceText[];
}

export interface LicenceFile {
  made: string;
  npm: number;
  mit: string;
  parts: Part[];
  [count: string]: unknown;
}

/** The count of the core's libraries: the one number besides `npm`, keyed by the core's ecosystem word. */
export function coreCount(file: LicenceFile): number {
  for (const [k, v] of Object.entries(file)) if (k !== 'npm' && typeof v === 'number') return v;
  return 0;
}

export function parseLicenceFile(v: unknown): LicenceFile | null {
  if (!v || typeof v !== 'object') return null;
  const f = v as Partial<LicenceFile>;
  if (!Array.isArray(f.parts) || typeof f.npm !== 'number') return null;
  const parts = f.parts.filter(
    (p): p is Part => !!p && typeof p === 'object' && typeof p.name === 'string' && typeof p.kind === 'string' && typeof p.licence === 'string',
  );
  return { ...(f as LicenceFile), mit: typeof f.mit === 'string' ? f.mit : '', parts: parts.map((p) => ({ ...p, version: String(p.version ?? ''), from: String(p.from ?? ''), texts: Array.isArray(p.texts) ? p.texts : [] })) };
}

export function filterParts(parts: Part[], query: string): Part[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (!words.length) return parts;
  return parts.filter((p) => {
    const hay = `${p.name} ${p.licence}`.toLowerCase();
    return words.every((w) => hay.includes(w));
  });
}

export const partId = (p: Part) => `${p.kind}:${p.name}@${p.version}`;

/** One row open at a time: pressing the open row closes it, pressing another opens it instead. */
export function toggleOpen(open: string | null, id: string): string | null {
  return open === id ? null : id;
}

export type NoTextNote = 'mit' | 'none' | null;
export function noTextNote(p: Part): NoTextNote {
  if (p.texts.length) return null;
  return p.licence.includes('MIT') ? 'mit' : 'none';
}
