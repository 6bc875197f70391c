import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  emptyTally,
  fnv1a32,
  help_fact,
  keep_help_draft,
  lift_ai_map,
  map_key,
  measure_help_draft,
  read_map_marks,
  record_help_fact,
  saw_lines,
  setHelpDeps,
  sketch_change,
  stage_of_place,
  tally_help_use,
  talk_flag,
  word_hash,
  word_sketch,
  words,
  type HelpTally,
  type MapStage,
} from '../../../src/frame/aihelp';

describe('FNV-1a', () => {
  // Reference vectors of the 32-bit FNV-1a hash.
  it.each([
    ['', 0x811c9dc5],
    ['a', 0xe40c292c],
    ['b', 0xe70c2de5],
    ['foobar', 0xbf9cf968],
  ])('hashes %j', (text, want) => {
    expect(fnv1a32(text)).toBe(want);
  });

  it('hashes the salt, a NUL and the word', () => {
    expect(word_hash('stop', 'd1')).toBe(fnv1a32('d1\u0000stop'));
    expect(word_hash('stop', 'd1')).not.toBe(word_hash('stop', 'd2'));
  });
});

describe('words and sketches', () => {
  it.each([
    ["Don't stop", ['don', 't', 'stop']],
    ['the THE the', ['the', 'the', 'the']],
    ['नमस्ते दुनिया, 42x!', ['नमस्ते', 'दुनिया', '42x']],
  ])('words of %j', (text, want) => {
    expect(words(text)).toEqual(want);
  });

  it('keeps distinct hashes, the 128 smallest', () => {
    expect(word_sketch('the THE the', 's')).toHaveLength(1);
    const text = Array.from({ length: 300 }, (_, i) => `w${i}`).join(' ');
    const sketch = word_sketch(text, 'salt');
    const all = Array.from({ length: 300 }, (_, i) => word_hash(`w${i}`, 'salt')).sort((a, b) => a - b);
    expect(sketch).toEqual(all.slice(0, 128));
  });

  it.each([
    ['the same text', 'one two three four', 'one two three four', 'none'],
    ['one of four gone', 'one two three four', 'one two three', 'few'],
    ['one of three gone', 'one two three', 'one two', 'some'],
    ['two of three gone', 'one two three', 'one', 'most'],
    ['an empty sketch', '', 'anything', 'none'],
  ])('%s', (_name, before, after, want) => {
    expect(sketch_change(word_sketch(before, 'id'), after, 'id')).toBe(want);
  });
});

describe('recording', () => {
  const calls: [string, Record<string, unknown>][] = [];
  let answer: (name: string) => Promise<unknown>;
  beforeEach(() => {
    calls.length = 0;
    answer = () => Promise.resolve(null);
    const send = (name: string, args: Record<string, unknown>) => {
      calls.push([name, args]);
      return answer(name);
    };
    setHelpDeps({
      core: {
        aihelpRecord: async (fact) => void (await send('aihelp_record', { json: JSON.stringify(fact) })),
        aihelpDraftKeep: async (draft) => void (await send('aihelp_draft_keep', { ...draft })),
        aihelpDraftSketch: (id) => send('aihelp_draft_sketch', { id }),
        aihelpDraftSaved: async (id, changed) => void (await send('aihelp_draft_saved', { id, changed })),
      },
      now: () => 1_700_000_000_000,
    });
  });

  it.each([
    ['an unknown stage', 'X', 'ask', 'c1'],
    ['an unknown kind', 'U', 'hint', 'c1'],
    ['a course with upper case', 'U', 'ask', 'Course'],
  ])('sends nothing for %s', (_name, stage, kind, course) => {
    record_help_fact(stage, kind, course);
    expect(calls).toEqual([]);
  });

  it.each([
    ['rung only for asks', 'suggest', { rung: 'hint' }, {}],
    ['n 1 is left out', 'suggest', { n: 1 }, {}],
    ['n 3.5 is left out', 'suggest', { n: 3.5 }, {}],
    ['n 3 is kept', 'suggest', { n: 3 }, { n: 3 }],
    ['ask with rung and tried', 'ask', { rung: 'explain', tried: 1 }, { rung: 'explain', tried: true }],
    ['draft id only for drafts', 'image', { draft: 'd1' }, {}],
    ['draft id kept on a draft', 'draft', { draft: 'd1-x' }, { draft: 'd1-x' }],
  ])('%s', (_name, kind, extras, more) => {
    expect(help_fact('U', kind, 'c1', extras, 5)).toEqual({ at: 5, stage: 'U', kind, course: 'c1', ...more });
  });

  it('sends the fact as JSON text and ignores a refusal', async () => {
    answer = () => Promise.reject('not a fact');
    record_help_fact('M', 'ask', 'c1', { rung: 'explain' });
    await Promise.resolve();
    expect(calls).toEqual([['aihelp_record', { json: JSON.stringify({ at: 1_700_000_000_000, stage: 'M', kind: 'ask', course: 'c1', rung: 'explain' }) }]]);
  });

  it('keeps a draft with its sketch and word count, and measures it on save', async () => {
    const id = keep_help_draft('O', 'c1', 'Design a chair a chair');
    expect(id).toMatch(/^d[0-9a-z]+-[0-9a-z]{1,6}$/);
    expect(calls[0]).toEqual(['aihelp_draft_keep', { id, stage: 'O', course: 'c1', sketch: word_sketch('Design a chair a chair', id), words: 5 }]);
    const sketch = word_sketch('one two three', id);
    answer = (name) => Promise.resolve(name === 'aihelp_draft_sketch' ? { sketch } : null);
    measure_help_draft(id, 'one');
    await vi.waitFor(() => expect(calls).toHaveLength(3));
    expect(calls[2]).toEqual(['aihelp_draft_saved', { id, changed: 'most' }]);
  });

  it('keeps nothing for a course that is not a slug, and then measures nothing', async () => {
    const id = keep_help_draft('O', 'Not A Slug', 'text');
    expect(id).toBeTruthy();
    expect(calls).toEqual([]);
    measure_help_draft(id, 'text');
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    await Promise.resolve();
    expect(calls.map(([n]) => n)).toEqual(['aihelp_draft_sketch']);
  });
});

describe('tally', () => {
  const fact = (at: number, kind: string, more: Record<string, unknown> = {}) => ({ at, stage: 'U', kind, course: 'c1', ...more });

  it('weighs facts and counts drafts through their own records', () => {
    const events = [
      fact(10, 'suggest', { n: 5 }),
      fact(10, 'ask', { n: 5, rung: 'hint', tried: true }),
      fact(10, 'ask'),
      fact(10, 'draft', { draft: 'd1' }),
      fact(10, 'draft', { n: 2 }),
      fact(10, 'image'),
      { ...fact(10, 'ask'), course: 'other' },
    ];
    const drafts = { d1: { at: 10, stage: 'U', course: 'c1', changed: 'some' }, d2: { at: 10, stage: 'U', course: 'c1' } };
    const t = tally_help_use(events, drafts, 'c1').U!;
    expect(t).toEqual({
      ask: { n: 2, try: 1, hint: 1, explain: 0, tried: 1 },
      suggest: 5,
      draft: { n: 4, most: 0, some: 1, few: 0, none: 0, unsaved: 1 },
      image: 1,
      start: 0,
    });
  });

  it('counts the window start and leaves out its end and unnumbered times', () => {
    const events = [fact(100, 'start'), fact(200, 'start'), { ...fact(0, 'start'), at: '150' }];
    expect(tally_help_use(events, {}, 'c1', 100, 200).U!.start).toBe(1);
  });

  it('words what was seen, in order, only where counted', () => {
    const t: HelpTally = { ...emptyTally(), suggest: 2, image: 1 };
    expect(saw_lines(t).map((l) => l.key)).toEqual(['map13.saw.suggest', 'map13.saw.image']);
    expect(saw_lines(emptyTally())).toEqual([]);
  });

  const seenAsk: HelpTally = { ...emptyTally(), ask: { n: 1, try: 1, hint: 0, explain: 0, tried: 0 } };
  const seenDraft: HelpTally = { ...emptyTally(), draft: { n: 1, most: 0, some: 0, few: 0, none: 0, unsaved: 1 } };
  it.each<[string, MapStage | null, HelpTally, string | null]>([
    ['no mark', null, seenAsk, null],
    ['unrated', { s: null, line: '', out: false }, seenAsk, null],
    ['none but an ask seen', { s: 0, line: '', out: false }, seenAsk, 'noneButSeen'],
    ['asked with a draft seen', { s: 1, line: '', out: false }, seenDraft, 'madeButLow'],
    ['co-made with nothing seen', { s: 3, line: '', out: false }, emptyTally(), 'unseen'],
    ['co-made outside the app', { s: 3, line: '', out: true }, emptyTally(), null],
  ])('talk flag: %s', (_name, mark, tally, want) => {
    expect(talk_flag(mark, tally)).toBe(want);
  });
});

describe('maps', () => {
  it('lifts chosen, rated work stages only, clamped and cut', () => {
    const marks: Record<string, MapStage> = {
      U: { s: 2, line: `  ${'x'.repeat(450)}  `, out: false },
      I: { s: null, line: 'unrated', out: false },
      C: { s: 0, line: 'c', out: false },
      O: { s: 4, line: 'design', out: false },
      M: { s: 1, line: 'not chosen', out: false },
    };
    const big = { ...emptyTally(), suggest: 12_345, image: -3, start: 'x' as unknown as number };
    const lifted = lift_ai_map(marks, { U: big }, ['U', 'I', 'C', 'O'], true, ' note ', 'b7', '2026-01-01T00:00:00Z');
    expect(Object.keys(lifted)).toEqual(['v', 'at', 'brief', 'stages', 'note', 'facts']);
    expect(lifted.stages.map((s) => s.id)).toEqual(['U', 'C']);
    expect(lifted.stages[0]!.line).toHaveLength(400);
    expect(lifted.stages[0]!.saw).toMatchObject({ suggest: 9999, image: 0, start: 0 });
    expect(lifted.stages[0]!.talk).toBe(false);
    expect(lifted.stages[1]!.saw).toEqual(emptyTally());
    expect(lifted.note).toBe('note');
    const bare = lift_ai_map(marks, { U: big }, ['U'], false, '', 'b7', 't');
    expect(bare.stages[0]).toMatchObject({ saw: null, talk: false });
  });

  it('reads stored marks leniently', () => {
    const map = { stages: { U: { s: 3, line: 'l', out: true, at: 9 }, I: { s: 7, out: 'yes' }, C: null } };
    expect(read_map_marks(map)).toEqual({ U: { s: 3, line: 'l', out: true, at: 9 }, I: { s: null, line: '', out: false } });
    expect(read_map_marks({})).toEqual({});
  });

  it.each([
    ['c1', 'b2', 'c1--b2'],
    ['c1', '', 'c1--course'],
    ['c1', null, 'c1--course'],
  ])('map key of %s and %j', (course, brief, want) => {
    expect(map_key(course, brief)).toBe(want);
  });

  it.each([
    ['lecture', 'U'],
    ['easel', 'I'],
    ['trail', 'C'],
    ['take', 'M'],
    ['crit', 'T'],
    ['takenote', 'W'],
    ['toString', 'U'],
    ['anything', 'U'],
  ])('stage of a %s is %s', (kind, want) => {
    expect(stage_of_place(kind)).toBe(want);
  });
});
