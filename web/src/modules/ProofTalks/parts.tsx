// Pieces the proof screens share: the said line, a level per outcome, and offering a time.
import { useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { offeredStart, LEVELS } from './rules';

export function Said({ text, ok = true }: { text: string; ok?: boolean }) {
  return text ? (
    <p className={`v3-said${ok ? '' : ' is-err'}`} role={ok ? 'status' : 'alert'}>
      {text}
    </p>
  ) : null;
}

/** A level (Strong, Developing, Beginning) chosen for each outcome. */
export function LevelPicks({ outcomes, levels, onChange }: { outcomes: { id: string; name: string }[]; levels: Record<string, string>; onChange: (l: Record<string, string>) => void }) {
  return (
    <>
      {outcomes.map((o) => (
        <label key={o.id}>
          {o.name}{' '}
          <select value={levels[o.id] ?? ''} onChange={(e) => onChange({ ...levels, [o.id]: e.target.value })}>
            <option value="">—</option>
            {LEVELS.map((l) => (
              <option key={l} value={l}>
                {translate(`pot.level.${l}`)}
              </option>
            ))}
          </select>
        </label>
      ))}
    </>
  );
}

/** A date and time and one of the lengths offered, sent as {start (ISO), minutes}. */
export function OfferTime({ lengths, initial, onOffer }: { lengths: number[]; initial: number; onOffer: (start: string, minutes: number) => void }) {
  const [start, setStart] = useState('');
  const [minutes, setMinutes] = useState(initial);
  const at = offeredStart(start);
  return (
    <div className="v3-btns">
      <input type="datetime-local" aria-label={translate('pot.at')} value={start} onChange={(e) => setStart(e.target.value)} />
      <select value={minutes} onChange={(e) => setMinutes(Number(e.target.value))}>
        {lengths.map((m) => (
          <option key={m} value={m}>
            {translateCount('pot.minutes', m, { n: m })}
          </option>
        ))}
      </select>
      <button type="button" className="pane-btn" disabled={!at} onClick={() => at && onOffer(at, minutes)}>
        {translate('pot.offerTime')}
      </button>
    </div>
  );
}
