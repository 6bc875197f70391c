// The receipt line and the one-at-a-time change step the meetings screens share.
import { useRef, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button } from '../../../frame/kit3';
import { obj } from '../model';
import { meetings } from './calls';

export type Receipt = { ok: boolean; t: string; s?: string; undo?: () => void } | null;

export function ReceiptLine({ r }: { r: Receipt }) {
  if (!r) return null;
  return (
    <p role={r.ok ? 'status' : 'alert'} className={`mt-receipt${r.ok ? '' : ' is-err'}`} data-receipt>
      <strong>{r.t}</strong> {r.s}{' '}
      {r.undo && (
        <Button onClick={r.undo}>{translate('tt.m.undo')}</Button>
      )}
    </p>
  );
}

/** A failure's words without a leading "Error: ". */
export const failText = (e: unknown): string => errorText(e).replace(/^Error: /, '');

export interface Change {
  /** Words of the receipt; a function gets the answer. */
  said: string | ((answer: Record<string, unknown>) => string);
  line?: (answer: Record<string, unknown>) => string | undefined;
  /** Words said once an undo went through (`tt.m.r.asBefore` unless given). */
  undone?: string;
  reread?: boolean;
}

/** Runs one change at a time: the call, a re-read, the receipt with an undo when the answer carries one. */
export function useStep(reread: () => Promise<void> | void, first: Receipt = null) {
  const [busy, setBusy] = useState(false);
  const [receipt, setReceipt] = useState<Receipt>(first);
  const running = useRef(false);
  const run = async (call: () => Promise<unknown>, c: Change): Promise<boolean> => {
    if (running.current) return false;
    running.current = true;
    setBusy(true);
    try {
      const a = obj(await call()) ?? {};
      if (c.reread !== false) await reread();
      const undoId = a.undo === undefined || a.undo === null ? null : String(a.undo);
      const undo = undoId
        ? () =>
            void meetings.undo(undoId).then(
              async () => (await reread(), setReceipt({ ok: true, t: c.undone ?? translate('tt.m.r.asBefore') })),
              (e) => setReceipt({ ok: false, t: translate('tt.m.r.notDone'), s: failText(e) }),
            )
        : undefined;
      setReceipt({ ok: true, t: typeof c.said === 'function' ? c.said(a) : c.said, s: c.line?.(a), undo });
      return true;
    } catch (e) {
      setReceipt({ ok: false, t: translate('tt.m.r.notDone'), s: failText(e) });
      return false;
    } finally {
      running.current = false;
      setBusy(false);
    }
  };
  return { busy, receipt, setReceipt, run };
}
