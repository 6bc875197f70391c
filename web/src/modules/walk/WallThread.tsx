// The comment thread under a pin-up opened on the wall: who wrote what and for whom, one's own with Take down.
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { Empty, ErrorLine } from '../../frame/kit3';
import { currentLocale, translate } from '../../i18n/lang';
import { PinThread, sentHere, type PinRef } from './comments';

const ROLES: Record<string, string> = { maker: 'crm.wall.roleMaker', teacher: 'crm.wall.roleTeacher' };

export function WallThread({ pin, words }: { pin: PinRef; words: (e: unknown) => string }) {
  const thread = useMemo(() => new PinThread(pin, undefined, words), [pin, words]);
  const view = useSyncExternalStore(
    (fn) => thread.subscribe(fn),
    () => thread.snapshot(),
  );
  useEffect(() => {
    void thread.load();
    const onSent = (e: Event) => sentHere((e as CustomEvent).detail, thread.pin) && void thread.load();
    window.addEventListener('kelm-bar-sent', onSent);
    return () => window.removeEventListener('kelm-bar-sent', onSent);
  }, [thread]);
  const when = (at: number) => (at ? new Date(at).toLocaleString(currentLocale(), { dateStyle: 'medium', timeStyle: 'short' }) : '');
  return (
    <section className="wall-thread" aria-label={translate('crm.wall.thread')} data-thread={`${pin.owner}/${pin.id}`}>
      <h3>{translate('crm.wall.thread')}</h3>
      {view.error && <ErrorLine>{view.error}</ErrorLine>}
      {view.comments === null ? null : view.comments.length === 0 ? (
        <Empty>{translate('crm.wall.threadNone')}</Empty>
      ) : (
        <ol className="wall-comments">
          {view.comments.map((c) => (
            <li key={c.id} data-comment={c.id} className={c.mine ? 'is-mine' : ''}>
              <b>{c.name}</b>
              {ROLES[c.role] && <small> · {translate(ROLES[c.role]!)}</small>}
              <small> · {when(c.at)}</small>
              {c.to === 'maker' && <small> · {translate('crm.wall.forMaker')}</small>}
              <p>{c.text}</p>
              {c.mine && (
                <button type="button" className="link" data-takedown={c.id} onClick={() => void thread.takeDown(c.id)}>
                  {translate('crm.wall.takeDown')}
                </button>
              )}
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
