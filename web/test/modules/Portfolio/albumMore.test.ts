import { describe, expect, it, vi } from 'vitest';
import { albumTakes, asideIdeas, briefFacts, comparePath, compareTarget, critAhead, dayLine, dueDayText, keepOpening, momentLine, KEEP_FROM, keptNote, wallPin } from '../../../src/modules/Portfolio/album';
import { elementBox, overlayPlace, sheetMarks } from '../../../src/modules/Portfolio/thumbs';

const src = (key: string, kind: 'easel' | 'pin' | 'moment', at: number) => ({ key, kind, title: key, at, brief: kind === 'pin' ? { id: '7', title: 'Stool' } : null });
const { takes } = albumTakes([src('easel-a', 'easel', 1), src('moment-b', 'moment', 2), src('pin-c', 'pin', 3)], '7');

describe('comparing a take', () => {
  it.each([
    ['Take 1 has nothing before it', 'easel-a', null],
    ['Take 2 compares with Take 1', 'moment-b', 'easel-a'],
    ['Take 3 compares with Take 2', 'pin-c', 'moment-b'],
  ])('%s', (_name, key, want) => {
    expect(compareTarget(takes, takes.find((t) => t.key === key))?.key ?? null).toBe(want);
  });

  it('opens the versions screen on the Easel picture only when an Easel save is one of the two', () => {
    expect(comparePath(takes[1]!, takes[0]!)).toBe('sketchbook/easel.jpg');
    expect(comparePath(takes[2]!, takes[1]!)).toBeUndefined();
  });

  it('has no take before when none is shown', () => {
    expect(compareTarget(takes, undefined)).toBeNull();
  });
});

describe('keeping a take', () => {
  it('offers the Easel first, then a photo of paper and a moment in the room', () => {
    expect(KEEP_FROM).toEqual(['easel', 'paper', 'room']);
  });

  it.each([
    ['easel', ['easel:form-101'], []],
    ['paper', ['easel:form-101'], ['kelm-easel-scan:form-101']],
    ['room', ['room:form-101'], []],
  ] as const)('from %s opens %j and asks for %j', (from, opened, asked) => {
    const went: string[] = [];
    const pending = vi.fn();
    keepOpening(from, 'form-101', { easel: (s) => went.push(`easel:${s}`), room: (s) => went.push(`room:${s}`), pending });
    expect(went).toEqual(opened);
    expect(pending.mock.calls.map((c) => c[0])).toEqual(asked);
  });
});

describe('ideas set aside', () => {
  it('lists only the ideas set aside, newest first, at most six', () => {
    const ideas = Array.from({ length: 9 }, (_, i) => ({ id: `i${i}`, letter: String.fromCharCode(66 + i), made: i * 10, aside: i !== 4 }));
    const shown = asideIdeas(ideas);
    expect(shown.map((i) => i.id)).toEqual(['i8', 'i7', 'i6', 'i5', 'i3', 'i2']);
  });

  it('is empty when nothing is set aside', () => {
    expect(asideIdeas([{ id: 'a', letter: 'B', made: 1, aside: false }])).toEqual([]);
  });
});

describe('the hand-in note from the studio bar', () => {
  it('is trimmed and cut to 2000 characters', () => {
    expect(keptNote('  see take 2 \n')).toBe('see take 2');
    expect([...keptNote(`${'ಅ'.repeat(2100)}`)].length).toBe(2000);
  });
});

describe('pinning a take to the wall', () => {
  it('sends the picture without its data prefix, for the brief, on the wall', () => {
    expect(wallPin(takes[0]!, 'data:image/jpeg;base64,AAAA', { id: '7', title: 'Stool' })).toEqual({
      title: 'easel-a',
      picture: 'AAAA',
      sheet: '',
      tool: 'easel',
      source: 'easel-a',
      wall: true,
      brief: { id: '7', title: 'Stool' },
    });
  });

  it('sends nothing for a take without a picture', () => {
    expect(wallPin(takes[1]!, '', { id: '7', title: 'Stool' })).toBeNull();
  });

  it.each([
    ['2026-12-18 09:00', true],
    ['2026-12-17 09:30', true],
    ['2026-12-17 09:29', false],
    ['2026-12-17', true],
    ['2026-12-16T09:00', false],
    ['soon', false],
    ['', false],
  ])('names the crit %s while it is ahead: %s', (crit, ahead) => {
    expect(critAhead(crit, new Date(2026, 11, 17, 9, 30))).toBe(ahead);
  });

  it.each([
    [{ data: { due: '2027-02-03 17:00' } }, '2027-02-03 17:00'],
    [{ due: '2027-02-03', data: {} }, '2027-02-03'],
    [{ due: new Date(2027, 1, 3, 8, 5).getTime() }, '2027-02-03 08:05'],
    [{ due: null }, ''],
  ])('reads the due day of %j as %j', (brief, text) => {
    expect(dueDayText(brief)).toBe(text);
  });

  it('writes due days, crits and take times as date lines', () => {
    const now = new Date(2027, 1, 1, 12);
    expect(dayLine('2027-02-03 17:00', now)).toBe('Wed 3 Feb, 5:00 pm');
    expect(dayLine('2028-02-03', now)).toBe('Thu 3 Feb 2028');
    expect(dayLine('after the break', now)).toBe('after the break');
    expect(momentLine(new Date(2027, 0, 31, 0, 15).getTime(), now)).toBe('Sun 31 Jan, 12:15 am');
  });
});

describe("the brief's facts", () => {
  it('reads the details the wire keeps in data, and leaves out rubric rows without a criterion', () => {
    const f = briefFacts({
      body: 'Make a stool.\n\nUse one sheet.',
      data: { due: '2027-01-10T18:00:00Z', team: false, crit: '2027-01-05', rubric: [{ criterion: 'Form', strong: 'a', developing: 'b', beginning: 'c' }, { criterion: ' ' }] },
    });
    expect(f).toEqual({
      text: 'Make a stool.\n\nUse one sheet.',
      due: Date.parse('2027-01-10T18:00:00Z'),
      team: false,
      crit: '2027-01-05',
      rubric: [{ criterion: 'Form', strong: 'a', developing: 'b', beginning: 'c' }],
      handedIn: false,
    });
  });

  it('reads a due time as the wire writes it, in local time', () => {
    expect(briefFacts({ data: { due: '2027-01-10 17:30' } }).due).toBe(new Date(2027, 0, 10, 17, 30).getTime());
  });

  it('says nothing of teams when the brief does not', () => {
    expect(briefFacts({ text: 'x' }).team).toBeNull();
  });
});

describe('a pin thumbnail with its markup', () => {
  it('reads the picture frame and the marks of the sheet', () => {
    const sheet = JSON.stringify({ elements: [{ type: 'image', x: 10, y: 20, width: 200, height: 100 }, { type: 'freedraw', x: 50, y: 40, points: [[0, 0], [20, -10], [40, 30]] }, { type: 'text', x: 0, y: 0, isDeleted: true }] });
    const m = sheetMarks(sheet)!;
    expect(m.frame).toEqual({ x: 10, y: 20, w: 200, h: 100 });
    expect(m.marks).toHaveLength(1);
    expect(elementBox(m.marks[0]!)).toEqual({ x: 50, y: 30, w: 40, h: 40 });
    // Drawn on a picture twice the frame's size, the marks land twice as far in and twice as big.
    expect(overlayPlace({ x: 50, y: 30, w: 40, h: 40 }, m.frame!, { width: 400, height: 200 })).toEqual({ x: 80, y: 20, w: 80, h: 80 });
  });

  it('has no marks to draw for a sheet that is not JSON', () => {
    expect(sheetMarks('not json')).toBeNull();
  });
});
