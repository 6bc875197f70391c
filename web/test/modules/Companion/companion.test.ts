import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createCompanion, keyPages, pagesFileName, pagesText, type CompanionState } from '../../../src/modules/Companion/companion';
import { newWeekPage } from '../../../src/modules/Companion/weekPage';
import { newCritPage } from '../../../src/modules/Companion/crit';
import { translate } from '../../../src/i18n/lang';
import { clientOver } from './clientOver';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

function screen(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}, confirm = true) {
  const calls: [string, Record<string, unknown>][] = [];
  const states: CompanionState[] = [];
  const c = createCompanion({
    core: clientOver(async (name: string, args: Record<string, unknown> = {}) => {
      calls.push([name, args]);
      const a = answers[name];
      return a ? a(args) : null;
    }),
    set: (s) => states.push(s),
    confirm: async () => confirm,
    t: (key) => key,
  });
  return { c, calls, states, names: () => calls.map(([n]) => n) };
}

describe('timed saves', () => {
  it('saves once 600 ms after the last keystroke and forgets a page left without content', async () => {
    const { c, calls } = screen();
    c.change('2026-W10', (p) => ({ ...p, answers: { ...p.answers, tried: 'a' } }), 600);
    vi.advanceTimersByTime(400);
    c.change('2026-W10', (p) => ({ ...p, answers: { ...p.answers, tried: 'ab' } }), 600);
    vi.advanceTimersByTime(400);
    await settle();
    expect(calls).toEqual([]);
    vi.advanceTimersByTime(200);
    await settle();
    expect(calls).toHaveLength(1);
    expect(calls[0]![0]).toBe('qovi_save');
    expect(JSON.parse(calls[0]![1].json as string).answers.tried).toBe('ab');
    c.change('2026-W10', (p) => ({ ...p, answers: { ...p.answers, tried: '' } }), 600);
    vi.advanceTimersByTime(600);
    await settle();
    expect(calls[1]).toEqual(['qovi_forget_week', { week: '2026-W10' }]);
  });

  it('forgetting a week within the quiet time writes nothing after the forget', async () => {
    const { c, names } = screen();
    c.change('2026-W10', (p) => ({ ...p, answers: { ...p.answers, next: 'x' } }), 600);
    await c.forgetWeek('2026-W10');
    vi.advanceTimersByTime(1000);
    await settle();
    expect(names()).toEqual(['qovi_forget_week']);
    expect(c.state.pages['2026-W10']).toBeUndefined();
  });

  it('flushes pending saves at once when leaving', async () => {
    const { c, names } = screen();
    c.change('2026-W09', (p) => ({ ...p, answers: { ...p.answers, next: 'x' } }), 600);
    c.change('2026-W10', (p) => ({ ...p, answers: { ...p.answers, next: 'y' } }), 600);
    await c.flush();
    await settle();
    expect(names()).toEqual(['qovi_save', 'qovi_save']);
  });

  it('deleting all cancels pending saves and calls the store once everything has settled', async () => {
    const { c, names } = screen();
    c.change('2026-W10', (p) => ({ ...p, answers: { ...p.answers, next: 'x' } }), 600);
    await c.deleteAll();
    vi.advanceTimersByTime(1000);
    await settle();
    expect(names()).toEqual(['qovi_forget_all']);
    expect(c.state.pages).toEqual({});
    expect(c.state.status).toBe('qovi.deletedAll');
  });

  it('shows the store\'s refusal and keeps the page in memory', async () => {
    const { c } = screen({ qovi_save: () => Promise.reject(new Error('Error: this page is too large to keep')) });
    c.change('2026-W10', (p) => ({ ...p, lines: [{ id: 'l1', text: 'x', at: 1, lifted: null }] }));
    vi.advanceTimersByTime(0);
    await settle();
    expect(c.state.error).toEqual({ key: 'qovi.saveFail', e: 'this page is too large to keep' });
    expect(c.state.pages['2026-W10']!.lines).toHaveLength(1);
  });
});

describe('loading', () => {
  it('keys pages by their own week, keeps pages changed meanwhile, and leaves out taught rooms', async () => {
    const { c } = screen({
      qovi_moments: () => ({ env: 'dev', user: 'ana', moments: [{ id: 'm1', at: 1, origin: 'easel', room: 'r1', kept: { at: 1 } }, { id: 'bad' }] }),
      qovi_pages: () => [{ ...newWeekPage('2026-W09'), lines: [{ id: 'l1', text: 'stored', at: 1, lifted: null }] }, { week: 'x' }],
      qovi_items: () => [],
    });
    await c.load();
    expect(c.state.moments.map((m) => m.room)).toEqual(['r1']);
    expect(Object.keys(c.state.pages)).toEqual(['2026-W09']);
    expect(c.state.user).toBe('ana');
  });
  it('a failure shows the error line and leaves the screen working', async () => {
    const { c } = screen({ qovi_moments: () => Promise.reject(new TypeError('x is undefined')) });
    await c.load();
    expect(c.state.loaded).toBe(true);
    expect(c.state.error).toEqual({ key: 'qovi.loadFail', e: translate('fx.cantLoad') });
  });
  it('a later element of one week wins', () => {
    const a = { ...newWeekPage('2026-W09'), pack: { text: 'a', moment: null, copiedAt: null } };
    const b = { ...newWeekPage('2026-W09'), pack: { text: 'b', moment: null, copiedAt: null } };
    expect(keyPages([a, b])['2026-W09']!.pack.text).toBe('b');
  });
});

describe('the pages as a file', () => {
  it('names the file by local date and time', () => {
    expect(pagesFileName(new Date(2026, 2, 7, 9, 5, 3))).toBe('qovi-2026-03-07-090503.txt');
  });
  it('writes the person\'s lines week by week with CR LF', () => {
    const pages = {
      '2026-W10': { ...newWeekPage('2026-W10'), answers: { tried: 'glue', surprised: '', next: '' } },
      '2026-W09': { ...newWeekPage('2026-W09'), lines: [{ id: 'l1', text: 'first', at: 1, lifted: null }] },
      '2026-W08': newWeekPage('2026-W08'),
    };
    expect(pagesText(pages, (k) => k, (w) => `Week ${w.slice(6)}`)).toBe(
      ['qovi.fileTitle', 'qovi.fileNote', '', 'Week 09 (2026-W09)', '  studio7.yourWords: first', '', 'Week 10 (2026-W10)', '  qovi.p.tried: glue', ''].join('\r\n'),
    );
  });
  it('writes the crit pages after the weeks, oldest crit first, with only their own words', async () => {
    const crit = (id: string, date: string, title: string) => ({ key: `form-101--${id}`, id, course: 'form-101', courseTitle: 'Form', date, time: '10:00', title });
    const crits = [
      { ...newCritPage(crit('late1', '2026-03-09', 'Stair crit')), change: 'the rail', feedback: 'from others' },
      { ...newCritPage(crit('none1', '2026-03-01', 'Quiet crit')), feedback: 'only feedback', chosen: [] },
      { ...newCritPage(crit('early1', '2026-02-20', 'Model crit')), ask: 'is it too tall?', keep: 'the colour, it is mine' },
    ];
    const written: string[] = [];
    const { c } = screen({
      qovi_moments: () => ({ env: 'e', user: 'u', moments: [] }),
      qovi_pages: () => [{ ...newWeekPage('2026-W10'), answers: { tried: 'glue', surprised: '', next: '' } }],
      qovi_items: (a) => (a.kind === 'crit' ? crits : []),
      studio_state: () => ({ shared: false }),
      export_file: (a) => {
        written.push(String(a.data));
        return '/home/a/x.txt';
      },
    });
    await c.load();
    await c.saveFile((w) => w);
    expect(written[0]!.split('\r\n').slice(6)).toEqual([
      'Model crit · Form (2026-02-20)',
      '  crit.askClass: is it too tall?',
      '  crit.keep: the colour, it is mine',
      '',
      'Stair crit · Form (2026-03-09)',
      '  crit.change: the rail',
      '',
    ]);
  });
  it('asks first on a computer not known to be private, and writes nothing when declined', async () => {
    const { c, names } = screen({ studio_state: () => ({ shared: null }) }, false);
    await c.saveFile((w) => w);
    expect(names()).toEqual(['studio_state']);
    const ok = screen({ studio_state: () => ({ shared: false }), export_file: () => '/home/a/Documents/Kelm Studio/qovi.fileDir/x.txt' });
    await ok.c.saveFile((w) => w);
    expect(ok.names()).toEqual(['studio_state', 'export_file', 'export_show']);
    expect(ok.c.state.status).toBe('qovi.fileSaved');
  });
});
