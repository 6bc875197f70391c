// The course's backward design: the record, new ids, the verb hint of an outcome, and the alignment checks made
// without any AI.
export const LEVELS = ['remember', 'understand', 'apply', 'analyse', 'evaluate', 'create'] as const;
export type Level = (typeof LEVELS)[number];
export const KNOWLEDGE = ['factual', 'conceptual', 'procedural', 'metacognitive'] as const;
export const EVIDENCE_KINDS = ['studio project', 'crit', 'quiz', 'exam', 'portfolio', 'reflection', 'presentation', 'other'] as const;

export interface Outcome {
  id: string;
  text: string;
  process: Level | '';
  knowledge: string;
  aiHelped?: boolean;
}
export interface Evidence {
  id: string;
  title: string;
  kind: string;
  weight: number;
  internal: boolean;
  process: Level | '';
  outcomes: string[];
  criteria: string;
}
export interface Activity {
  id: string;
  title: string;
  minutes: number;
  lessons: string[];
  outcomes: string[];
  methods: string[];
}
export interface Design {
  learners: string;
  brief: string;
  credits: number;
  hoursPerCredit: 30 | 15 | 14;
  weeks: number;
  outcomes: Outcome[];
  evidence: Evidence[];
  activities: Activity[];
}

export const emptyDesign = (): Design => ({ learners: '', brief: '', credits: 0, hoursPerCredit: 30, weeks: 0, outcomes: [], evidence: [], activities: [] });

export function readDesign(v: unknown): Design {
  const d = (v && typeof v === 'object' ? v : {}) as Partial<Design>;
  const e = emptyDesign();
  return {
    learners: typeof d.learners === 'string' ? d.learners : e.learners,
    brief: typeof d.brief === 'string' ? d.brief : e.brief,
    credits: typeof d.credits === 'number' ? d.credits : 0,
    hoursPerCredit: d.hoursPerCredit === 15 || d.hoursPerCredit === 14 ? d.hoursPerCredit : 30,
    weeks: typeof d.weeks === 'number' ? d.weeks : 0,
    outcomes: Array.isArray(d.outcomes) ? d.outcomes : [],
    evidence: Array.isArray(d.evidence) ? d.evidence.map((x) => ({ ...x, outcomes: Array.isArray(x.outcomes) ? x.outcomes : [] })) : [],
    activities: Array.isArray(d.activities) ? d.activities.map((x) => ({ ...x, outcomes: Array.isArray(x.outcomes) ? x.outcomes : [], lessons: Array.isArray(x.lessons) ? x.lessons : [], methods: Array.isArray(x.methods) ? x.methods : [] })) : [],
  };
}

/** The prefix and one more than the largest number among ids with that prefix. */
export function nextId(prefix: string, ids: readonly string[]): string {
  let top = 0;
  for (const id of ids) {
    if (!id.startsWith(prefix)) continue;
    const m = /(\d+)$/.exec(id);
    top = Math.max(top, m ? Number(m[1]) : 0);
  }
  return `${prefix}${top + 1}`;
}

const VERBS: [Level, string[]][] = [
  ['create', ['design', 'create', 'develop', 'propose', 'construct', 'plan', 'produce', 'compose', 'generate', 'prototype', 'invent', 'devise']],
  ['evaluate', ['evaluate', 'critique', 'judge', 'assess', 'justify', 'argue', 'defend', 'appraise', 'prioritise', 'prioritize', 'select']],
  ['analyse', ['analyse', 'analyze', 'compare', 'contrast', 'examine', 'investigate', 'differentiate', 'distinguish', 'organise', 'organize', 'deconstruct']],
  ['apply', ['apply', 'use', 'demonstrate', 'implement', 'carry', 'solve', 'conduct', 'execute', 'perform', 'sketch', 'test']],
  ['understand', ['explain', 'describe', 'summarise', 'summarize', 'interpret', 'classify', 'discuss', 'illustrate', 'paraphrase', 'outline']],
  ['remember', ['define', 'list', 'name', 'recall', 'identify', 'state', 'recognise', 'recognize', 'label']],
];

export function verbHint(text: string): Level | null {
  const lower = text.toLowerCase();
  const at = lower.indexOf('able to ');
  const rest = at >= 0 ? lower.slice(at + 'able to '.length) : lower;
  const word = /^\s*([a-z]+)/.exec(rest)?.[1];
  if (!word) return null;
  for (const [level, verbs] of VERBS) if (verbs.includes(word)) return level;
  return null;
}

export function removeOutcome(d: Design, id: string): Design {
  return {
    ...d,
    outcomes: d.outcomes.filter((o) => o.id !== id),
    evidence: d.evidence.map((e) => ({ ...e, outcomes: e.outcomes.filter((x) => x !== id) })),
    activities: d.activities.map((a) => ({ ...a, outcomes: a.outcomes.filter((x) => x !== id) })),
  };
}

export interface Check {
  key: string;
  values?: Record<string, string | number>;
  ok: boolean;
  principle?: 'align' | 'levels' | 'clarity';
}

const levelIndex = (l: string) => LEVELS.indexOf(l as Level);

export function designChecks(d: Design): Check[] {
  if (!d.outcomes.length) return [{ key: 'des.c.noOutcomes', ok: false, principle: 'align' }];
  const out: Check[] = [];
  for (const o of d.outcomes) {
    if (!o.process) out.push({ key: 'des.c.noLevel', values: { id: o.id }, ok: false, principle: 'levels' });
    const shows = d.evidence.filter((e) => e.outcomes.includes(o.id));
    if (!shows.length) out.push({ key: 'des.c.noEvidence', values: { id: o.id }, ok: false, principle: 'align' });
    if (!d.activities.some((a) => a.outcomes.includes(o.id))) out.push({ key: 'des.c.noActivity', values: { id: o.id }, ok: false, principle: 'align' });
    const levelled = shows.filter((e) => e.process);
    if (o.process && levelled.length && levelled.every((e) => levelIndex(o.process) - levelIndex(e.process) >= 2)) out.push({ key: 'des.c.levelGap', values: { id: o.id }, ok: false, principle: 'levels' });
  }
  for (const e of d.evidence) if (!e.outcomes.length) out.push({ key: 'des.c.evidenceAlone', values: { id: e.id }, ok: false, principle: 'align' });
  if (d.evidence.length) {
    const sum = d.evidence.reduce((s, e) => s + (Number(e.weight) || 0), 0);
    out.push(sum === 100 ? { key: 'des.c.weightsOk', ok: true } : { key: 'des.c.weights', values: { n: sum }, ok: false, principle: 'clarity' });
    const internal = d.evidence.filter((e) => e.internal).reduce((s, e) => s + (Number(e.weight) || 0), 0);
    out.push(internal <= 30 ? { key: 'des.c.internalOk', ok: true } : { key: 'des.c.internal', values: { n: internal }, ok: false, principle: 'clarity' });
  }
  const levelled = d.outcomes.filter((o) => o.process);
  if (levelled.length && levelled.every((o) => o.process === 'remember' || o.process === 'understand')) out.push({ key: 'des.c.lowLevels', ok: false, principle: 'levels' });
  if (d.credits > 0) {
    const minutes = d.activities.reduce((s, a) => s + (Number(a.minutes) || 0), 0);
    out.push({ key: 'des.c.hours', values: { c: d.credits, h: d.credits * d.hoursPerCredit, a: Math.round(minutes / 60) }, ok: true });
  }
  if (!out.some((c) => !c.ok)) out.unshift({ key: 'des.c.aligned', ok: true });
  return out;
}

export function designSummaryOf(rec: { design?: unknown; sha?: unknown } | null) {
  if (!rec) return null;
  const d = readDesign(rec.design);
  return { saved: typeof rec.sha === 'string' && rec.sha !== '', outcomes: d.outcomes.length, evidence: d.evidence.length, activities: d.activities.length };
}

/** The Bloom table: knowledge kinds as rows, levels as columns, each cell the ids of the outcomes there. Outcomes
 * without a level or a kind have no cell. */
export function bloomTable(d: Pick<Design, 'outcomes'>): { knowledge: string; cells: string[][] }[] {
  return KNOWLEDGE.map((knowledge) => ({
    knowledge,
    cells: LEVELS.map((level) => d.outcomes.filter((o) => o.knowledge === knowledge && o.process === level).map((o) => o.id)),
  }));
}
