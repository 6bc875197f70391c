// The course review's findings: which need work, their order, the saved decisions merged with fresh machine
// findings, and the rounds.
export type Effort = 'present' | 'minor' | 'moderate' | 'major' | 'na';
export const EFFORTS: readonly Effort[] = ['present', 'minor', 'moderate', 'major', 'na'];

export interface Decision {
  state: 'accepted' | 'changed' | 'declined';
  effort?: Effort;
  note?: string;
  by?: string;
}
export interface Finding {
  key: string;
  std: string;
  who: 'machine' | 'ai' | 'you' | 'platform';
  effort?: Effort;
  says?: string;
  evidence?: { text?: string; url?: string }[];
  suggestion?: string;
  also?: string[];
  model?: string;
  decision?: Decision | null;
}
export interface Review {
  round: number;
  findings: Finding[];
  fixed: { key: string; std: string; says?: string }[];
  signedOff: { round: number; by?: string; on?: string } | null;
}

export const needsWork = (f: Finding) => (f.who === 'machine' || f.who === 'ai') && !!f.effort && f.effort !== 'present' && f.effort !== 'na';
export const undecided = (f: Finding) => needsWork(f) && !f.decision;

const EFFORT_RANK: Record<string, number> = { major: 0, moderate: 1, minor: 2, present: 3, na: 4 };

export function compareFindings(a: Finding, b: Finding): number {
  const ea = EFFORT_RANK[a.effort ?? ''] ?? 5;
  const eb = EFFORT_RANK[b.effort ?? ''] ?? 5;
  if (ea !== eb) return ea - eb;
  const ia = a.std.startsWith('in-') ? 1 : 0;
  const ib = b.std.startsWith('in-') ? 1 : 0;
  if (ia !== ib) return ia - ib;
  return a.std.localeCompare(b.std, 'en', { numeric: true });
}

export const sortFindings = (fs: readonly Finding[]) => [...fs].sort(compareFindings);

/** Fresh findings with the saved decisions that still hold, then the saved AI findings. */
export function mergeReview(fresh: readonly Finding[], saved: Partial<Review> | null | undefined): Review {
  const before = new Map((saved?.findings ?? []).map((f) => [f.key, f]));
  const findings: Finding[] = fresh.map((f) => {
    const old = before.get(f.key);
    const keep = old?.decision && (f.who === 'you' || f.who === 'platform' || old.effort === f.effort);
    return { ...f, decision: keep ? old!.decision! : null };
  });
  const freshKeys = new Set(fresh.map((f) => f.key));
  for (const f of saved?.findings ?? []) if (f.who === 'ai' && !freshKeys.has(f.key)) findings.push(f);
  return { round: saved?.round ?? 1, findings, fixed: saved?.fixed ?? [], signedOff: saved?.signedOff ?? null };
}

/** Decisions the teacher has not saved, kept on a review read again. */
export function keepDecisions(reloaded: Review, mine: readonly Finding[]): Review {
  const decided = new Map(mine.filter((f) => f.decision).map((f) => [f.key, f.decision!]));
  return { ...reloaded, findings: reloaded.findings.map((f) => (decided.has(f.key) ? { ...f, decision: decided.get(f.key)! } : f)) };
}

export const canSignOff = (r: Review) => !r.signedOff && !r.findings.some(undecided);

/** The next round: the sign-off cleared, decisions other than declines cleared, undecided AI findings dropped. */
export function nextRound(r: Review): Review {
  return {
    ...r,
    round: r.round + 1,
    signedOff: null,
    findings: r.findings.filter((f) => f.who !== 'ai' || f.decision?.state === 'declined').map((f) => (f.decision?.state === 'declined' ? f : { ...f, decision: null })),
  };
}

export function tally(r: Review) {
  return {
    work: r.findings.filter(needsWork).length,
    open: r.findings.filter(undecided).length,
    present: r.findings.filter((f) => (f.who === 'machine' || f.who === 'ai') && !needsWork(f)).length,
    yours: r.findings.filter((f) => f.who === 'you').length,
    platform: r.findings.filter((f) => f.who === 'platform').length,
  };
}

export const standardLabel = (std: string, translate: (k: string, v?: Record<string, unknown>) => string) => {
  const m = /^oscqr-(\d+)$/.exec(std);
  return m ? `OSCQR ${m[1]}` : translate(`rev.in.${std}`);
};

/** Adds a new AI result's findings: decided AI findings stay, undecided ones go, new keys come in. */
export function addAiFindings(r: Review, ai: readonly Finding[]): Review {
  const kept = r.findings.filter((f) => f.who !== 'ai' || f.decision);
  const keys = new Set(kept.map((f) => f.key));
  return { ...r, findings: [...kept, ...ai.filter((f) => !keys.has(f.key))] };
}

/** What other screens show of a course's review, or null when it cannot be read. */
export function reviewSummaryOf(rec: { fresh?: Finding[]; review?: Review; project?: boolean } | null) {
  if (!rec) return null;
  const r = mergeReview(Array.isArray(rec.fresh) ? rec.fresh : [], rec.review);
  return { open: r.findings.filter(undecided).length, work: r.findings.filter(needsWork).length, project: !!rec.project, signedOff: !!r.signedOff };
}

export interface Standards {
  oscqr?: { id: string | number; words?: string; high?: boolean; group?: string }[];
  india?: { id: string; words?: string; high?: boolean; source?: string }[];
  groups?: { id: string }[];
}

/** A standard's id as findings name it: OSCQR numbers as "oscqr-{n}". */
const stdKey = (id: string | number) => (typeof id === 'number' || /^\d+$/.test(id) ? `oscqr-${id}` : id);

export interface ReviewGroup {
  /** "high", an OSCQR group id as "g:{id}", "india", "present", "yours" or "platform". */
  id: string;
  findings: Finding[];
  /** Open when the screen first shows it. */
  open: boolean;
}

/**
 * The review's groups in screen order, empty ones left out: findings needing work of the highest-weighted standards
 * (open at first), those of each OSCQR group (an OSCQR standard in no listed group goes to "g:other"), the India
 * layer, then what is sufficiently present, the teacher's own checks for standards the AI did not look at, and the
 * platform's.
 */
export function reviewGroups(r: Review, standards: Standards | null | undefined): ReviewGroup[] {
  const info = new Map<string, { high: boolean; group?: string }>();
  for (const s of standards?.oscqr ?? []) info.set(stdKey(s.id), { high: s.high === true, group: s.group });
  for (const s of standards?.india ?? []) info.set(s.id, { high: s.high === true });
  const sorted = sortFindings(r.findings);
  const work = sorted.filter(needsWork);
  const high = work.filter((f) => info.get(f.std)?.high);
  const rest = work.filter((f) => !info.get(f.std)?.high);
  const india = rest.filter((f) => f.std.startsWith('in-'));
  const oscqr = rest.filter((f) => !f.std.startsWith('in-'));
  const ids = (standards?.groups ?? []).map((g) => String(g.id));
  const groupOf = (f: Finding) => {
    const g = info.get(f.std)?.group;
    return g !== undefined && ids.includes(String(g)) ? String(g) : 'other';
  };
  const aiStds = new Set(r.findings.filter((f) => f.who === 'ai').map((f) => f.std));
  const groups: ReviewGroup[] = [
    { id: 'high', findings: high, open: true },
    ...[...ids, 'other'].map((g) => ({ id: `g:${g}`, findings: oscqr.filter((f) => groupOf(f) === g), open: false })),
    { id: 'india', findings: india, open: false },
    { id: 'present', findings: sorted.filter((f) => (f.who === 'machine' || f.who === 'ai') && !needsWork(f)), open: false },
    { id: 'yours', findings: sorted.filter((f) => f.who === 'you' && !aiStds.has(f.std)), open: false },
    { id: 'platform', findings: sorted.filter((f) => f.who === 'platform'), open: false },
  ];
  return groups.filter((g) => g.findings.length > 0);
}
