import { describe, expect, it, vi } from 'vitest';
import { emptyGrowing, liftLine, readGrowingLines, storeGrowing, takeLineOut } from '../../../src/modules/Companion/growing';
import { clientOver, type Ask } from './clientOver';

const line = (id: string, text = 'Students asked for more section drawings') => ({ id, text, at: 10 });

describe('growing lines', () => {
  it.each([
    ['no object', null],
    ['another key', { key: 'other', lines: [] }],
    ['lines not a list', { key: 'lines', lines: {} }],
  ])('reads %s as the empty page', (_, v) => expect(readGrowingLines(v)).toEqual(emptyGrowing()));
  it('drops lines that break a rule and keeps the last 300', () => {
    const good = Array.from({ length: 310 }, (_, i) => ({ id: `l${i}`, text: 'x', at: i, week: '2026-W10', liftedAt: i }));
    const page = readGrowingLines({ key: 'lines', lines: [{ id: 'bad', text: 'x', at: 1, week: 'w', liftedAt: 1 }, { id: 'l1', text: ' ', at: 1, week: 'w', liftedAt: 1 }, ...good] });
    expect(page.lines).toHaveLength(300);
    expect(page.lines[0]!.id).toBe('l10');
  });
  it('lifts a line once, never one about feelings', () => {
    const once = liftLine(emptyGrowing(), line('l1'), '2026-W10', 99);
    expect(once.lines).toEqual([{ id: 'l1', text: 'Students asked for more section drawings', at: 10, week: '2026-W10', liftedAt: 99 }]);
    expect(liftLine(once, line('l1'), '2026-W11', 100)).toBe(once);
    expect(liftLine(once, line('l2', 'I want to kill myself'), '2026-W10', 100)).toBe(once);
  });
  it('saves while there are lines and forgets the page when the last goes', async () => {
    const invoke = vi.fn(async () => null);
    const call = clientOver(invoke as unknown as Ask);
    const page = liftLine(emptyGrowing(), line('l1'), '2026-W10', 1);
    await storeGrowing(call, page);
    await storeGrowing(call, takeLineOut(page, 'l1'));
    expect(invoke.mock.calls).toEqual([
      ['qovi_item_save', { kind: 'growing', key: 'lines', json: JSON.stringify(page) }],
      ['qovi_item_forget', { kind: 'growing', key: 'lines' }],
    ]);
  });
});
