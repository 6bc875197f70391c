import { describe, expect, it } from 'vitest';
import { BATCH_START, batchReducer, restSections, saidFor, shownPage, undoOf, type BatchState } from '../../../../src/modules/Office/batch/batchModel';
import { needsOf } from '../../../../src/modules/Office/batch/rules';

const list = { batches: [{ id: 'b1', name: 'B.Des 2024' }, { id: 'b2', name: 'B.Des 2025' }] };
const page = (id: string, over: Record<string, unknown> = {}) => ({ batch: { id, name: id }, ...over });
const withList = (stored = '') => batchReducer(BATCH_START, { kind: 'listRead', list, stored });

describe('My batch as it reads', () => {
  it.each([
    ['the batch kept from last time', 'b2', 'b2'],
    ['the first batch when none was kept', '', 'b1'],
    ['the first batch when the kept one is gone', 'b9', 'b1'],
  ])('chooses %s', (_, stored, sel) => expect(withList(stored).sel).toBe(sel));

  it('clears an error once the batches or a page read', () => {
    const failed = batchReducer(BATCH_START, { kind: 'failed', err: 'offline' });
    expect(failed.err).toBe('offline');
    expect(batchReducer(failed, { kind: 'listRead', list, stored: '' }).err).toBeNull();
    expect(batchReducer(failed, { kind: 'pageRead', page: page('b1') }).err).toBeNull();
  });

  it('forgets the batches while another term reads, and stays the same while nothing was read', () => {
    expect(batchReducer(withList(), { kind: 'listReading' }).list).toBeNull();
    expect(batchReducer(BATCH_START, { kind: 'listReading' })).toBe(BATCH_START);
  });

  it('opens the sections that need the coordinator on the first page only', () => {
    const first = page('b1', { needs: ['list', 'clashes'] });
    let s = batchReducer(withList(), { kind: 'pageRead', page: first });
    const opened = s.open;
    expect(opened).toEqual(new Set(needsOf(first)));
    s = batchReducer(s, { kind: 'toggle', section: 'who' });
    s = batchReducer(s, { kind: 'pageRead', page: page('b1', { needs: ['rounds'] }) });
    expect(s.open!.has('who')).toBe(true);
    expect(s.open!.has('rounds')).toBe(opened!.has('rounds'));
  });
});

describe("My batch's changes", () => {
  it('toggles a section open and shut', () => {
    let s: BatchState = batchReducer(withList(), { kind: 'toggle', section: 'panels' });
    expect([...s.open!]).toEqual(['panels']);
    s = batchReducer(s, { kind: 'toggle', section: 'panels' });
    expect([...s.open!]).toEqual([]);
  });

  it('starts afresh on another batch: no page, sections or month of the last', () => {
    let s = batchReducer(withList(), { kind: 'pageRead', page: page('b1') });
    s = batchReducer(s, { kind: 'month', month: '2025-03' });
    s = batchReducer(s, { kind: 'pick', batch: 'b2' });
    expect(s).toMatchObject({ sel: 'b2', page: null, open: null, month: null });
  });

  it('shows a page only for the batch chosen', () => {
    const s = batchReducer(withList(), { kind: 'pageRead', page: page('b1') });
    expect(shownPage(s)).toBe(s.page);
    expect(shownPage({ ...s, sel: 'b2' })).toBeNull();
    expect(shownPage(withList())).toBeNull();
  });

  it('opens and closes one dialog, and marks a change under way', () => {
    let s = batchReducer(withList(), { kind: 'dialog', dlg: { kind: 'group', group: 'panels', row: null } });
    expect(s.dlg).toEqual({ kind: 'group', group: 'panels', row: null });
    s = batchReducer(s, { kind: 'dialog', dlg: null });
    expect(s.dlg).toBeNull();
    const busy = batchReducer(s, { kind: 'busy', on: true });
    expect(busy.busy).toBe(true);
    expect(batchReducer(busy, { kind: 'busy', on: true })).toBe(busy);
  });
});

describe('the rules My batch draws by', () => {
  it('lists the other sections in their usual order', () => {
    expect(restSections([])).toEqual(['list', 'clashes', 'replies', 'rounds', 'panels', 'visit', 'who']);
    expect(restSections(['visit', 'list'])).toEqual(['clashes', 'replies', 'rounds', 'panels', 'who']);
  });

  it.each([
    [{ undo: 'u1' }, 'u1'],
    [{ undo: 42 }, '42'],
    [{ undo: null }, null],
    [{}, null],
  ])('the undo of %j is %s', (answer, id) => expect(undoOf(answer)).toBe(id));

  it('words a receipt as given, or from the answer', () => {
    expect(saidFor({ t: 'Saved' }, { n: 3 })).toEqual({ t: 'Saved' });
    expect(saidFor((a) => ({ t: `Panel ${String(a.n)}` }), { n: 3 })).toEqual({ t: 'Panel 3' });
  });
});
