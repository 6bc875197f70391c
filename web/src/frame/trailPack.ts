// The decisions member of a course's evidence-pack draft in local storage. The pack's own screen owns the draft; the
// trail reads and writes only its decisions.
type Rec = Record<string, unknown>;

export const packKey = (user: string, course: string): string => `kelm-proof-${user}-${course}`;

function readDraft(storage: Storage, key: string): Rec {
  try {
    const v = JSON.parse(storage.getItem(key) ?? 'null') as unknown;
    if (v && typeof v === 'object' && !Array.isArray(v)) return v as Rec;
  } catch {
    // an unreadable draft is started again
  }
  return { pack: {}, ai: [], aiIncluded: false, photosAgreed: false };
}

export function packDecisions(storage: Storage, user: string, course: string): Rec[] {
  const d = readDraft(storage, packKey(user, course)).decisions;
  return Array.isArray(d) ? d.filter((x): x is Rec => !!x && typeof x === 'object' && !Array.isArray(x)) : [];
}

/** Writes the draft's decisions; false when local storage refuses the write, the draft then as it was. */
export function writePackDecisions(storage: Storage, user: string, course: string, decisions: Rec[]): boolean {
  const key = packKey(user, course);
  try {
    storage.setItem(key, JSON.stringify({ ...readDraft(storage, key), decisions }));
    return true;
  } catch {
    return false;
  }
}
