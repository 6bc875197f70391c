// A brief's facts as the wire's thing gives them: its text, due time, team hand-in, crit and rubric.
export interface RubricRow {
  criterion: string;
  strong: string;
  developing: string;
  beginning: string;
}

export interface BriefFacts {
  text: string;
  due: number | null;
  /** true: one hand-in for the whole team; false: each student hands in their own; null: not said. */
  team: boolean | null;
  crit: string;
  rubric: RubricRow[];
  handedIn: boolean;
}

type R = Record<string, unknown>;
const rr = (v: unknown): R => (v && typeof v === 'object' && !Array.isArray(v) ? (v as R) : {});
const tx = (v: unknown): string => (typeof v === 'string' ? v : '');
// The wire writes a due time as "YYYY-MM-DD HH:MM", which not every engine's date reader takes.
const when = (v: unknown): number | null => {
  const t = typeof v === 'number' ? v : Date.parse(tx(v).replace(/^(\d{4}-\d{2}-\d{2}) (\d{2}:\d{2})$/, '$1T$2'));
  return Number.isFinite(t) ? t : null;
};

/** The brief's facts from the wire's thing, whose details sit in `data` (older answers put them on the thing). */
export function briefFacts(brief: R): BriefFacts {
  const d = rr(brief.data);
  const pick = (k: string) => (d[k] !== undefined ? d[k] : brief[k]);
  const team = pick('team');
  const rubric = (Array.isArray(pick('rubric')) ? (pick('rubric') as unknown[]) : [])
    .map(rr)
    .map((r) => ({ criterion: tx(r.criterion), strong: tx(r.strong), developing: tx(r.developing), beginning: tx(r.beginning) }))
    .filter((r) => r.criterion.trim() !== '');
  return {
    text: tx(brief.body) || tx(brief.text),
    due: when(pick('due')),
    team: typeof team === 'boolean' ? team : null,
    crit: tx(pick('crit')),
    rubric,
    handedIn: !!(brief.myHandin || d.myHandin),
  };
}
