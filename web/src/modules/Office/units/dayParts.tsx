// Small parts the agency, rules, handovers, own-day and New accounts screens share.
import { translate } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';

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

/** A choice of one member by id, empty until chosen. */
export function MemberSelect({ name, label, members, value, onChange }: { name: string; label: string; members: { id: string; name: string }[]; value: string; onChange: (id: string) => void }) {
  return (
    <select name={name} aria-label={label} value={value} onChange={(e) => onChange(e.target.value)}>
      <option value="">—</option>
      {members.map((m) => (
        <option key={m.id} value={m.id}>
          {m.name}
        </option>
      ))}
    </select>
  );
}
