import { describe, expect, it } from 'vitest';
import { blankItem, citationLine, detailLine, itemFromMeta, readStoredShelf, reuseClass, saveQueue, saveShelf, storedText, type ShelfItem } from '../../../src/modules/Shelf/shelf';
import { ApiError } from '../../../src/frame/apiCore';

const WORDS = { licence: 'Licence', unknown: 'not stated' };
const item = (over: Partial<ShelfItem>): ShelfItem => ({ ...blankItem('https://example.org/a', 0), ...over });

describe('reuse class of a licence', () => {
  it.each([
    ['', 'unknown'],
    ['   ', 'unknown'],
    ['CC BY-NC-SA 4.0', 'nc'],
    ['CC BY-SA 4.0', 'share'],
    ['CC BY 4.0', 'free'],
    ['CC0 1.0', 'free'],
    ['Public Domain Mark', 'free'],
    ["Publisher's licence", 'unknown'],
    ['CC BY-NC 4.0', 'nc'],
    ['CC BY-ND 4.0', 'nd'],
    ['CC BY-NC-ND 4.0', 'nd'],
    ['cc_by_sa', 'share'],
    ['Attribution-NonCommercial 2.0', 'nc'],
    ['Attribution-NoDerivs', 'nd'],
    ['Apache License 2.0', 'free'],
    ['MIT', 'free'],
    ['PD', 'free'],
    ['SAND licence', 'unknown'],
    ['CC BYX', 'unknown'],
    ['CC-BY', 'free'],
  ])('%j is %s', (licence, reuse) => {
    expect(reuseClass(licence)).toBe(reuse);
  });
});

describe('citation line', () => {
  it.each([
    [{ author: 'Ada Roy', year: '2021', title: 'Lines', site: 'Museum', licence: 'CC BY 4.0' }, 'Ada Roy (2021). Lines. Museum. https://example.org/a. Licence: CC BY 4.0.'],
    [{ author: 'Ada Roy', title: 'Lines' }, 'Ada Roy. Lines. https://example.org/a. Licence: not stated.'],
    // without an author the year is left out
    [{ year: '2021', title: 'Lines', site: 'Museum' }, 'Lines. Museum. https://example.org/a. Licence: not stated.'],
    // nothing but an address: the address twice
    [{}, 'https://example.org/a. https://example.org/a. Licence: not stated.'],
  ])('%j', (over, line) => {
    expect(citationLine(item(over), WORDS)).toBe(line);
  });

  it('keeps the year in the list line even without an author', () => {
    expect(detailLine(item({ year: '2021', site: 'Museum' }), { noAuthor: 'author not known', unknown: 'not stated' })).toBe('2021 · Museum · not stated');
    expect(detailLine(item({}), { noAuthor: 'author not known', unknown: 'not stated' })).toBe('author not known · not stated');
  });
});

describe('items and the stored shelf', () => {
  it('makes the edited item from a lookup, nulls as empty texts and the reuse class from the licence', () => {
    const i = itemFromMeta({ url: null, kind: 'paper', title: 'On lines', author: 'A. Roy', site: null, year: '2020', licence: 'CC BY-NC 4.0', licenceUrl: 'https://cc/x', licenceFrom: 'crossref' }, '10.1/x', 0);
    expect(i).toEqual({ url: '10.1/x', kind: 'paper', title: 'On lines', author: 'A. Roy', site: '', year: '2020', licence: 'CC BY-NC 4.0', licenceUrl: 'https://cc/x', reuse: 'nc', note: '', added: '1970-01-01T00:00:00.000Z' });
  });

  it('reads a room never saved as an empty list that counts as pushed', () => {
    expect(readStoredShelf(null)).toEqual({ items: [], pushed: true });
  });

  it('writes compact JSON with the keys in the record order', () => {
    const text = storedText([item({ title: 'T' })], false);
    expect(text).toBe('{"items":[{"url":"https://example.org/a","kind":"link","title":"T","author":"","site":"","year":"","licence":"","licenceUrl":"","reuse":"unknown","note":"","added":"1970-01-01T00:00:00.000Z"}],"pushed":false}');
    expect(readStoredShelf(text)).toEqual({ items: [item({ title: 'T' })], pushed: false });
  });

  it('refuses a stored text that is not JSON', () => {
    expect(() => readStoredShelf('{')).toThrow();
  });
});

describe('saving', () => {
  const run = async (gateway: () => Promise<unknown>, local: () => Promise<unknown> = async () => null) => {
    const calls: { name: string; args: Record<string, unknown> }[] = [];
    const said: unknown[] = [];
    let tracked = 0;
    await saveShelf(
      {
        shelfSave: (user, room, json) => {
          calls.push({ name: 'shelf_save', args: { user, room, json } });
          return local();
        },
        api: (path, options) => {
          calls.push({ name: 'gateway', args: { path, ...options } });
          return gateway();
        },
        track: (p) => {
          tracked++;
          return p;
        },
        say: (m) => said.push(m),
      },
      'sam',
      'design-101',
      [item({ title: 'T' })],
    );
    return { calls, said, tracked };
  };

  it('keeps the list, sends it, then marks it pushed', async () => {
    const { calls, said, tracked } = await run(async () => ({}));
    expect(calls.map((c) => c.name)).toEqual(['shelf_save', 'gateway', 'shelf_save']);
    expect(JSON.parse(calls[0]!.args.json as string).pushed).toBe(false);
    expect(calls[1]!.args).toMatchObject({ path: '/v1/courses/design-101/shelf', method: 'POST', body: { items: [item({ title: 'T' })] } });
    expect(JSON.parse(calls[2]!.args.json as string).pushed).toBe(true);
    expect(tracked).toBe(2);
    expect(said).toEqual([{ key: 'shelf.kept', error: false }]);
  });

  it.each([
    ['Error: needsProject (409)', new Error('Error: needsProject (409)'), 'shelf.local'],
    ['the server\'s needsProject', new ApiError({ kind: 'http', status: 409, message: 'needsProject' }), 'shelf.local'],
    ['network down', new ApiError({ kind: 'offline', message: 'network down' }), 'shelf.later'],
  ])('a refused push (%s) leaves the list unpushed with %s', async (_name, error, key) => {
    const { calls, said } = await run(() => Promise.reject(error));
    expect(calls.map((c) => c.name)).toEqual(['shelf_save', 'gateway']);
    expect(said).toEqual([{ key, error: true }]);
  });

  it('tries the server even when the local save failed', async () => {
    const { calls, said } = await run(async () => ({}), () => Promise.reject(new Error('disk full')));
    expect(calls.map((c) => c.name)).toEqual(['shelf_save', 'gateway', 'shelf_save']);
    expect(said[0]).toEqual({ text: 'disk full', error: true });
  });

  it('runs queued saves one after another in order', async () => {
    const queue = saveQueue();
    const order: string[] = [];
    const slow = (name: string, ms: number) => () => new Promise<void>((r) => setTimeout(() => (order.push(name), r()), ms));
    await Promise.all([queue(slow('first', 30)), queue(() => Promise.reject(new Error('x'))).catch(() => undefined), queue(slow('second', 1))]);
    expect(order).toEqual(['first', 'second']);
  });
});
