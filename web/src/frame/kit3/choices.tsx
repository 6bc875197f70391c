// Form choices drawn as cards, and the tabs that sit under a page's own tabs.
import { createContext, useContext, useId, type ReactNode } from 'react';
import { useRadioGroup } from './keys';
import { Pills, Tabs, type Option } from './parts';

export interface CardOption<T extends string> {
  id: T;
  label: string;
  hint?: string;
}

interface CardsFrame {
  label: string;
  hint?: string;
  /** The invalid mark: a line saying what is wrong. */
  error?: string;
}

function useFrameIds() {
  const id = useId();
  return { label: `${id}-l`, hint: `${id}-h`, error: `${id}-e`, card: (i: number) => `${id}-${i}` };
}

function described(...ids: (string | false | undefined)[]): string | undefined {
  const list = ids.filter(Boolean).join(' ');
  return list || undefined;
}

function CardFace({ option, id }: { option: CardOption<string>; id: string }) {
  return (
    <>
      <span className="v3-rcard-t" id={`${id}-t`}>
        {option.label}
      </span>
      {option.hint && (
        <span className="v3-rcard-h" id={`${id}-h`}>
          {option.hint}
        </span>
      )}
    </>
  );
}

function CardsBox({ frame, role, ids, invalidGroup, children }: { frame: CardsFrame; role: 'radiogroup' | 'group'; ids: ReturnType<typeof useFrameIds>; invalidGroup: boolean; children: ReactNode }) {
  return (
    <div
      role={role}
      className={`v3-radio-cards${frame.error ? ' is-invalid' : ''}`}
      aria-labelledby={ids.label}
      aria-describedby={described(frame.hint && ids.hint, frame.error && ids.error)}
      aria-invalid={invalidGroup && frame.error ? true : undefined}
    >
      <span className="v3-rc-label" id={ids.label}>
        {frame.label}
      </span>
      {frame.hint && (
        <span className="v3-rc-hint" id={ids.hint}>
          {frame.hint}
        </span>
      )}
      <div className="v3-rc-list">{children}</div>
      {frame.error && (
        <span className="v3-err" id={ids.error}>
          {frame.error}
        </span>
      )}
    </div>
  );
}

/** One choice among cards: a radio group with the arrow-key rule of `ModeSwitch`. */
export function RadioCards<T extends string>({ options, value, onChange, ...frame }: CardsFrame & { options: CardOption<T>[]; value: T | null; onChange: (v: T) => void }) {
  const ids = useFrameIds();
  const radio = useRadioGroup(options, value, onChange);
  if (!options.length) return null;
  return (
    <CardsBox frame={frame} role="radiogroup" ids={ids} invalidGroup>
      {options.map((o, i) => (
        <button
          key={o.id}
          {...radio(i)}
          className={`v3-rcard${o.id === value ? ' is-on' : ''}`}
          aria-labelledby={`${ids.card(i)}-t`}
          aria-describedby={o.hint ? `${ids.card(i)}-h` : undefined}
        >
          <CardFace option={o} id={ids.card(i)} />
        </button>
      ))}
    </CardsBox>
  );
}

/** Any number of choices among cards: a group of check boxes, each in the tab order. */
export function CheckCards<T extends string>({ options, values, onChange, ...frame }: CardsFrame & { options: CardOption<T>[]; values: readonly T[]; onChange: (v: T[]) => void }) {
  const ids = useFrameIds();
  if (!options.length) return null;
  const toggle = (id: T) => onChange(values.includes(id) ? values.filter((v) => v !== id) : [...values, id]);
  return (
    <CardsBox frame={frame} role="group" ids={ids} invalidGroup={false}>
      {options.map((o, i) => {
        const on = values.includes(o.id);
        return (
          <button
            key={o.id}
            type="button"
            role="checkbox"
            className={`v3-rcard${on ? ' is-on' : ''}`}
            aria-checked={on}
            aria-labelledby={`${ids.card(i)}-t`}
            aria-describedby={described(o.hint && `${ids.card(i)}-h`, frame.error && ids.error)}
            aria-invalid={frame.error ? true : undefined}
            onClick={() => toggle(o.id)}
          >
            <CardFace option={o} id={ids.card(i)} />
          </button>
        );
      })}
    </CardsBox>
  );
}

/** Set by a panel frame that shows tabs of its own, so that tabs inside it do not look like a second tab row. */
export const FrameHasTabs = createContext(false);

export function UnderTabs<T extends string>({ label, tabs, value, onChange }: { label: string; tabs: Option<T>[]; value: T; onChange: (v: T) => void }) {
  const framed = useContext(FrameHasTabs);
  if (framed) return <Pills label={label} options={tabs} value={value} onChange={onChange} className="v3-utabs" />;
  return <Tabs label={label} tabs={tabs} value={value} onChange={onChange} className="v3-utabs" />;
}
