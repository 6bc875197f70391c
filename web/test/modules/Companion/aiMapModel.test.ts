import { describe, expect, it } from 'vitest';
import {
  changedMark,
  CLEARED,
  DESIGN_START,
  designReducer,
  designStages,
  firstBrief,
  LIFT_START,
  liftReducer,
  ratedStages,
  readDesignMaps,
  sawChanges,
} from '../../../src/modules/Companion/aiMapModel';
import { LINE_MAX } from '../../../src/modules/Companion/aimap';

const mark = (s: number | null, line = '') => ({ s, line, out: false });

describe('the map as it opens and is marked', () => {
  const briefs = [
    { course: 'form', brief: 1 },
    { course: 'form', brief: 2 },
  ];
  it.each([
    [{ course: 'form', brief: 2 }, 1],
    [{ course: 'form', brief: 9 }, 0],
    [null, 0],
  ])('opens %j on brief %i', (open, i) => expect(firstBrief(briefs, open)).toBe(i));

  it('stamps a change, and clearing the rating clears the line and the outside flag', () => {
    const m = { s: 2, line: 'asked for hints', out: true };
    expect(changedMark(m, { line: 'more' }, 5)).toEqual({ s: 2, line: 'more', out: true, at: 5 });
    expect(changedMark(m, CLEARED, 6)).toEqual({ s: null, line: '', out: false, at: 6 });
  });

  it.each([
    ['one draft, changed most', { key: 'map13.saw.draft', values: { n: 1, most: 1, some: 0 } }, [{ key: 'map13.ch1.most', values: {} }]],
    [
      'drafts, changed in two ways',
      { key: 'map13.saw.draft', values: { n: 3, most: 1, none: 2 } },
      [
        { key: 'map13.ch.most', values: { n: 1 } },
        { key: 'map13.ch.none', values: { n: 2 } },
      ],
    ],
    ['asks, counted by kind', { key: 'map13.saw.ask', values: { n: 2, hint: 2, explain: 0 } }, [{ key: 'map13.saw.hint', values: { n: 2 }, count: 2 }]],
    ['suggestions, said alone', { key: 'map13.saw.suggest', values: { n: 4 } }, []],
  ])('after %s', (_, line, changes) => expect(sawChanges(line)).toEqual(changes));
});

describe('the lift panel', () => {
  it('ticks and unticks stages, all of the rated ones, or none', () => {
    let s = liftReducer(LIFT_START, { kind: 'tick', stage: 'U', on: true });
    s = liftReducer(s, { kind: 'tick', stage: 'C', on: true });
    s = liftReducer(s, { kind: 'tick', stage: 'U', on: false });
    expect(s.ticked).toEqual(['C']);
    s = liftReducer(s, { kind: 'all', stages: ['U', 'I'] });
    expect(s.ticked).toEqual(['U', 'I']);
    expect(liftReducer(s, { kind: 'clear' }).ticked).toEqual([]);
  });

  it("drops the ticks when another map is chosen, and keeps a note within the line's length", () => {
    let s = liftReducer({ ...LIFT_START, ticked: ['U'] }, { kind: 'pick', key: 'form--course' });
    expect(s).toMatchObject({ pick: 'form--course', ticked: [] });
    s = liftReducer(s, { kind: 'note', text: 'x'.repeat(LINE_MAX + 10) });
    expect(s.note).toHaveLength(LINE_MAX);
    expect(liftReducer(s, { kind: 'facts', on: false }).facts).toBe(false);
  });

  it('lifts only work stages the person rated', () => {
    expect(ratedStages({ U: mark(2), I: mark(null), C: mark(0), O: mark(3) })).toEqual(['U', 'C']);
  });
});

describe("the teachers' design map", () => {
  const answer = {
    canEdit: true,
    maps: [
      { mine: true, who: 'Asha', show: true, stages: { O: { s: 1, line: 'outline', out: false } } },
      { mine: false, who: 'Ravi', show: false },
      'not a map',
    ],
  };

  it('reads the maps, and no right to edit only when the server says so', () => {
    const r = readDesignMaps(answer);
    expect(r.maps.map((m) => [m.who, m.mine, m.show])).toEqual([
      ['Asha', true, true],
      ['Ravi', false, false],
    ]);
    expect(readDesignMaps({ canEdit: false }).canEdit).toBe(false);
    expect(readDesignMaps(null)).toEqual({ maps: [], canEdit: true });
  });

  it("posts marks without times and within the line's length", () => {
    expect(designStages({ O: { s: 1, line: 'y'.repeat(LINE_MAX + 1), out: true, at: 9 } })).toEqual({ O: { s: 1, line: 'y'.repeat(LINE_MAX), out: true } });
  });

  it("takes the person's own marks and sharing from the answer", () => {
    const s = designReducer(DESIGN_START, { kind: 'took', answer });
    expect(s.show).toBe(true);
    expect(s.marks.O).toMatchObject({ s: 1, line: 'outline' });
    expect(s.state?.maps).toHaveLength(2);
  });

  it('starts a map of its own when nothing could be read', () => {
    expect(designReducer(DESIGN_START, { kind: 'loadFailed', status: 'offline' })).toMatchObject({ status: 'offline', state: { maps: [], canEdit: true } });
  });

  it('holds a change as unsaved until it is saved, and keeps it unsaved when saving fails', () => {
    let s = designReducer(DESIGN_START, { kind: 'took', answer });
    s = designReducer(s, { kind: 'open', stage: 'L' });
    s = designReducer(s, { kind: 'mark', stage: 'L', mark: mark(3, 'lists') });
    expect(s).toMatchObject({ open: 'L', unsaved: true });
    s = designReducer(s, { kind: 'saving' });
    const failed = designReducer(s, { kind: 'saveFailed', status: 'refused' });
    expect(failed).toMatchObject({ unsaved: true, saving: false, status: 'refused', marks: { L: { s: 3 } } });
    const saved = designReducer(s, { kind: 'saved', answer: { maps: [{ mine: true, who: 'Asha', show: false, stages: { L: { s: 3, line: 'lists', out: false } } }] }, status: 'Saved' });
    expect(saved).toMatchObject({ unsaved: false, saving: false, status: 'Saved', show: false, marks: { L: { s: 3, line: 'lists' } } });
  });
});
