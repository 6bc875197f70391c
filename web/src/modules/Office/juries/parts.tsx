// Small parts the juries screens share: the tag, the receipt line with its undo, and one-at-a-time changes.
import { useCallback, useRef, useState, type ReactNode } from 'react';
import { translate } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { obj, str, type Json } from '../model';
import { juries, juryError } from './api';
import type { Tone } from './rules';

export function Tag({ tone = '', children }: { tone?: Tone; children: ReactNode }) {
  return (
    <span className={`jr-tag ${tone}`} data-tag={tone || 'plain'}>
      {children}
    </span>
  );
}

export type Receipt = { ok: boolean; t: string; s?: string; undo?: () => void } | null;

export function ReceiptLine({ r }: { r: Receipt }) {
  if (!r) return null;
  return (
    <p className={`jr-receipt ${r.ok ? 'ink' : 'danger'}`} role={r.ok ? 'status' : 'alert'} data-receipt>
      <strong>{r.t}</strong> {r.s}{' '}
      {r.undo && (
        <Button kind="quiet" onClick={r.undo}>
          {translate('tt.j.undo')}
        </Button>
      )}
    </p>
  );
}

/**
 * Changes run one at a time: the answer is handed on, the receipt offers an undo when the answer carries one, and a
 * failure says "Not done" with the error's words before the screen is read again.
 */
export function useChanges(onAnswer: (a: Json) => void, reread: () => Promise<void>) {
  const [busy, setBusy] = useState(false);
  const [receipt, setReceipt] = useState<Receipt>(null);
  const running = useRef(false);
  const change = useCallback(
    async (call: () => Promise<unknown>, t: string | ((a: Json) => string), s?: string): Promise<boolean> => {
      if (running.current) return false;
      running.current = true;
      setBusy(true);
      try {
        const a = obj(await call()) ?? {};
        onAnswer(a);
        const undo = a.undo === undefined || a.undo === null ? null : str(a.undo) || String(a.undo);
        const back = async () => {
          try {
            await juries.undo(undo);
            await reread();
            setReceipt({ ok: true, t: translate('tt.j.r.undone') });
          } catch (e) {
            setReceipt({ ok: false, t: translate('tt.j.r.notDone'), s: juryError(e) });
          }
        };
        setReceipt({ ok: true, t: typeof t === 'string' ? t : t(a), s, ...(undo ? { undo: () => void back() } : {}) });
        return true;
      } catch (e) {
        setReceipt({ ok: false, t: translate('tt.j.r.notDone'), s: juryError(e) });
        await reread().catch(() => undefined);
        return false;
      } finally {
        running.current = false;
        setBusy(false);
      }
    },
    [onAnswer, reread],
  );
  return { busy, receipt, setReceipt, change };
}
