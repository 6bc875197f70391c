import { describe, expect, it, vi } from 'vitest';
import { byDue, dueLead, handinRows, juriesOf, loadReviews, queueSub, reviewBrief, waits } from '../../../src/modules/Wire/reviews';
import { heldDestination, heldContext, holdFromBar, returnAllFromPage, type HeldCalls, type ReturnDeps } from '../../../src/modules/Wire/heldBar';
import { readThing, type Held } from '../../../src/frame/wire/thing';

const brief = (r: Record<string, unknown>) => readThing({ id: 20, kind: 'brief', title: 'Stool', ...r })!;
const handin = (id: number, more: Record<string, unknown> = {}) => ({ id, kind: 'handin', title: `Work ${id}`, owner: `Maker ${id}`, state: 'open', ...more });
const fb = (handin: number, body: string): Held => ({ handin, kind: 'feedback', body });

describe('the Reviews queue', () => {
  it.each<[string, Record<string, unknown>[], Held[], boolean]>([
    ['a hand-in not returned', [handin(1)], [], true],
    ['all returned, nothing held', [handin(1, { state: 'returned' }), handin(2, { state: 'returned' })], [], false],
    ['all returned but feedback held', [handin(1, { state: 'returned' })], [fb(1, 'Good')], true],
  ])('a brief with %s waits: %s', (_n, children, held, expected) => {
    expect(waits(reviewBrief('d', 'Design', brief({ children, held })))).toBe(expected);
  });

  it('sorts by the due text, briefs without one last', () => {
    const b = (id: number, due: string) => reviewBrief('d', 'D', readThing({ id, kind: 'brief', title: String(id), due })!);
    expect(byDue([b(1, ''), b(2, '2026-12-20 10:00'), b(3, '2026-12-18')]).map((x) => x.brief.id)).toEqual([3, 2, 1]);
  });

  it('leads with Today and the time when due today, else the weekday and day over the month', () => {
    const now = new Date(2026, 11, 17, 9, 0);
    expect(dueLead('2026-12-17 17:00', now, 'en-GB')).toEqual({ top: 'Today', bottom: '17:00' });
    expect(dueLead('2026-12-18', now, 'en-GB')).toEqual({ top: 'Fri 18', bottom: 'Dec' });
    expect(dueLead('', now, 'en-GB')).toBeNull();
  });

  it('says what is not returned, the course, hidden names and kept feedback', () => {
    const b = reviewBrief('d', 'Design 101', brief({ data: { blind: true }, children: [handin(1, { owner: '' }), handin(2)], held: [fb(2, 'ok')] }));
    expect(queueSub(b)).toBe('2 hand-ins not returned · Design 101 · names hidden · feedback kept on 1');
  });

  it('loads the taught courses’ briefs that are not drafts and have hand-ins, leaving out what fails', async () => {
    const answers: Record<string, unknown> = {
      '/v1/wire/a': { title: 'A', things: [{ id: 1, kind: 'brief', state: 'open' }, { id: 2, kind: 'brief', state: 'draft' }, { id: 3, kind: 'brief', state: 'open' }, { id: 4, kind: 'notice' }] },
      '/v1/wire/a/thing/1': { id: 1, kind: 'brief', title: 'One', children: [handin(11)] },
      '/v1/wire/a/thing/3': { id: 3, kind: 'brief', title: 'Three', children: [] },
    };
    const call = vi.fn(async (p: string) => {
      if (p in answers) return answers[p];
      throw new Error('nope');
    });
    const got = await loadReviews([{ slug: 'a', title: 'A' }, { slug: 'b', title: 'B' }], call);
    expect(got.map((b) => [b.course, b.brief.title])).toEqual([['a', 'One']]);
    expect(call).not.toHaveBeenCalledWith('/v1/wire/a/thing/2');
  });

  it('takes each jury of the inbox once per course and thing, not the person’s own', () => {
    const jury = (id: number, more: Record<string, unknown> = {}) => ({ course: 'd', thing: { id, kind: 'jury', title: `Jury ${id}` }, ...more });
    expect(juriesOf({ items: [jury(1), jury(1), jury(2, { mine: true }), jury(3), { course: 'd', thing: { id: 4, kind: 'brief' } }] }).map((j) => j.id)).toEqual([1, 3]);
  });
});

describe('a brief’s hand-ins', () => {
  it('letters rows A to Z and again, quotes held feedback whole to 140 characters, else names the maker', () => {
    const children = Array.from({ length: 27 }, (_, i) => handin(i + 1));
    const rows = handinRows(reviewBrief('d', 'D', brief({ children, held: [fb(1, 'x'.repeat(140)), fb(2, 'y'.repeat(141))], aiReading: { '3': false } })));
    expect(rows[26]!.letter).toBe('A');
    expect(rows[0]!.sub).toBe(`“${'x'.repeat(140)}”`);
    expect(rows[1]!.sub).toBe(`“${'y'.repeat(139)}…”`);
    expect(rows[2]!.sub).toBe('Maker 3 · AI reading off');
    expect(rows.map((r) => r.state).slice(0, 3)).toEqual(['kept', 'kept', 'none']);
  });
});

describe('feedback held from the studio bar', () => {
  const calls = () => {
    const log: unknown[][] = [];
    const c: HeldCalls = {
      hold: async (...a) => void log.push(['hold', ...a]),
      unhold: async (...a) => void log.push(['unhold', ...a]),
      changed: (...a) => void log.push(['changed', ...a]),
    };
    return { c, log };
  };

  it('names the maker, or the hand-in’s number while names are hidden', () => {
    expect(heldDestination('feedback', 7, 'Ravi').name).toBe('Ravi');
    expect(heldDestination('feedback', 7, '').name).toBe('The maker of hand-in #7');
    expect(heldDestination('jurynote', 7, 'Ravi').id).toBe('jurynote');
  });

  it('a first hold waits for the return, and its undo takes it out', async () => {
    const { c, log } = calls();
    const r = await holdFromBar('d', 7, 'feedback', 'Label it', null, 'Ravi', c);
    expect([r.t, r.s]).toEqual(['Feedback saved for Ravi', 'It waits until you return all the feedback on the brief']);
    expect(await r.undo!()).toBe('Taken out: nothing is kept for this hand-in now');
    expect(log).toEqual([['hold', 'd', 7, 'feedback', 'Label it'], ['changed', 'd', 7], ['unhold', 'd', 7, 'feedback'], ['changed', 'd', 7]]);
  });

  it('a hold that replaced a text says so, and its undo holds the earlier text again', async () => {
    const { c, log } = calls();
    const r = await holdFromBar('d', 7, 'jurynote', 'New', { handin: 7, kind: 'jurynote', body: 'Old' }, 'Ravi', c);
    expect([r.t, r.s]).toEqual(['Jury notes kept for Ravi', 'They replace what you wrote before']);
    expect(await r.undo!()).toBe('Back as it was');
    expect(log[2]).toEqual(['hold', 'd', 7, 'jurynote', 'Old']);
  });

  it('the page’s context sends to the hand-in with the text held at sending time', async () => {
    const { c, log } = calls();
    let now: Held | null = null;
    const ctx = heldContext('d', 7, 'feedback', 'Ravi', () => now, c);
    now = fb(7, 'Before');
    const r = await ctx.send!.feedback!('After', ctx.to![0] as never, null);
    expect(r!.s).toBe('It replaces what you wrote before');
    expect(log[0]).toEqual(['hold', 'd', 7, 'feedback', 'After']);
  });
});

describe('returning all feedback from a page', () => {
  const deps = (yes: boolean, took = true) => {
    const put = vi.fn(async (_item: unknown) => {});
    const receipt = vi.fn();
    const d: ReturnDeps = { confirm: async () => yes, put, take: async () => took, receipt, outbox: () => {} };
    return { d, put, receipt };
  };

  it('queues one item for the waiting hand-ins and shows a receipt whose undo holds it back', async () => {
    const { d, put, receipt } = deps(true);
    expect(await returnAllFromPage('d', 20, 'Stool', [handin(2), handin(1)], [fb(1, 'a'), fb(2, 'b'), fb(3, ' ')], 'feedback', d)).toBe('');
    expect(put).toHaveBeenCalledTimes(1);
    const item = put.mock.calls[0]![0] as unknown as { to: string; body: unknown };
    expect([item.to, item.body]).toEqual(['returnall', { course: 'd', brief: 20, kind: 'feedback', handins: [2, 1] }]);
    const r = receipt.mock.calls[0]![0];
    expect(r.t).toBe('Feedback goes back on 2 hand-ins');
    expect(await r.undo()).toBe('Held back: nothing went to the students');
  });

  it('with nothing waiting asks nothing and says so', async () => {
    const { d, put } = deps(true);
    expect(await returnAllFromPage('d', 20, 'Stool', [handin(1)], [fb(1, '  ')], 'feedback', d)).toBe('No feedback waits to go back on this brief.');
    expect(put).not.toHaveBeenCalled();
  });

  it('declined, queues nothing', async () => {
    const { d, put } = deps(false);
    expect(await returnAllFromPage('d', 20, 'Stool', [handin(1)], [fb(1, 'a')], 'feedback', d)).toBe('');
    expect(put).not.toHaveBeenCalled();
  });
});
