// Small parts the unit screens share: a dialog's Close, a list file field and the line that says how a change went.
import { translate } from '../../../i18n/lang';
import { Button, Said } from '../../../frame/kit3';
import { useEffect } from 'react';
import { useBarKeep, useBarOverDialogs, useFormBar, type Receipt } from '../../../frame/bar';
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

/**
 * A reason or note that someone will read is written in the studio bar, addressed to them by name; the dialog shows
 * what the bar handed over and is sent with the dialog's own button.
 */
export function BarReason({ id, to, reason, onReason, label = 'ofc.j.reason' }: { id: string; to: string; reason: string; onReason: (r: string) => void; label?: string }) {
  useBarOverDialogs();
  const write = useFormBar(id, label, onReason, 600, { name: to, sub: 'ofc.bar.sub' });
  return (
    <div className="ou-field ou-bar-reason">
      <span>{translate(label)}</span>
      {reason ? <q className="ou-reason">{reason}</q> : <span className="ou-note">{translate('ofc.bar.none')}</span>}
      <button type="button" className="page-link" data-bar-reason={id} onClick={write}>
        {translate(reason ? 'ofc.bar.change' : 'ofc.bar.write')}
      </button>
    </div>
  );
}

/**
 * A note written in the studio bar to a person and kept at once (the receipt carries its undo); shows the note as it
 * stands. `opened` opens the bar as soon as the note is offered.
 */
export function BarNote({ id, label, to, note, keep, opened = false }: { id: string; label: string; to: string; note: string; keep: (words: string) => Promise<Receipt>; opened?: boolean }) {
  useBarOverDialogs();
  const write = useBarKeep(id, label, keep, 600, { name: to, sub: 'ofc.bar.noteSub' });
  useEffect(() => {
    if (opened) write();
  }, [opened, write]);
  return (
    <div className="ou-field ou-bar-reason">
      <span>{translate(label)}</span>
      {note ? <q className="ou-reason">{note}</q> : <span className="ou-note">{translate('ofc.bar.none')}</span>}
      <button type="button" className="page-link" data-bar-note={id} onClick={write}>
        {translate(note ? 'ofc.bar.change' : 'ofc.bar.write')}
      </button>
    </div>
  );
}

// Each kind of place has its mark beside its name; the kind is also said in words wherever the mark is shown.
const KIND_MARKS: Record<string, string> = { room: '▭', studio: '✎', lab: '⚗', workshop: '⚒', auditorium: '◠' };

export function KindMark({ kind }: { kind?: string }) {
  return (
    <span className="ou-kind" aria-hidden="true" data-kind={kind ?? 'room'}>
      {KIND_MARKS[kind ?? 'room'] ?? KIND_MARKS.room}
    </span>
  );
}
