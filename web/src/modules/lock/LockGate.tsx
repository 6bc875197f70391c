// The gate in front of the companion pages while they are locked; asks by itself once each time they lock.
import { useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { translate } from '../../i18n/lang';
import { go } from '../../frame/nav';
import { navFlags, useStudio } from '../../frame/kit3';
import { isLocked, lockClock, lockSetting, storeLockSetting, unlock } from '../../frame/lockClock';
import { askOwner, howText, KEEPS, lockMessage } from './words';

function subscribe(event: string) {
  return (fn: () => void) => {
    window.addEventListener(event, fn);
    return () => window.removeEventListener(event, fn);
  };
}
const onClock = subscribe('kelm-qovi-clock');
const onSetting = subscribe('kelm-qovi-lock');

export function LockGate({ children }: { children: ReactNode }) {
  const env = useStudio((s) => String(s.state?.environment ?? ''));
  return env === 'dev' ? <Gate env={env}>{children}</Gate> : <>{children}</>;
}

function Gate({ env, children }: { env: string; children: ReactNode }) {
  const on = useSyncExternalStore(onSetting, () => lockSetting(env));
  const clock = useSyncExternalStore(onClock, lockClock);
  const locked = isLocked(on, clock);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');
  const askedForThisLock = useRef(false);

  const ask = async () => {
    setBusy(true);
    setMessage('');
    const word = await askOwner(translate('sys11.gateReason'));
    setBusy(false);
    if (word === 'ok') unlock();
    else if (KEEPS.has(word)) setMessage(lockMessage(word));
    else {
      storeLockSetting(env, false);
      setMessage(`${lockMessage(word)} ${translate('sys11.gateOffNow')}`);
    }
  };

  useEffect(() => {
    if (!locked) {
      askedForThisLock.current = false;
      return;
    }
    if (askedForThisLock.current) return;
    askedForThisLock.current = true;
    void ask();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [locked]);

  if (!locked)
    return (
      <>
        {message && <p role="status">{message}</p>}
        {children}
      </>
    );
  return (
    <section className="v3 qovi-lock" aria-labelledby="qovi-lock-h">
      <h1 id="qovi-lock-h">{translate('sys11.gateTitle')}</h1>
      <p>{translate('sys11.gateSub', { how: howText() })}</p>
      <div className="v3-btns">
        <button type="button" className="pane-btn primary" disabled={busy} onClick={() => void ask()}>
          {busy ? translate('sys11.checking') : translate('sys11.gateAsk')}
        </button>
        <button type="button" className="pane-btn" onClick={() => go(navFlags.teachMode ? { kind: 'place', id: 't-today' } : { kind: 'studio' })}>
          {translate('sys11.gateBack')}
        </button>
      </div>
      {message && <p role="status">{message}</p>}
    </section>
  );
}
