import { describe, expect, it } from 'vitest';
import { designChecks, emptyDesign, nextId, removeOutcome, verbHint, type Design, type Evidence, type Outcome } from '../../../src/modules/CoursePrep/design';
import { addAiFindings, canSignOff, compareFindings, keepDecisions, mergeReview, nextRound, sortFindings, type Finding } from '../../../src/modules/CoursePrep/review';
import { standardPrinciple, whyLine } from '../../../src/modules/CoursePrep/why';
import { cardCounts, canMerge, canSendBack, highlight, keptNote, refAddress, type Proposal } from '../../../src/modules/CoursePrep/proposals';
import { helpCount, seedTitle, summaryOf, summaryWords, weekButton } from '../../../src/modules/CoursePrep/drafts';
import { MOODLE_MAX_BYTES, SLIDES_MAX_BYTES, fitsLimit, reasonKey, kindKey, reportParts, splitBox } from '../../../src/modules/CoursePrep/moodle';
import { splitNames } from '../../../src/modules/CoursePrep/Project';
import { titleFromFile } from '../../../src/modules/CoursePrep/Sources';

const outcome = (id: string, process: Outcome['process'] = 'apply'): Outcome => ({ id, text: '', process, knowledge: '' });
const evidence = (id: string, extra: Partial<Evidence>): Evidence => ({ id, title: id, kind: 'quiz', weight: 0, internal: false, process: '', outcomes: [], criteria: '', ...extra });
const design = (d: Partial<Design>): Design => ({ ...emptyDesign(), ...d });
const keys = (d: Design) => designChecks(d).map((c) => c.key);

describe('backward design checks', () => {
  it.each([
    ['Students will be able to sketch a chair', 'apply'],
    ['Design a stool for a clinic', 'create'],
    ['be able to  Compare two plans', 'analyse'],
    ['Enjoy the studio', null],
  ])('%j hints %s', (text, level) => {
    expect(verbHint(text)).toBe(level);
  });

  it.each([
    [['CO1', 'CO3'], 'CO4'],
    [[], 'CO1'],
    [['CO1', 'COx', 'A7'], 'CO2'],
  ])('after %j the next outcome is %s', (ids, next) => {
    expect(nextId('CO', ids)).toBe(next);
  });

  it('finds a level gap only when every levelled evidence sits two or more levels below', () => {
    const base = { outcomes: [outcome('CO1', 'analyse')], activities: [{ id: 'T1', title: '', minutes: 0, lessons: [], outcomes: ['CO1'], methods: [] }] };
    expect(keys(design({ ...base, evidence: [evidence('A1', { process: 'remember', outcomes: ['CO1'], weight: 100 })] }))).toContain('des.c.levelGap');
    expect(keys(design({ ...base, evidence: [evidence('A1', { process: 'apply', outcomes: ['CO1'], weight: 100 })] }))).not.toContain('des.c.levelGap');
  });

  it('sums the weights and the internal share', () => {
    const d = design({ outcomes: [outcome('CO1')], evidence: [evidence('A1', { weight: 40, internal: true, outcomes: ['CO1'] }), evidence('A2', { weight: 40, outcomes: ['CO1'] }), evidence('A3', { weight: 30, outcomes: [] })] });
    const checks = designChecks(d);
    expect(checks.find((c) => c.key === 'des.c.weights')?.values).toEqual({ n: 110 });
    expect(checks.find((c) => c.key === 'des.c.internal')?.values).toEqual({ n: 40 });
    expect(keys(d)).toContain('des.c.evidenceAlone');
  });

  it('counts the hours of the credits against the activities', () => {
    const d = design({ credits: 4, hoursPerCredit: 15, outcomes: [outcome('CO1')], activities: [90, 100].map((m, i) => ({ id: `T${i}`, title: '', minutes: m, lessons: [], outcomes: [], methods: [] })) });
    expect(designChecks(d).find((c) => c.key === 'des.c.hours')?.values).toEqual({ c: 4, h: 60, a: 3 });
  });

  it('says only that outcomes are missing, and puts aligned first when nothing failed', () => {
    expect(keys(emptyDesign())).toEqual(['des.c.noOutcomes']);
    const d = design({ outcomes: [outcome('CO1', 'create')], evidence: [evidence('A1', { weight: 100, outcomes: ['CO1'], process: 'create' })], activities: [{ id: 'T1', title: '', minutes: 60, lessons: [], outcomes: ['CO1'], methods: [] }] });
    expect(keys(d)).toEqual(['des.c.aligned', 'des.c.weightsOk', 'des.c.internalOk']);
    expect(keys(design({ ...d, outcomes: [outcome('CO1', 'understand')] }))).toContain('des.c.lowLevels');
  });

  it('removes an outcome from every evidence and activity', () => {
    const d = removeOutcome(design({ outcomes: [outcome('CO1'), outcome('CO2')], evidence: [evidence('A1', { outcomes: ['CO1', 'CO2'] })], activities: [{ id: 'T1', title: '', minutes: 0, lessons: [], outcomes: ['CO1'], methods: [] }] }), 'CO1');
    expect(d.evidence[0]!.outcomes).toEqual(['CO2']);
    expect(d.activities[0]!.outcomes).toEqual([]);
  });
});

const finding = (key: string, std: string, effort?: Finding['effort'], extra: Partial<Finding> = {}): Finding => ({ key, std, who: 'machine', effort, ...extra });

describe('course review', () => {
  it.each([
    ['oscqr-19', 'clarity'],
    ['oscqr-21', 'load'],
    ['oscqr-30', 'levels'],
    ['oscqr-9', 'align'],
    ['oscqr-36', 'access'],
    ['in-credits', 'workload'],
    ['in-other', 'clarity'],
  ])('standard %s rests on %s', (std, p) => {
    expect(standardPrinciple(std)).toBe(p);
  });

  it('sorts by effort, then standards before the India layer, then numbers as numbers', () => {
    const sorted = sortFindings([finding('a', 'oscqr-10', 'moderate'), finding('b', 'in-cos', 'moderate'), finding('c', 'oscqr-9', 'moderate'), finding('d', 'oscqr-1', 'minor'), finding('e', 'oscqr-2', 'major')]);
    expect(sorted.map((f) => f.key)).toEqual(['e', 'c', 'a', 'b', 'd']);
    expect(compareFindings(finding('x', 'oscqr-9'), finding('y', 'oscqr-9', 'na'))).toBeGreaterThan(0);
  });

  it('drops a saved decision when a machine finding’s effort changed, and keeps the teacher’s own', () => {
    const decision = { state: 'accepted' as const };
    const saved = { round: 2, findings: [finding('m1', 'oscqr-1', 'minor', { decision }), finding('m2', 'oscqr-2', 'minor', { decision }), finding('y1', 'oscqr-3', 'minor', { who: 'you', decision }), finding('ai:ai-4-1', 'oscqr-4', 'major', { who: 'ai' })] };
    const r = mergeReview([finding('m1', 'oscqr-1', 'major'), finding('m2', 'oscqr-2', 'minor'), finding('y1', 'oscqr-3', 'moderate', { who: 'you' })], saved);
    expect(r.findings.map((f) => [f.key, f.decision ?? null])).toEqual([
      ['m1', null],
      ['m2', decision],
      ['y1', decision],
      ['ai:ai-4-1', null],
    ]);
    expect(r.round).toBe(2);
    expect(keepDecisions(r, [finding('m1', 'oscqr-1', 'major', { decision })]).findings[0]!.decision).toEqual(decision);
  });

  it('cannot sign off with an undecided major finding; a decline keeps into the next round', () => {
    const r = mergeReview([finding('m1', 'oscqr-1', 'major'), finding('p', 'oscqr-2', 'present')], null);
    expect(canSignOff(r)).toBe(false);
    const declined = { ...r, findings: r.findings.map((f) => (f.key === 'm1' ? { ...f, decision: { state: 'declined' as const, note: 'Not for us' } } : f)) };
    expect(canSignOff(declined)).toBe(true);
    const next = nextRound({ ...declined, signedOff: { round: 1 }, findings: [...declined.findings, finding('ai1', 'oscqr-5', 'minor', { who: 'ai' })] });
    expect(next.round).toBe(2);
    expect(next.signedOff).toBeNull();
    expect(next.findings.map((f) => f.key)).toEqual(['m1', 'p']);
    expect(next.findings[0]!.decision?.state).toBe('declined');
  });

  it('adds a new AI result keeping decided AI findings only', () => {
    const r = mergeReview([], { findings: [finding('k1', 'oscqr-1', 'minor', { who: 'ai', decision: { state: 'accepted' } }), finding('k2', 'oscqr-2', 'minor', { who: 'ai' })] });
    const next = addAiFindings(r, [finding('k1', 'oscqr-1', 'major', { who: 'ai' }), finding('k3', 'oscqr-3', 'minor', { who: 'ai' })]);
    expect(next.findings.map((f) => f.key)).toEqual(['k1', 'k3']);
  });

  it('shows a why line only in why mode, in Hindi for a Hindi page', () => {
    expect(whyLine('load', false)).toBeNull();
    expect(whyLine('nothing', true)).toBeNull();
    expect(whyLine('load', true, false)).toContain('Cognitive load');
    expect(whyLine('load', true, true)).toContain('संज्ञानात्मक भार');
  });
});

describe('proposals', () => {
  const p: Proposal = {
    number: 3,
    critic: { claims: [{ n: 1, supported: 'yes' }, { n: 2, supported: 'no' }] },
    data: { claims: [{ text: 'a', quote: 'Plane', found: true, checks: ['long'] }, { text: 'b', quote: 'volume', found: false }, { text: 'c' }] },
  };

  it('counts the Critic’s verdicts, found quotes and machine problems; a Hindi card counts no quotes', () => {
    expect(cardCounts(p)).toEqual({ yes: 1, partly: 0, no: 1, quoted: 2, found: 1, problems: 1 });
    expect(cardCounts({ ...p, data: { ...p.data, lang: 'hi' } }).quoted).toBe(0);
  });

  it('highlights the first occurrence of the quote in any case', () => {
    expect(highlight('A plane, a Plane', 'PLANE')).toEqual(['A ', 'plane', ', a Plane']);
    expect(highlight('nothing here', 'plane')).toBeNull();
  });

  it.each([
    ['ok', [{}], false],
    ['  ok  ', [{}], false],
    ['ready', [{}], true],
    ['ready', [], false],
  ])('a note %j with %j items may merge: %s', (note, items, ok) => {
    expect(canMerge(note, items)).toBe(ok);
  });

  it('keeps a note trimmed to 300 characters and needs 3 to send back', () => {
    expect(keptNote(`  ${'x'.repeat(400)}`)).toHaveLength(300);
    expect(canSendBack('no')).toBe(false);
    expect(canSendBack('not yet')).toBe(true);
  });

  it('opens a reference at its time, and an untimed slide at the lesson', () => {
    expect(refAddress('https://l.ac.in/lesson/a/#x', 65)).toBe('https://l.ac.in/lesson/a/#kelm-t=65');
    expect(refAddress('https://l.ac.in/lesson/a/', null)).toBe('https://l.ac.in/lesson/a/');
  });
});

describe('draft lessons, the Moodle import and the forms', () => {
  it.each([
    ['Orientation', 'seed.publishAll'],
    ['week 2', 'seed.publishWeek'],
  ])('a week titled %j offers %s', (title, key) => {
    expect(weekButton(title)).toBe(key);
  });

  it('records AI help only for changed lessons, counting AI seeds alone', () => {
    const sent = [
      { id: 1, title: 'a', status: 'draft' },
      { id: 2, title: 'b', status: 'draft', from: 'moodle' },
    ];
    expect(helpCount(sent, 2)).toBe(1);
    expect(helpCount(sent, 0)).toBe(0);
    expect(helpCount(sent, undefined)).toBe(0);
  });

  it('names the section by where its drafts came from and sums them', () => {
    expect(seedTitle({ sections: [], moodle: true, seeded: 0 })).toBe('ft14.moodleTitle');
    expect(seedTitle({ sections: [], seeded: 0 })).toBe('seed.titleC');
    expect(seedTitle({ sections: [], seeded: 4 })).toBe('seed.title');
    expect(summaryOf({ sections: [] })).toBeNull();
    const s = { sections: [{ title: 'W1', lessons: [{ id: 1, title: 'a', status: 'draft' }, { id: 2, title: 'b', status: 'draft', from: 'moodle' }, { id: 3, title: 'c', status: 'publish', from: 'copy' }] }], waiting: 2 };
    expect(summaryOf(s)).toEqual({ ai: 1, moodle: 1, copy: 0, waiting: 2, fromMoodle: true });
  });

  it.each([
    [{ ai: 1, moodle: 1, copy: 0 }, { head: 'rg16.lessonsToCheck', count: 'lo18.nToCheck', n: 2 }],
    [{ ai: 0, moodle: 3, copy: 0 }, { head: 'rg16.moodleLessons', count: 'lo18.nMoodle', n: 3 }],
    [{ ai: 0, moodle: 0, copy: 2 }, { head: 'rg16.copiedLessons', count: 'lo18.nCopied', n: 2 }],
    [{ ai: 4, moodle: 0, copy: 0 }, { head: 't3.seedLessons', count: 'tch.nSeed', n: 4 }],
    [{ ai: 0, moodle: 0, copy: 0 }, null],
  ])('words a summary of %j', (counts, words) => {
    expect(summaryWords({ ...counts, waiting: 0, fromMoodle: false })).toEqual(words);
  });

  it.each([
    [MOODLE_MAX_BYTES, MOODLE_MAX_BYTES, true],
    [MOODLE_MAX_BYTES + 1, MOODLE_MAX_BYTES, false],
    [SLIDES_MAX_BYTES, SLIDES_MAX_BYTES, true],
    [SLIDES_MAX_BYTES + 1, SLIDES_MAX_BYTES, false],
  ])('%i bytes fit under %i: %s', (bytes, max, ok) => {
    expect(fitsLimit(bytes, max)).toBe(ok);
  });

  it('splits a promise box at a colon near its start', () => {
    expect(splitBox('comes through well: sections and pages')).toEqual({ head: 'comes through well', body: 'Sections and pages' });
    expect(splitBox(`${'x'.repeat(45)}: late`)).toEqual({ head: null, body: `${'x'.repeat(45)}: late` });
  });

  it('splits the report and knows its kinds and reasons', () => {
    const r = reportParts({ items: [{ status: 'imported', kind: 'page' }, { status: 'partly', kind: 'quiz' }, { status: 'not', kind: 'scorm' }], notes: ['dates', 'odd'] });
    expect(r.toFinish.map((i) => i.kind)).toEqual(['quiz', 'scorm']);
    expect(r.done).toHaveLength(1);
    expect(r.notes).toEqual(['dates']);
    expect(r.counts).toEqual({ imported: 0, partly: 0, not: 0 });
    expect([kindKey('forum'), kindKey('odd'), reasonKey('file-big'), reasonKey(7)]).toEqual(['mi.kind.forum', 'mi.kind.other', 'mi.why.file-big', 'mi.why.other']);
  });

  it('sends three names typed with commas and blanks as exactly those three', () => {
    expect(splitNames(' asha,  ravi ,, meera, ')).toEqual(['asha', 'ravi', 'meera']);
  });

  it('takes a title from the file name without .pdf in any case', () => {
    expect(titleFromFile('Week 3 slides.PDF')).toBe('Week 3 slides');
  });
});
