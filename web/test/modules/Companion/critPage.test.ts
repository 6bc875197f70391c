import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReadMoment } from '../../../src/frame/moments';
import { createCompanion } from '../../../src/modules/Companion/companion';
import { critPrompt, critSides, feedbackText, newCritPage, type CritRef } from '../../../src/modules/Companion/crit';
import { clientOver } from './clientOver';

const crit = (date: string, time = ''): CritRef => ({ key: 'form-101--mid1', id: 'mid1', course: 'form-101', courseTitle: 'Form Studio', date, time, title: 'Mid crit' });
const moment = { v: 1, id: 'm1', at: Date.UTC(2026, 2, 3, 10), course: 'form-101', courseTitle: 'Form Studio', origin: 'easel', place: { tool: 'easel', title: 'Stool', url: '', t: null }, captions: [], captionsLang: '', words: 'Tried a bridle joint', kind: null, pins: [], guess: null, kept: { at: 1, back: null, pack: false }, shared: null } as unknown as ReadMoment;

describe('the sides of a crit page', () => {
  it.each([
    ['coming tomorrow', crit('2026-03-11'), '10:00', { switchable: false, opensAfter: false }],
    ['today before its time', crit('2026-03-10', '14:00'), '13:59', { switchable: false, opensAfter: false }],
    ['today after its time', crit('2026-03-10', '14:00'), '14:00', { switchable: true, opensAfter: true }],
    ['yesterday', crit('2026-03-09'), '09:00', { switchable: true, opensAfter: true }],
    ['long past, kept by its page', crit('2026-01-01'), '09:00', { switchable: true, opensAfter: true }],
  ])('%s', (_, c, now, want) => expect(critSides(c, '2026-03-10', now)).toEqual(want));
});

describe('the crit prompt', () => {
  const base = { crit: crit('2026-03-10'), moments: [moment], onSheet: [], ask: 'Which joint reads best?', feedback: 'Too heavy <b>', change: 'Thinner rails', keep: 'The bridle joint', language: null };
  it('before the crit sends the moments and the question for the class, never the after texts', () => {
    const p = critPrompt({ ...base, after: false });
    expect(p.split('\n')[0]).toBe('I have a crit of my design work coming: <data>Mid crit</data>, on 2026-03-10.');
    expect(p).toContain('What I will ask the class: <data>Which joint reads best?</data>');
    expect(p).not.toMatch(/Feedback I received|What I will change|Thinner/);
    expect(p).toContain('get my WORK ready for this crit');
  });
  it('after it sends what will change and stay, the feedback made plain, and the language line', () => {
    const p = critPrompt({ ...base, after: true, language: 'Tamil' });
    expect(p).toContain('Feedback I received in the crit: <data>Too heavy b</data>');
    expect(p).toContain('What I will keep, despite the feedback, and why: <data>The bridle joint</data>');
    expect(p).toContain('Never agree or disagree with the feedback');
    expect(p.endsWith('Ask in Tamil.')).toBe(true);
  });
  it('joins the feedback found and typed, leaving out blank ones', () =>
    expect(feedbackText([{ id: 't1', by: 'Asha', kindName: 'Feedback', body: 'Good rails' }, { id: 't2', by: '', kindName: '', body: '  ' }], 'Heavy seat')).toBe('Good rails\n\nHeavy seat'));
});

describe('crit pages and stories in the screen', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const settle = async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  };
  function host(confirm = true) {
    const calls: [string, Record<string, unknown>][] = [];
    const c = createCompanion({
      core: clientOver(async (name: string, args: Record<string, unknown> = {}) => {
        calls.push([name, args]);
        return name === 'export_file' ? '/home/sam/Documents/Kelm Studio/My Qovi pages/x.html' : null;
      }),
      set: () => undefined,
      confirm: async () => confirm,
      t: (key) => key,
    });
    return { c, calls };
  }
  it('saves a crit page after the typing pause under its key, and forgets it once it holds nothing', async () => {
    const { c, calls } = host();
    c.changeCrit(crit('2026-03-10'), (p) => ({ ...p, ask: 'Which joint?' }));
    vi.advanceTimersByTime(599);
    await settle();
    expect(calls).toEqual([]);
    vi.advanceTimersByTime(1);
    await settle();
    expect(calls[0]![0]).toBe('qovi_item_save');
    expect(calls[0]![1]).toMatchObject({ kind: 'crit', key: 'form-101--mid1' });
    expect(JSON.parse(String(calls[0]![1].json))).toEqual({ ...newCritPage(crit('2026-03-10')), ask: 'Which joint?' });
    c.changeCrit(crit('2026-03-10'), (p) => ({ ...p, ask: ' ' }), 0);
    vi.advanceTimersByTime(0);
    await settle();
    expect(calls[1]).toEqual(['qovi_item_forget', { kind: 'crit', key: 'form-101--mid1' }]);
  });
  it('forgetting a story skips its pending save', async () => {
    const { c, calls } = host();
    c.changeStory('form-101', (p) => ({ ...p, turning: ['m1'] }));
    const forgot = c.forgetItem('story', 'form-101');
    vi.advanceTimersByTime(0);
    await forgot;
    await settle();
    expect(calls).toEqual([['qovi_item_forget', { kind: 'story', key: 'form-101' }]]);
    expect(c.state.stories['form-101']).toBeUndefined();
    expect(c.state.status).toBe('story.forgot');
  });
  it('saves the story file under the room and the local time after asking on a shared computer', async () => {
    vi.useRealTimers();
    const { c, calls } = host();
    const said = await c.saveStoryFile('<!DOCTYPE html>', 'form-101', new Date(2026, 2, 7, 9, 5, 3));
    expect(said).toBe('qovi.fileSaved');
    expect(calls.find(([n]) => n === 'export_file')![1]).toEqual({ dir: 'qovi.fileDir', name: 'qovi-story-form-101-2026-03-07-090503.html', data: '<!DOCTYPE html>', base64: false });
  });
});
