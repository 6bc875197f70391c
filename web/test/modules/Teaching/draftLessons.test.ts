import { describe, expect, it } from 'vitest';
import { summaryOf, summaryWords, type Seed, type SeedLesson } from '../../../src/modules/CoursePrep/drafts';
import { prepThingLabel, prepThings, seedPart } from '../../../src/modules/Teaching/today';
import { readySteps, stepStates } from '../../../src/modules/Teaching/courses';

const lesson = (id: number, from?: string, status = 'draft'): SeedLesson => ({ id, title: `L${id}`, status, from });
const seed = (lessons: SeedLesson[], extra: Partial<Seed> = {}): Seed => ({ sections: [{ title: 'Week 1', lessons }], ...extra });
// The teaching area's summary member, made the way its loader makes it from the draft lessons' own summary.
const part = (s: Seed) => {
  const sum = summaryOf(s);
  return seedPart(sum, sum && summaryWords(sum));
};

describe('draft lessons in the teaching summaries', () => {
  it.each([
    ['AI seed only', seed([lesson(1), lesson(2), lesson(3, undefined, 'publish')]), 2, 't3.seedLessons', 'tch.nSeed', false],
    ['Moodle only', seed([lesson(1, 'moodle'), lesson(2, 'moodle')]), 2, 'rg16.moodleLessons', 'lo18.nMoodle', true],
    ['copied only', seed([lesson(1, 'copy')]), 1, 'rg16.copiedLessons', 'lo18.nCopied', false],
    ['more than one origin', seed([lesson(1, 'copy'), lesson(2), lesson(3, 'moodle', 'publish')]), 2, 'rg16.lessonsToCheck', 'lo18.nToCheck', true],
  ])('%s: the count and its own wording', (_, s, n, head, count, fromMoodle) => {
    expect(part(s)).toEqual({ seed: n, seedWords: { head, count }, fromMoodle });
  });

  it('all published: no count and no wording, but a Moodle course is still known as one', () => {
    expect(part(seed([lesson(1, undefined, 'publish')], { moodle: true }))).toEqual({ seed: 0, seedWords: undefined, fromMoodle: true });
  });

  it('no sections (or an unreadable record): nothing', () => {
    expect(part({ sections: [] })).toEqual({});
  });

  it('Today, the course page steps and Get it ready speak of the drafts in that wording', () => {
    const s = { ...part(seed([lesson(1, 'moodle'), lesson(2, 'moodle')])), page: { checks: [{ id: 'lessons', ok: true }] } };
    const things = prepThings(s);
    expect(things[0]).toMatchObject({ id: 'seed', n: 2, step: 'lessons' });
    const said: string[] = [];
    prepThingLabel(things[0]!, s, (key, n) => (said.push(`${key}:${n}`), key));
    expect(said).toEqual(['lo18.nMoodle:2']);
    expect(stepStates(s).lessons).toBe('2 from Moodle');
    const ready = readySteps(s);
    expect(ready.steps[0]).toMatchObject({ id: 'lessons', done: false, note: '2 from Moodle' });
    expect(ready.primary).toBe('lessons');
  });

  it('other prep things keep their own counts', () => {
    const said: string[] = [];
    for (const t of prepThings({ prep: { proposals: 3 }, review: { open: 1 } })) prepThingLabel(t, {}, (key, n) => (said.push(`${key}:${n}`), key));
    expect(said).toEqual(['teach4.prep.proposals:3', 'tch.nReview:1']);
  });
});
