import { describe, expect, it } from 'vitest';
import {
  critAddress,
  dockLine,
  maySend,
  mergeCrit,
  noteRefusal,
  ordinal,
  pollWait,
  readTicket,
  reconnecting,
  roomState,
  startOrder,
  TICKET_ERRORS,
  tiles,
  type CritState,
} from '../../../src/modules/CritRoom/rules';
import { captionWait } from '../../../src/modules/CritRoom/rules';
import { mergeCaptions } from '../../../src/modules/CritRoom/captions';
import { ApiError, errorKey } from '../../../src/frame/apiCore';

const state = (more: Partial<CritState> = {}): CritState => ({
  v: 3,
  start: 1_000,
  end: 1_000 + 3 * 3600,
  phase: 'running',
  at: 0,
  order: [
    { id: 1, name: 'Asha Rao' },
    { id: 2, name: 'Ben Das', me: true },
    { id: 3, name: 'Chitra Iyer' },
  ],
  can: ['teach', 'staff', 'jury', 'hand'],
  now: 2_000,
  ...more,
});

describe('the crit address', () => {
  it.each([
    ['form-studio', 'ab12', '/v1/crit/form-studio/ab12'],
    ['form-studio', 'abc', null],
    ['form-studio', 'Ab12', null],
    ['form-studio', 'a'.repeat(17), null],
    ['Form', 'ab12', null],
    ['form/../x', 'ab12', null],
  ])('%s / %s', (slug, id, want) => expect(critAddress(slug, id)).toBe(want));
});

describe('polling the crit', () => {
  it.each([
    ['room', true, 'running', 0, 1_500],
    ['room', true, 'later', 0, 10_000],
    ['room', false, 'running', 0, 15_000],
    ['dock', true, 'ready', 0, 15_000],
    ['dock', true, 'ended', 0, 60_000],
    ['room', true, 'running', 2, 6_000],
    ['room', true, 'running', 5, 30_000],
    ['room', true, 'running', 9, 30_000],
    ['dock', false, 'running', 3, 60_000],
  ] as const)('%s visible=%s %s after %i failures waits %i ms', (where, visible, phase, failures, ms) =>
    expect(pollWait(where, visible, phase, failures)).toBe(ms),
  );

  it('merges answers: same refreshes the clock, stale versions of the same crit are ignored, others replace', () => {
    const held = state();
    expect(mergeCrit(held, { same: true, v: 3, now: 2_500 })?.now).toBe(2_500);
    expect(mergeCrit(held, { same: true, v: 2, now: 2_500 })).toBe(held);
    expect(mergeCrit(held, { v: 4 })).toBe(held);
    expect(mergeCrit(held, state({ v: 2 }))).toBe(held);
    expect(mergeCrit(held, state({ v: 2, start: 5_000 }))?.start).toBe(5_000);
    expect(mergeCrit(held, state({ v: 4, at: 1 }))?.at).toBe(1);
  });

  it('reads as reconnecting after failures once the last good answer is old', () => {
    expect(reconnecting('room', 2, 10_000, 15_999)).toBe(false);
    expect(reconnecting('room', 2, 10_000, 16_001)).toBe(true);
    expect(reconnecting('room', 0, 10_000, 28_001)).toBe(true);
    expect(reconnecting('room', 1, null, 0)).toBe(true);
    expect(reconnecting('dock', 1, 0, 44_000)).toBe(false);
  });
});

describe('the room and its actions', () => {
  const at = (s: CritState | null, nowSec: number, live = true) =>
    roomState({ live, reconnecting: false, state: s, nowSec, timing: 'now' });

  it('reads the room at a moment', () => {
    expect(at(null, 2_000)).toBe('loading');
    expect(at(state({ phase: 'later' }), 500)).toBe('later');
    expect(at(state({ phase: 'later' }), 1_001)).toBe('ready');
    expect(at(state(), 1_000 + 3 * 3600 + 1)).toBe('ended');
    expect(at(null, 0, false)).toBe('ready');
  });

  it('allows each action in its phase, for its capability, and notes for fourteen days after the end', () => {
    const s = state();
    const may = (a: string, st: CritState, nowSec = 2_000) => maySend(a, { live: true, room: at(st, nowSec), state: st, nowSec });
    expect(may('next', s)).toBe(true);
    expect(may('start', s)).toBe(false);
    expect(may('send-notes', s)).toBe(false);
    expect(may('next', { ...s, can: ['hand'] })).toBe(false);
    expect(may('ask', { ...s, can: [] })).toBe(true);
    const ended = state({ phase: 'ended', endedAt: 10_000 });
    expect(may('note', ended, 10_000 + 14 * 86_400)).toBe(true);
    expect(may('note', ended, 10_000 + 15 * 86_400)).toBe(false);
    expect(may('hand', ended)).toBe(false);
    expect(noteRefusal({ chosen: true, live: true, room: 'ended', state: ended, nowSec: 10_000 + 15 * 86_400 })).toBe('fp15.crit.noteLate');
    expect(noteRefusal({ chosen: false, live: true, room: 'running', state: s, nowSec: 2_000 })).toBe('crit10.chooseFirst');
    expect(noteRefusal({ chosen: true, live: true, room: 'reconnecting', state: s, nowSec: 2_000 })).toBe('fp15.crit.noteWait');
  });

  it('says places in English ordinals and plain numbers elsewhere', () => {
    expect([1, 2, 3, 4, 11, 12, 13, 21, 22, 101, 111].map((n) => ordinal(n, 'en'))).toEqual([
      '1st', '2nd', '3rd', '4th', '11th', '12th', '13th', '21st', '22nd', '101st', '111th',
    ]);
    expect(ordinal(2, 'hi')).toBe('2');
  });

  it('orders the first presenters by their earliest pin', () => {
    expect(startOrder([{ owner: 'b', at: 5 }, { owner: 'a', at: 7 }, { owner: 'b', at: 9 }, { owner: 'c', at: 1 }])).toEqual(['c', 'b', 'a']);
  });

  it('gives the studio bar line with the places from the presenter', () => {
    expect(dockLine('running', state())).toEqual({ key: 'crit10.dk.liveYou', n: 1, live: true });
    expect(dockLine('running', state({ at: 1 }))).toEqual({ key: 'crit10.dk.yourTurn', live: true });
    expect(dockLine('running', state({ held: true }))?.key).toBe('crit10.dk.held');
    expect(dockLine('ended', state({ notesWaiting: 2 }))?.key).toBe('crit10.dk.notesWait');
    expect(dockLine('later', state())).toBeNull();
  });
});

describe('the call', () => {
  const ticket = { url: 'ws://127.0.0.1:7880/', token: 't', identity: 'me', part: 'odd' };
  it('refuses tickets naming another media service or missing their token, unless the deployment names it', () => {
    expect(readTicket(ticket)?.part).toBe('listener');
    expect(readTicket({ ...ticket, url: 'wss://media.kelmtest.ac.in' })).toBeNull();
    expect(readTicket({ ...ticket, url: 'wss://media.kelmtest.ac.in' }, ['wss://media.kelmtest.ac.in/'])?.url).toBe('wss://media.kelmtest.ac.in');
    expect(readTicket({ ...ticket, token: '' })).toBeNull();
    const failed = (status: number | null) => errorKey(new ApiError({ kind: 'http', status, message: 'no' }), TICKET_ERRORS) ?? 'call10.err.server';
    expect([409, 429, 500, null].map(failed)).toEqual(['call10.err.notLive', 'call10.err.many', 'call10.err.server', 'call10.err.server']);
  });

  it('draws the presenter first, then by part, the ticket order and name, leaving quiet listeners out', () => {
    const people = [
      { identity: 'l1', name: 'Lila', part: 'listener' as const, sending: false },
      { identity: 'l2', name: 'Zoya', part: 'listener' as const, sending: true },
      { identity: 'j', name: 'Jai', part: 'jury' as const, sending: false },
      { identity: 't2', name: 'Tara', part: 'teacher' as const, sending: false },
      { identity: 't1', name: 'Uma', part: 'teacher' as const, sending: false },
      { identity: 'p', name: 'Pia', part: 'speaker' as const, sending: false },
    ];
    const order = [{ identity: 't1', id: '1' }, { identity: 't2', id: '2' }];
    expect(tiles(people, { presenter: 'p', order }).map((p) => p.identity)).toEqual(['p', 't1', 't2', 'j', 'l2']);
  });
});

describe('caption lines', () => {
  const line = (n: number) => ({ n, text: `line ${n}`, at: n, by: 'x' });
  it('appends new lines, restarts on a lower number, clears when the crit ends, keeps 300', () => {
    expect(mergeCaptions([line(1)], { lines: [line(2)] }).lines.map((l) => l.n)).toEqual([1, 2]);
    expect(mergeCaptions([line(5)], { lines: [line(1)] }).lines.map((l) => l.n)).toEqual([1]);
    expect(mergeCaptions([line(5)], { ended: true })).toEqual({ lines: [], stop: true });
    const many = Array.from({ length: 300 }, (_, i) => line(i + 1));
    expect(mergeCaptions(many, { lines: [line(301)] }).lines[0]!.n).toBe(2);
    expect([0, 1, 3, 9].map(captionWait)).toEqual([1_500, 3_000, 12_000, 12_000]);
  });
});
