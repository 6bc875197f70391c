import { describe, expect, it } from 'vitest';
import { albumTakes, attachNotes, destinations, handinFileName, handinNote, momentTitle, portfolioHandover, takeFile } from '../../../src/modules/Portfolio/album';

const src = (key: string, kind: 'easel' | 'pin' | 'moment', at: number, brief: { id: string; title: string } | null = null) => ({ key, kind, title: key, at, brief });

describe('the takes of a brief', () => {
  it('numbers its takes oldest first, ties by key, and leaves out pins made for another brief or none', () => {
    const { takes, otherPins } = albumTakes(
      [src('pin-2', 'pin', 30, { id: '7', title: 'Stool' }), src('moment-b', 'moment', 10), src('easel-x', 'easel', 10), src('pin-3', 'pin', 5, { id: '8', title: 'Other' }), src('pin-4', 'pin', 1)],
      '7',
    );
    expect(takes.map((t) => [t.n, t.key])).toEqual([
      [1, 'easel-x'],
      [2, 'moment-b'],
      [3, 'pin-2'],
    ]);
    expect(otherPins.map((t) => t.key)).toEqual(['pin-3', 'pin-4']);
  });

  it('titles a kept moment by the first line of its words, else the place', () => {
    expect(momentTitle(`${'w'.repeat(90)}\nmore`, 'Lesson 2')).toBe('w'.repeat(80));
    expect(momentTitle('  ', 'Lesson 2')).toBe('Lesson 2');
  });
});

describe('notes on takes', () => {
  const takes = albumTakes([src('a', 'easel', 1), src('b', 'easel', 2), src('c', 'easel', 3)], 'x').takes;
  it.each([
    ['by key', { key: 'b', text: 'Look at this', at: 1 }, 'b'],
    ['asking to see take #3', { text: 'Can I see take #3 again?', at: 1 }, 'c'],
    ['in Hindi', { text: 'टेक 2 अच्छा है', at: 1 }, 'b'],
    ['in Telugu', { text: 'టేక్ #1 బాగుంది', at: 1 }, 'a'],
    ['naming a take that is not there', { text: 'take 9 please', at: 1 }, null],
    ['naming none', { text: 'Good progress', at: 1 }, null],
    ['saying "retake 2" names no take', { text: 'Please retake 2 angles', at: 1 }, null],
    ['after a full stop', { text: 'Fine.Take 2 is best', at: 1 }, 'b'],
    ['written take2', { text: 'take2 works', at: 1 }, 'b'],
    ['naming an unknown key but saying take 1', { key: 'gone', text: 'see take 1', at: 1 }, 'a'],
    ['in Tamil', { text: 'டேக் 3', at: 1 }, 'c'],
  ])('a note %s', (_n, note, want) => {
    const { byTake, general } = attachNotes([note], takes);
    if (want) expect(byTake[want]).toEqual([note]);
    else expect(general).toEqual([note]);
  });
});

describe('a note naming a number longer than a take number', () => {
  it('goes with no take, even when its first three digits name one', () => {
    const many = albumTakes(Array.from({ length: 123 }, (_, i) => src(`t${String(i).padStart(3, '0')}`, 'easel', i)), 'x').takes;
    const note = { text: 'take 1234', at: 1 };
    expect(attachNotes([note], many)).toEqual({ byTake: {}, general: [note] });
  });
});

describe('choosing and sending', () => {
  it.each([
    [{ handin: true, jury: true, proof: true, teaches: false }, ['handin', 'jury', 'pack', 'portfolio']],
    [{ handin: false, jury: false, proof: false, teaches: true }, []],
    [{ handin: false, jury: false, proof: true, teaches: true }, ['pack']],
  ])('offers the destinations %o', (f, want) => {
    expect(destinations(f)).toEqual(want);
  });

  it('names hand-in files by their place and media type: a PNG then a JPEG', () => {
    expect([handinFileName(1, 'image/png'), handinFileName(2, 'image/jpeg')]).toEqual(['take-1.png', 'take-2.jpg']);
  });

  it.each([
    ['a base64 PNG', 'data:image/png;base64,iVBORw0=', 2, 'take-2.png', 'image/png', [0x89, 0x50, 0x4e, 0x47, 0x0d]],
    ['a base64 JPEG', 'data:image/jpeg;base64,/9j/', 1, 'take-1.jpg', 'image/jpeg', [0xff, 0xd8, 0xff]],
    ['a written SVG', "data:image/svg+xml,%3Csvg%2F%3E", 3, 'take-3.jpg', 'image/svg+xml', [...new TextEncoder().encode('<svg/>')]],
  ])('reads %s from its address as its hand-in file', async (_what, address, i, name, type, bytes) => {
    const file = takeFile(i, address)!;
    expect([file.name, file.type]).toEqual([name, type]);
    const read = await new Promise<ArrayBuffer>((done) => {
      const r = new FileReader();
      r.onload = () => done(r.result as ArrayBuffer);
      r.readAsArrayBuffer(file);
    });
    expect([...new Uint8Array(read)]).toEqual(bytes);
  });

  it.each([[''], ['blob:abc'], ['data:image/png;base64,'], ['data:image/png;base64,@@@'], ['data:image/png;base64']])('makes no file of %j', (address) => {
    expect(takeFile(1, address)).toBeNull();
  });

  it('writes the hand-in note with a line per take', () => {
    expect(handinNote('  See the joints  ', 'My takes for this brief:', [{ name: 'Take 1', kind: 'Easel', when: '1 Feb, 10:00' }])).toBe('See the joints\n\nMy takes for this brief:\n- Take 1 (Easel, 1 Feb, 10:00)');
  });

  it('hands the portfolio a moment as a picture and a pin under its pin id', () => {
    const at = new Date(2027, 1, 3, 12).getTime();
    const out = portfolioHandover([
      { key: 'moment-m1', kind: 'moment', title: 'x'.repeat(200), at, n: 1, picture: 'data:image/jpeg;base64,AA' },
      { key: 'pin-4', kind: 'pin', title: 'Chair', at, n: 2, picture: 'data:image/jpeg;base64,BB', pinId: '4' },
    ]);
    expect(out.map((t) => [t.kind, t.key, t.date, t.title.length])).toEqual([
      ['picture', 'moment-m1', '2027-02-03', 160],
      ['pin', '4', '2027-02-03', 5],
    ]);
  });
});
