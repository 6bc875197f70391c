// Small parts the unit screens share: a dialog's Close, a list file field and the line that says how a change went.
import { translate } from '../../i18n/lang';
import { Button, Said } from '../../frame/kit3';
import { refusalText } from './api';
import { unitName, type Unit } from './units';

export function CloseButton({ onClose }: { onClose: () => void }) {
  return (
    <Button kind="quiet" onClick={onClose}>
      {translate('ofc.j.close')}
    </Button>
  );
}

/** A CSV or text file of people or addresses, read on the page. */
export function ListFileField({ onText }: { onText: (text: string) => void }) {
  return (
    <label className="ou-field">
      {translate('ofc.v.fromFile')}
      <input type="file" accept=".csv,.txt,text/csv,text/plain" onChange={(e) => void e.target.files?.[0]?.text().then(onText)} />
    </label>
  );
}

export type SaidLine = { ok: boolean; text: string } | null;

export const SaidText = ({ said }: { said: SaidLine }) => (said ? <Said ok={said.ok}>{said.text}</Said> : null);

/** Runs a call and says how it went: the receipt made from its answer, or the refusal in the person's words. */
export async function sayAfter<T>(call: () => Promise<T>, receipt: (answer: T) => string, say: (s: SaidLine) => void): Promise<boolean> {
  try {
    say({ ok: true, text: receipt(await call()) });
    return true;
  } catch (e) {
    say({ ok: false, text: refusalText(e) });
    return false;
  }
}

/** A choice among units. */
export function UnitSelect({ label, name, units, value, onChange }: { label: string; name: string; units: Unit[]; value: string; onChange: (slug: string) => void }) {
  return (
    <label className="ou-field">
      {label}
      <select name={name} value={value} onChange={(e) => onChange(e.target.value)}>
        {units.map((u) => (
          <option key={u.slug} value={u.slug}>
            {unitName(u)}
          </option>
        ))}
      </select>
    </label>
  );
}
