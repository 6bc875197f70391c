// "Notifications on this computer": the three kinds, and what the computer says about showing them.
import { useEffect, useState } from 'react';
import { isMac } from '../../../platform';
import { translate } from '../../../i18n/lang';
import { Pills } from '../../../frame/kit3';
import { readChoices, storeChoices } from './planner';
import type { Choices as Flags } from './plan';
import { notificationsOffKey } from './words';
import { notifyCheck } from '../../../frame/core/notifications';

const ROWS: { id: keyof Flags; label: string; note: string }[] = [
  { id: 'live', label: 'sys11.nLive', note: 'sys11.nLiveNote' },
  { id: 'due', label: 'sys11.nDue', note: 'sys11.nDueNote' },
  { id: 'inbox', label: 'sys11.nInbox', note: 'sys11.nInboxNote' },
];

const STATUS_KEYS: Record<string, string> = { policy: 'sys11.nPolicy', unavailable: 'sys11.nNone' };

async function check(): Promise<string> {
  try {
    const v = await notifyCheck();
    return typeof v === 'string' ? v : 'unavailable';
  } catch {
    return 'unavailable';
  }
}

export function NotifyChoices() {
  const [choices, setChoices] = useState<Flags>(readChoices);
  const [status, setStatus] = useState<string | null>(null);
  useEffect(() => {
    const c = readChoices();
    if (!isMac && (c.live || c.due || c.inbox)) void check().then(setStatus);
  }, []);
  const pick = (id: keyof Flags, on: boolean) => {
    const next = { ...choices, [id]: on };
    setChoices(next);
    storeChoices(next);
    if (on) void check().then(setStatus);
  };
  const any = choices.live || choices.due || choices.inbox;
  const statusKey = status === 'off' ? notificationsOffKey() : status ? STATUS_KEYS[status] : undefined;
  return (
    <section className="set-group" data-group="notify">
      <h2 className="set-gtitle">{translate('sys11.nGroup')}</h2>
      <p className="set-note">{translate('sys11.nNote')}</p>
      {ROWS.map((r) => (
        <div className="set-row" key={r.id}>
          <span className="set-label">{translate(r.label)}</span>
          <Pills
            label={translate(r.label)}
            options={[
              { id: 'on', label: translate('wire.on') },
              { id: 'off', label: translate('wire.off') },
            ]}
            value={choices[r.id] ? 'on' : 'off'}
            onChange={(v) => pick(r.id, v === 'on')}
          />
          <p className="set-note">{translate(r.note)}</p>
        </div>
      ))}
      {any && statusKey && (
        <p className="set-note" role="status">
          {translate(statusKey)}
        </p>
      )}
    </section>
  );
}
