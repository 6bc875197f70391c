// What the outbox panel says of each waiting item.
import type { OutboxItem } from '../../frame/outbox';

export const ROW_TEXT_MAX = 140;

/** The text cut to 139 characters and "…" when longer than 140. */
export function rowText(text: string): string {
  const chars = [...text];
  return chars.length > ROW_TEXT_MAX ? chars.slice(0, ROW_TEXT_MAX - 1).join('') + '…' : text;
}

export type RowState = { kind: 'sending' } | { kind: 'error'; e: string } | { kind: 'waits'; at: number };

export function rowState(item: OutboxItem): RowState {
  if (item.state === 'sending') return { kind: 'sending' };
  if (item.error) return { kind: 'error', e: item.error.replace(/[\s.!?;:,]+$/, '') };
  return { kind: 'waits', at: Math.max(item.due, item.next ?? 0) };
}
