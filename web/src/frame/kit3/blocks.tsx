// Content blocks and small marks: the AI panel, key-value lists, who sees a thing, live dots, round icons.
import { useId, type ReactNode } from 'react';
import { translate } from '../../i18n/lang';
import { hasIcon, Icon } from './parts';

/** A panel of what the AI made, marked as such so it is never taken for the person's own words. */
export function AiPanel({ title, children }: { title?: string; children: ReactNode }) {
  const id = useId();
  return (
    <section className="v3-panel is-ai" aria-labelledby={title ? `${id}-c ${id}-t` : `${id}-c`}>
      <header className="v3-panel-h">
        <span className="v3-chip is-ai" id={`${id}-c`}>
          {translate('v3.ai')}
        </span>
        {title && (
          <h2 className="v3-panel-t" id={`${id}-t`}>
            {title}
          </h2>
        )}
      </header>
      {children}
    </section>
  );
}

export type KeyValue = [key: string, value: ReactNode];

/** Facts as terms and values; a row without a value is left out, and with no rows nothing is drawn. */
export function KeyValues({ rows, label }: { rows: KeyValue[]; label?: string }) {
  const shown = rows.filter(([, v]) => v !== null && v !== undefined && v !== '' && v !== false);
  if (!shown.length) return null;
  return (
    <dl className="v3-kv" aria-label={label}>
      {shown.map(([k, v], i) => (
        <div key={i} className="v3-kv-row">
          <dt>{k}</dt>
          <dd>{v}</dd>
        </div>
      ))}
    </dl>
  );
}

/** Who sees a thing: only the person, or the people it is shared with. */
export function OnlyYou({ sharedWith }: { sharedWith?: string | null }) {
  const who = sharedWith?.trim();
  return (
    <span className={`v3-only${who ? ' is-shared' : ''}`}>
      {who ? (
        translate('studio7.sharedWith', { who })
      ) : (
        <>
          <Icon name="lock" />
          {translate('side.onlyYou')}
        </>
      )}
    </span>
  );
}

export function LiveDot({ label }: { label?: string }) {
  return <span className="v3-livedot" role="img" aria-label={label ?? translate('pl.live')} />;
}

/** An icon in a round; with a label it is an image of that name, else decoration. An unknown name draws nothing. */
export function RoundIcon({ name, label, size = 16 }: { name: string; label?: string; size?: number }) {
  if (!hasIcon(name)) return null;
  return (
    <span className="v3-ric" {...(label ? { role: 'img', 'aria-label': label } : { 'aria-hidden': true })}>
      <Icon name={name} size={size} />
    </span>
  );
}
