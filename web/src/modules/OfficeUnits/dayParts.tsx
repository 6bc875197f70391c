// Small parts the agency, rules, handovers, own-day and New accounts screens share.
import { translate } from '../../i18n/lang';
import { Button } from '../../frame/kit3';

export function CloseButton({ onClose }: { onClose: () => void }) {
  return (
    <Button kind="quiet" onClick={onClose}>
      {translate('ag.close')}
    </Button>
  );
}

/** A labelled one-line field whose input is named for the tests and forms that find it. */
export function TextField({ label, name, value, max, type = 'text', onChange }: { label: string; name: string; value: string; max: number; type?: string; onChange: (v: string) => void }) {
  return (
    <label className="ou-field">
      {label}
      <input name={name} type={type} value={value} maxLength={max} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}
