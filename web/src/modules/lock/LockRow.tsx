// The "Lock Qovi" row of This computer: switching the lock either way needs the owner's check.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { translate } from '../../i18n/lang';
import { Pills } from '../../frame/kit3';
import { AWAY_LIMIT, lockSetting, storeLockSetting } from '../../frame/lockClock';
import { askOwner, howText, KEEPS, lockCheck, lockMessage } from './words';

const onSetting = (fn: () => void) => {
  window.addEventListener('kelm-qovi-lock', fn);
  return () => window.removeEventListener('kelm-qovi-lock', fn);
};

export function LockRow({ env }: { env: string }) {
  const on = useSyncExternalStore(onSetting, () => lockSetting(env));
  const [answer, setAnswer] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');
  useEffect(() => {
    let live = true;
    setAnswer(null);
    void lockCheck().then((w) => {
      if (!live) return;
      setAnswer(w);
      if (w !== 'available' && lockSetting(env)) storeLockSetting(env, false);
    });
    return () => {
      live = false;
    };
  }, [env]);

  const pick = async (value: 'on' | 'off') => {
    if (busy || (value === 'on') === on) return;
    setBusy(true);
    setMessage('');
    const word = await askOwner(translate(value === 'on' ? 'sys11.reasonOn' : 'sys11.reasonOff'));
    setBusy(false);
    if (word === 'ok') return storeLockSetting(env, value === 'on');
    setMessage(lockMessage(word));
    if (!KEEPS.has(word)) {
      setAnswer(word);
      storeLockSetting(env, false);
    }
  };

  const available = answer === 'available';
  const note = available
    ? busy
      ? translate('sys11.checking')
      : message || translate(on ? 'sys11.lockNoteOn' : 'sys11.lockNoteOff', { how: howText(), min: AWAY_LIMIT / 60_000 })
    : answer === null
      ? translate('sys11.checking')
      : message || lockMessage(answer);
  return (
    <div className="set-row" data-row="qovi-lock">
      <span className="set-label">{translate('sys11.lock')}</span>
      {available ? (
        <Pills
          label={translate('sys11.lock')}
          options={[
            { id: 'off', label: translate('wire.off') },
            { id: 'on', label: translate('wire.on') },
          ]}
          value={on ? 'on' : 'off'}
          onChange={(v) => void pick(v)}
        />
      ) : (
        <span>{translate('wire.off')}</span>
      )}
      <p className="set-note">{note}</p>
    </div>
  );
}
