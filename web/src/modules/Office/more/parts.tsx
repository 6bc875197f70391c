// Small parts the Office screens around the board share: the term choice and the line that says what an action did.
import { translate } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { str, type Json } from '../model';

/** A "Term" choice, shown only when there is more than one term to choose from. */
export function TermChoice({ terms, value, onChange }: { terms: Json[]; value: string; onChange: (key: string) => void }) {
  if (terms.length < 2) return null;
  return (
    <label className="om-field">
      {translate('om.my.term')}
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        {terms.map((t) => (
          <option key={str(t.key)} value={str(t.key)}>
            {str(t.name)}
          </option>
        ))}
      </select>
    </label>
  );
}

export type Said = { ok: boolean; t: string; s?: string; undo?: () => void } | null;

/** What the last action did, with its Undo while one is offered. */
export function SaidLine({ said }: { said: Said }) {
  if (!said) return null;
  return (
    <p role={said.ok ? 'status' : 'alert'} data-said>
      <strong>{said.t}</strong> {said.s}{' '}
      {said.undo && <Button onClick={said.undo}>{translate('om.undo')}</Button>}
    </p>
  );
}

/** The undo id an Office answer carries, or null. */
export const undoIdOf = (answer: unknown): string | null => {
  const u = (answer as { undo?: unknown } | null)?.undo;
  return u === undefined || u === null ? null : String(u);
};

/** Figures as a list of words and values. */
export function Figures({ rows }: { rows: readonly (readonly [string, string | number])[] }) {
  return (
    <dl className="om-counts">
      {rows.map(([k, v]) => (
        <div key={k}>
          <dt>{translate(k)}</dt>
          <dd>{v}</dd>
        </div>
      ))}
    </dl>
  );
}

/** The "Programme" choice of the role and claim forms, blank until one is chosen. */
export function ProgrammeChoice({ value, programmes, onChange }: { value: string; programmes: string[]; onChange: (p: string) => void }) {
  return (
    <label className="om-field">
      {translate('om.cl.programme')}
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">—</option>
        {programmes.map((p) => (
          <option key={p} value={p}>
            {p}
          </option>
        ))}
      </select>
    </label>
  );
}

/** The key a person is chosen by in a form: their id, else their name. */
export const personKey = (p: { id: unknown; name: string }): string => String(p.id ?? p.name);

/** A "Person" choice among those who may be given a role; `blank` offers "—" first. */
export function PersonChoice({ label, people, value, onChange, blank = false }: { label: string; people: { id: unknown; name: string }[]; value: string; onChange: (key: string) => void; blank?: boolean }) {
  return (
    <label className="om-field">
      {label}
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        {blank && <option value="">—</option>}
        {people.map((p) => (
          <option key={personKey(p)} value={personKey(p)}>
            {p.name}
          </option>
        ))}
      </select>
    </label>
  );
}
