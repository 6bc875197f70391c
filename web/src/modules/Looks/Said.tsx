// What a Looks screen says after an action (a status, or an alert for a failure), and the dialogs' foot.
import { DialogFoot, Said as KitSaid } from '../../frame/kit3';
import { translate } from '../../i18n/lang';

export type Saying = { text: string; ok: boolean } | null;

export function Said({ said, className }: { said: Saying; className?: string }) {
  if (!said) return null;
  return (
    <KitSaid ok={said.ok} className={className} data-look="said">
      {said.text}
    </KitSaid>
  );
}

/** The saying, Close, and the dialog's own action. */
export function LookFoot({ said, close, act, label, disabled, run }: { said: Saying; close: () => void; act: string; label: string; disabled: boolean; run: () => void }) {
  return (
    <>
      <Said said={said} />
      <DialogFoot>
        <button type="button" className="pane-btn" data-dismiss onClick={close}>
          {translate('reel.close')}
        </button>
        <button type="button" className="primary" data-look={act} disabled={disabled} onClick={run}>
          {label}
        </button>
      </DialogFoot>
    </>
  );
}
