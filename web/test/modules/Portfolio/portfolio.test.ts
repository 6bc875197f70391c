import { describe, expect, it } from 'vitest';
import { appendHanded, folioBody, moveItem, readFolio, unsaved } from '../../../src/modules/Portfolio/portfolio';
import { clearHandover, handToPortfolio, takeHanded, type HandedTake } from '../../../src/modules/Portfolio/queue';

const take = (key: string, title = key): HandedTake => ({ kind: 'pin', title, date: '2027-02-01', picture: 'data:image/jpeg;base64,QUJD', key });

describe('the handover queue', () => {
  it('hands a course its takes once: reading the entry removes it', () => {
    clearHandover();
    handToPortfolio('form-101', [take('pin-1')]);
    handToPortfolio('form-101', [take('pin-2')]);
    handToPortfolio('wood-2', [take('pin-9')]);
    expect(takeHanded('form-101').map((t) => t.key)).toEqual(['pin-1', 'pin-2']);
    expect(takeHanded('form-101')).toEqual([]);
    expect(takeHanded('wood-2').map((t) => t.key)).toEqual(['pin-9']);
  });

  it('is emptied with the rest of the cached server data', () => {
    handToPortfolio('form-101', [take('pin-1')]);
    clearHandover();
    expect(takeHanded('form-101')).toEqual([]);
  });

  it.each([
    ['an empty portfolio', [], ['a', 'b'], ['a', 'b']],
    ['a take already on it by key', [{ kind: 'pin', title: 'A', text: 'kept', date: '2027-01-01', key: 'a' }], ['a', 'b'], ['a', 'b']],
    ['the same take handed twice', [], ['a', 'a'], ['a']],
  ] as const)('appends handed takes to %s once', (_n, items, keys, want) => {
    const r = appendHanded(readFolio({ items }).items, keys.map((k) => take(k)));
    expect(r.items.map((i) => i.key)).toEqual(want);
    expect(r.added).toBe(want.length - items.length);
    // A take already there keeps its text; an added one comes with an empty text and its picture's base64.
    if (items.length) expect(r.items[0]).toMatchObject({ text: 'kept' });
    expect(r.items[r.items.length - 1]).toMatchObject({ text: '', picture: 'QUJD' });
  });

  it('sends the opened portfolio the handed takes, and opening it again adds nothing', () => {
    clearHandover();
    handToPortfolio('form-101', [take('pin-1')]);
    const first = appendHanded([], takeHanded('form-101'));
    expect(first.added).toBe(1);
    expect(appendHanded(first.items, takeHanded('form-101')).added).toBe(0);
  });
});

describe('the portfolio record', () => {
  const saved = readFolio({ intro: 'Hi', shared: true, url: 'https://x/p/1', items: [{ kind: 'pin', title: 'A', text: '', date: '2027-01-01', key: 'k1', attachment: 7, image: 'https://x/i/7' }] });

  it('sends an attachment for a kept picture and the picture for a new one, never the key', () => {
    const body = folioBody({ ...saved, items: [...saved.items, { kind: 'easel', title: 'E', text: 't', date: '2027-02-02', key: 'easel-1', picture: 'QUJD' }] }, true);
    expect(body).toEqual({
      intro: 'Hi',
      shared: true,
      certificate: false,
      newLink: true,
      items: [
        { kind: 'pin', title: 'A', text: '', date: '2027-01-01', attachment: '7' },
        { kind: 'easel', title: 'E', text: 't', date: '2027-02-02', picture: 'QUJD' },
      ],
    });
  });

  it.each([
    ['nothing changed', {}, false],
    ['the intro', { intro: 'Hello' }, true],
    ['the sharing', { shared: false }, true],
    ['an item title', { items: [{ ...saved.items[0]!, title: 'B' }] }, true],
    ['the picture address only', { items: [{ ...saved.items[0]!, image: 'https://x/i/8' }] }, false],
  ])('is unsaved after %s: %s', (_n, change, want) => {
    expect(unsaved({ ...saved, ...change }, saved)).toBe(want);
  });

  it('moves items within the ends only', () => {
    expect(moveItem(['a', 'b', 'c'], 0, -1)).toEqual(['a', 'b', 'c']);
    expect(moveItem(['a', 'b', 'c'], 0, 1)).toEqual(['b', 'a', 'c']);
    expect(moveItem(['a', 'b', 'c'], 2, 1)).toEqual(['a', 'b', 'c']);
  });
});
