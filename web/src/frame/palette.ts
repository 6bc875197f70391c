// The command palette's entries and their ranking for what the person typed.
export type EntryKind = 'place' | 'action' | 'tool' | 'course' | 'brief' | 'project' | 'person';

export interface PaletteEntry {
  kind: EntryKind;
  label: string;
  sub?: string;
  words?: string[];
  run: () => void;
}

const fold = (s: string) => s.toLocaleLowerCase().normalize('NFKD').replace(/\p{M}/gu, '');

/** Entries matching every typed word, best first: the label's start, then a word of the label, then anywhere. */
export function rankEntries(entries: PaletteEntry[], query: string): PaletteEntry[] {
  const words = fold(query).split(/\s+/).filter(Boolean);
  if (!words.length) return entries;
  const scored: { e: PaletteEntry; score: number; i: number }[] = [];
  entries.forEach((e, i) => {
    const label = fold(e.label);
    const all = [label, fold(e.sub ?? ''), ...(e.words ?? []).map(fold)].join(' ');
    if (!words.every((w) => all.includes(w))) return;
    const first = words[0]!;
    const score = label.startsWith(first) ? 0 : label.split(/[\s·,./-]+/).some((p) => p.startsWith(first)) ? 1 : 2;
    scored.push({ e, score, i });
  });
  return scored.sort((a, b) => a.score - b.score || a.i - b.i).map((s) => s.e);
}

/** Entries that move to a course, a project or a person bring the shell page forward first. */
export function leavesNativeView(kind: EntryKind): boolean {
  return kind === 'course' || kind === 'project' || kind === 'person';
}
