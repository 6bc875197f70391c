import { describe, expect, it } from 'vitest';
import {
  againDue,
  checkKey,
  checkStatus,
  dayActions,
  firstTab,
  handinWords,
  jurorChoices,
  mayAddDay,
  mayAddPanel,
  mayDropPanel,
  mayKeepDays,
  refreshes,
  sortChecks,
  stepsDone,
  timeText,
  withJuror,
  withoutLastPanel,
  withPanel,
} from '../../../../src/modules/Office/juries/rules';

describe('checks on the page', () => {
  it('reads statuses, sorts fix, note, wait, done in the server order, and names unknown codes other', () => {
    const list = [
      { code: 'ok-co', ok: true },
      { code: 'ext-waiting', wait: true },
      { code: 'guide-none' },
      { code: 'something-new', hard: true },
      { code: 'no-juror', hard: true },
    ];
    expect(list.map(checkStatus)).toEqual(['done', 'wait', 'note', 'fix', 'fix']);
    expect(sortChecks(list).map((c) => c.code)).toEqual(['something-new', 'no-juror', 'guide-none', 'ext-waiting', 'ok-co']);
    expect(checkKey('something-new')).toBe('tt.j.ck.other');
    expect(checkKey('ok-guides-allowed')).toBe('tt.j.ck.okGuidesAllowed');
  });
});

describe('plan limits', () => {
  it.each([
    [8, true, true],
    [9, false, true],
    [1, true, false],
  ])('%i panels: add %s, take off %s', (n, add, drop) => {
    const panels = Array.from({ length: n }, () => ({ jurors: [], chair: null, roomKey: null }));
    expect(mayAddPanel(panels)).toBe(add);
    expect(mayDropPanel(panels)).toBe(drop);
    expect(withPanel(panels).length).toBe(add ? n + 1 : n);
    expect(withoutLastPanel(panels).length).toBe(drop ? n - 1 : n);
  });
  it('adds no fourth day and keeps no empty day', () => {
    expect(mayAddDay(['a', 'b'])).toBe(true);
    expect(mayAddDay(['a', 'b', 'c'])).toBe(false);
    expect(mayKeepDays(['2026-11-16', ''])).toBe(false);
    expect(mayKeepDays(['2026-11-16'])).toBe(true);
  });
  it('offers no juror choice on a panel of six, and the first juror chairs', () => {
    const people = ['A', 'B', 'C', 'D', 'E', 'F', 'G'].map((name) => ({ name }));
    expect(jurorChoices({ jurors: people.slice(0, 6) }, people)).toEqual([]);
    expect(jurorChoices({ jurors: people.slice(0, 5) }, people)).toEqual(['F', 'G']);
    expect(withJuror([{ jurors: [], chair: null, roomKey: null }], 0, 'A')[0]).toEqual({ jurors: ['A'], chair: 'A', roomKey: null });
    expect(withJuror([{ jurors: ['A'], chair: 'A', roomKey: null }], 0, 'B')[0]!.chair).toBe('A');
  });
});

describe('guests, hand-ins and steps', () => {
  it.each([
    [{ state: 'withdrawn', paused: true }, 'sent', 'none'],
    [{ accepted: true, paused: true }, 'sent', 'open'],
    [{ accepted: false, paused: true }, 'sent', 'mailOpen'],
    [{ accepted: false }, 'sent', 'mail'],
    [{ accepted: false }, 'planning', 'none'],
  ])('guest %o while %s is due %s', (guest, state, due) => expect(againDue(guest, state)).toBe(due));

  it('says 59 minutes late in minutes and 90 minutes as 2 hours', () => {
    expect(handinWords({ state: 'late', at: '2026-11-10 17:59', lateMin: 59 }).t).toContain('59');
    expect(handinWords({ state: 'late', at: '2026-11-10 18:30', lateMin: 90 })).toEqual({ t: expect.stringContaining('2 hours'), tone: 'wait' });
    expect(handinWords(null).tone).toBe('');
    expect(handinWords({ state: 'missing' }).tone).toBe('wait');
  });

  it('marks the steps and picks the first tab', () => {
    const a = { jury: { state: 'sent', sentAt: 'x', due: '2026-11-10 17:00', today: '2026-11-12', ended: false }, panels: [{ shared: 'x', released: 'y' }, { released: null }] };
    expect(stepsDone(a)).toEqual({ plan: true, send: true, handins: true, share: true, days: false, release: false });
    expect(firstTab({ state: 'planning' })).toBe('plan');
    expect(firstTab({ state: 'sent', ended: true })).toBe('after');
    expect(firstTab({ state: 'sent', days: ['2026-11-16'], today: '2026-11-16' })).toBe('days');
    expect(firstTab({ state: 'sent', days: ['2026-11-16'], today: '2026-11-12' })).toBe('handins');
    expect(timeText('09:30')).toBe('9:30');
    expect(timeText('13:05')).toBe('13:05');
  });
});

describe('the live day', () => {
  it.each([
    ['ready', null, true, ['start']],
    ['ready', null, false, []],
    ['held', 's1', true, ['go']],
    ['running', 's1', true, ['hold', 'next', 'later', 'absent']],
    ['running', null, true, ['start']],
    ['running', null, false, ['end']],
    ['done', null, false, []],
  ])('%s with current %s and students left %s offers %o', (phase, cur, left, actions) => expect(dayActions(phase, cur, left)).toEqual(actions));

  it('refreshes only a day that sits today and is not over', () => {
    expect(refreshes({ today: true, phase: 'running' })).toBe(true);
    expect(refreshes({ today: false, phase: 'running' })).toBe(false);
    expect(refreshes({ today: true, phase: 'done' })).toBe(false);
  });
});
