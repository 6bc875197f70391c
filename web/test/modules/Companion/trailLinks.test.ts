import { describe, expect, it } from 'vitest';
import { noteStart, outlineReadings, workLinks } from '../../../src/frame/trailLinks';

describe('link candidates from the brief page', () => {
  it('offers takes as takes, kept moments as moments, and notes under their own keys', () => {
    const links = workLinks(
      [
        { key: 'easel-abc', kind: 'easel', title: 'Easel save' },
        { key: 'pin-7', kind: 'pin', title: 'Roof' },
        { key: 'moment-m1', kind: 'moment', title: 'The door' },
      ],
      [
        { key: 'pin-7', text: 'Two marks', at: 5 },
        { key: 'pin-7', text: 'A reply', at: 6 },
        { text: 'General note', at: 7 },
      ],
    );
    expect(links.takes).toEqual([
      { kind: 'take', key: 'easel-abc', label: 'Easel save' },
      { kind: 'take', key: 'pin-7', label: 'Roof' },
      { kind: 'moment', key: 'moment-m1', label: 'The door' },
    ]);
    expect(links.notes.map((n) => n.key)).toEqual(['pin-7@5', 'pin-7@6', 'brief@7']);
    expect(links.notes.every((n) => n.kind === 'note')).toBe(true);
  });

  it('cuts labels to 160 and a note prompt to its first 120 characters', () => {
    const long = 'x'.repeat(300);
    expect(workLinks([{ key: 'k', kind: 'pin', title: long }], [{ text: long, at: 1 }]).takes[0]!.label).toHaveLength(160);
    expect(noteStart({ key: 'pin-7', text: `  ${long} `, at: 3 })).toEqual({ page: 'add', prompt: { key: 'pin-7@3', label: 'x'.repeat(120) } });
  });

  it('reads readings from the first 40 lessons in order, web addresses only, once each', () => {
    const lesson = (order: number, readings: unknown) => ({ id: `l${order}`, order, readings });
    const outline = {
      outline: [
        { order: 2, lessons: [lesson(1, [{ title: 'Late', url: 'https://late.example' }])] },
        {
          order: 1,
          lessons: [
            lesson(2, [{ title: 'Second', url: 'https://b.example' }]),
            lesson(1, [
              { title: 'First', url: 'https://a.example' },
              { title: 'Again', url: 'https://a.example' },
              { title: 'Script', url: 'javascript:alert(1)' },
              { url: `https://c.example/${'p'.repeat(250)}` },
            ]),
            ...Array.from({ length: 40 }, (_, i) => lesson(10 + i, [])),
          ],
        },
      ],
    };
    const r = outlineReadings(outline);
    expect(r.map((x) => x.label.slice(0, 20))).toEqual(['First', 'https://c.example/pp', 'Second']);
    expect(r[0]).toEqual({ kind: 'reading', key: 'r-https://a.example', label: 'First' });
    expect(r[1]!.key).toHaveLength(200);
    expect(outlineReadings(null)).toEqual([]);
  });
});
