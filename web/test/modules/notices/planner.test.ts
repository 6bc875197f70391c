import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clock12, noticeHash, planNotices, startPlanner, notificationsOffKey, type DateItem, type InboxItem, type Target } from '../../../src/modules/notices';
import { setBridge } from '../../../src/platform';
import { makeFakeCore } from '../../frame/fakeCore';

const NOW = new Date(2026, 11, 16, 10, 0).getTime();
const at = (minutes: number) => {
  const d = new Date(NOW + minutes * 60_000);
  return { date: `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`, time: `${d.getHours()}:${String(d.getMinutes()).padStart(2, '0')}` };
};
const crit = (id: string, minutes: number, extra: Partial<DateItem> = {}): DateItem => ({ id, kind: 'crit', course: 'c1', courseTitle: 'Studio 1', title: 'Mid crit', ...at(minutes), ...extra });
const plan = (dates: DateItem[], inbox: InboxItem[] | null = null, choices = { live: true, due: true, inbox: true }, sent: string[] = []) =>
  planNotices({ choices, dates, inbox, sent, inboxSince: NOW - 1000, now: NOW });

describe('planning notices', () => {
  it.each([
    ['crit in 9 minutes', crit('a', 9), 'live-soon'],
    ['crit in 11 minutes', crit('a', 11), null],
    ['crit started 20 minutes ago', crit('a', -20), 'live-now'],
    ['crit started 31 minutes ago', crit('a', -31), null],
    ['charrette in 5 minutes', crit('a', 5, { kind: 'charrette' }), null],
    ['own plan in 5 minutes', crit('a', 5, { own: true }), null],
  ])('%s', (_, d, what) => {
    const out = plan([d]);
    expect(out[0]?.say.what ?? null).toBe(what);
  });

  it('a jury has no button and leads to the Live page; a crit joins its crit room', () => {
    const [jury] = plan([crit('j', 5, { kind: 'jury' })]);
    expect(jury!.buttons).toEqual([]);
    expect(jury!.target).toEqual({ to: 'live' });
    const [c] = plan([crit('k', 5)]);
    expect(c!.buttons).toEqual(['join']);
    expect(c!.target).toMatchObject({ to: 'crit', slug: 'c1', kind: 'crit', id: 'k' });
    expect(c!.id).toBe('live-' + noticeHash(['k', c!.target.to === 'crit' ? c!.target.date : '', c!.target.to === 'crit' ? c!.target.time : ''].join('|')));
  });

  it('a due counts within a day; without a time from 23:59; a passed one never', () => {
    const due = (id: string, extra: Partial<DateItem>): DateItem => ({ id, kind: 'due', course: 'c1', thing: 'b1', title: 'Brief', ...extra });
    expect(plan([due('d1', at(23 * 60))])).toHaveLength(1);
    expect(plan([due('d2', at(25 * 60))])).toHaveLength(0);
    expect(plan([due('d3', { date: at(0).date })])[0]!.target).toEqual({ to: 'brief', slug: 'c1', thing: 'b1' });
    expect(plan([due('d4', at(-1))])).toHaveLength(0);
  });

  it('with one place left, two new inbox items become one summary covering both', () => {
    const dates = [crit('a', 5), crit('b', 6)];
    const items: InboxItem[] = [
      { id: 'i1', ts: NOW, courseTitle: 'S', thing: { kind: 'notice', kindName: 'Notice' } },
      { id: 'i2', ts: NOW, courseTitle: 'S', thing: { kind: 'brief', id: 'b', title: 'B' }, course: 'c' },
      { id: 'i0', ts: NOW - 5000 },
    ];
    const out = plan(dates, items);
    expect(out).toHaveLength(3);
    expect(out[2]).toMatchObject({ say: { what: 'inbox-many', n: 2 }, covers: ['inbox-i1', 'inbox-i2'], target: { to: 'wire' } });
    const alone = plan([], items);
    expect(alone.map((n) => n.say.what)).toEqual(['inbox', 'brief']);
    expect(alone[1]!.target).toEqual({ to: 'brief', slug: 'c', thing: 'b' });
  });

  it('writes the 12-hour clock', () => {
    expect(clock12('0:30')).toBe('12:30 am');
    expect(clock12('14:05')).toBe('2:05 pm');
    expect(clock12('soon')).toBe('soon');
  });

  it('names this desktop’s own settings when notifications are off', () => {
    expect(notificationsOffKey('linux')).toBe('sys11.nOffLinux');
    expect(notificationsOffKey('mac')).toBe('sys11.nOffMac');
    expect(notificationsOffKey('windows')).toBe('sys11.nOff');
  });
});

describe('the planner running', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
    localStorage.clear();
  });
  afterEach(() => vi.useRealTimers());

  it('posts once per id, every 30 s at most, and a click opens the remembered target', async () => {
    const core = makeFakeCore(() => null);
    setBridge(core.bridge);
    const opened: Target[] = [];
    const p = startPlanner((t) => opened.push(t), { signedIn: true, dates: [crit('a', 5)], inbox: null }, { mac: false });
    await vi.advanceTimersByTimeAsync(0);
    const shown = core.named('notify_show');
    expect(shown).toHaveLength(1);
    expect(shown[0]).toMatchObject({ title: 'Mid crit', body: 'Studio 1 · starts at 10:05 am', buttons: [{ action: 'join', label: 'Join' }] });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(core.named('notify_show')).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem('kelm-notify-sent')!)).toEqual([shown[0]!.id]);
    core.emit('notice-action', { id: shown[0]!.id, action: 'join' });
    core.emit('notice-action', { id: 'from-before-reload', action: 'open' });
    expect(opened).toEqual([{ to: 'crit', slug: 'c1', courseTitle: 'Studio 1', title: 'Mid crit', ...at(5), kind: 'crit', id: 'a' }, { to: 'wire' }]);
    p.stop();
  });

  it('runs asked for at once post a notice once', async () => {
    const core = makeFakeCore(() => null);
    setBridge(core.bridge);
    const inputs = { signedIn: true, dates: [crit('a', 5)], inbox: null };
    const p = startPlanner(() => {}, inputs, { mac: false });
    p.update(inputs);
    void p.run();
    await vi.advanceTimersByTimeAsync(0);
    expect(core.named('notify_show')).toHaveLength(1);
    p.stop();
  });

  it('a failed post is tried again on the next run; signed out nothing is posted', async () => {
    let fail = true;
    const core = makeFakeCore((cmd) => {
      if (cmd === 'notify_show' && fail) throw 'not a notification id';
      return null;
    });
    setBridge(core.bridge);
    const p = startPlanner(() => {}, { signedIn: true, dates: [crit('a', 5)], inbox: null }, { mac: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(localStorage.getItem('kelm-notify-sent')).toBeNull();
    fail = false;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(JSON.parse(localStorage.getItem('kelm-notify-sent')!)).toHaveLength(1);
    p.update({ signedIn: false, dates: [crit('b', 5)], inbox: null });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(core.named('notify_show')).toHaveLength(2);
    p.stop();
  });

  it('keeps no growing state over 30 minutes of runs', async () => {
    const core = makeFakeCore(() => null);
    setBridge(core.bridge);
    const p = startPlanner(() => {}, { signedIn: true, dates: [crit('a', 5)], inbox: null }, { mac: false });
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(vi.getTimerCount()).toBe(2);
    expect(JSON.parse(localStorage.getItem('kelm-notify-sent')!)).toHaveLength(1);
    p.stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});
