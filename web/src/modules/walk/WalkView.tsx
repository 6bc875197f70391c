// The studio walk: a teacher goes desk to desk through a course's pinned pieces, one at a time, each open as the pin's
// look sheet to mark up, with the previous and next buttons or Alt+Left / Alt+Right; at either end a move does
// nothing, and Escape closes the walk. Leaving a desk with markup not kept asks first.
import './wall.css';
import { useCallback, useEffect, useRef, useState } from 'react';
import { api, errorText } from '../../frame/apiCore';
import { Empty, Loading, ErrorLine } from '../../frame/kit3';
import { translate } from '../../i18n/lang';
import { readWall, wallKey, type WallItem } from './wall';
import { LOOKS_ERRORS, LookSheet } from '../Looks';

/** The desk after a move by `step`, staying put at either end. */
export const moveDesk = (at: number, step: number, count: number) => Math.min(Math.max(at + step, 0), Math.max(count - 1, 0));

export function WalkView({ course, courseTitle, close, backLabel }: { course: string; courseTitle: string; close: () => void; backLabel?: string }) {
  const [pins, setPins] = useState<WallItem[] | null>(null);
  const [error, setError] = useState('');
  const [at, setAt] = useState(0);
  // A move or the close waiting for the person to leave unkept markup.
  const [asking, setAsking] = useState<(() => void) | null>(null);
  const unkept = useRef(false);

  useEffect(() => {
    let on = true;
    api<{ pins?: unknown }>(`/v1/courses/${encodeURIComponent(course)}/walk`).then(
      (r) => on && setPins(readWall({ items: Array.isArray(r?.pins) ? r.pins : [] }, course).items),
      (e) => on && (setError(errorText(e, LOOKS_ERRORS)), setPins([])),
    );
    return () => void (on = false);
  }, [course]);

  const count = pins?.length ?? 0;
  const desk = pins?.[at];

  const leaveThen = useCallback((then: () => void) => (unkept.current ? setAsking(() => then) : then()), []);
  const move = useCallback(
    (step: number) => {
      if (moveDesk(at, step, count) === at) return;
      leaveThen(() => {
        unkept.current = false;
        setAt((a) => moveDesk(a, step, count));
      });
    },
    [at, count, leaveThen],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const t = e.target as HTMLElement | null;
      if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.isContentEditable || t.closest?.('[role=dialog],[role=alertdialog]'))) return;
      if (e.altKey && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) {
        e.preventDefault();
        move(e.key === 'ArrowLeft' ? -1 : 1);
      } else if (e.key === 'Escape' && !asking) leaveThen(close);
    };
    const onLeave = () => leaveThen(close);
    window.addEventListener('keydown', onKey);
    window.addEventListener('kelm-walk-leave', onLeave);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('kelm-walk-leave', onLeave);
    };
  }, [move, close, leaveThen, asking]);

  return (
    <section className="walk v3-page" aria-label={translate('walk.title', { course: courseTitle })} data-walk={course}>
      <button type="button" className="link" onClick={() => leaveThen(close)}>
        ‹ {backLabel ?? translate('pl.live')}
      </button>
      <h1>{translate('walk.title', { course: courseTitle })}</h1>
      {error && <ErrorLine>{error}</ErrorLine>}
      {asking && (
        <div className="lk-leave" role="alertdialog" aria-label={translate('walk.unkept')}>
          <p>{translate('walk.unkept')}</p>
          <button type="button" className="pane-btn" data-walk-leave onClick={() => (setAsking(null), asking())}>
            {translate('walk.leave')}
          </button>
          <button type="button" className="pane-btn" onClick={() => setAsking(null)}>
            {translate('mk.keepDrawing')}
          </button>
        </div>
      )}
      {pins === null ? (
        <Loading />
      ) : !desk ? (
        <Empty>{translate('walk.none')}</Empty>
      ) : (
        <>
          <div className="walk-nav">
            <button type="button" className="pane-btn" disabled={at === 0} onClick={() => move(-1)}>
              ‹ {translate('crm.walk.prev')}
            </button>
            <span>{translate('crm.walk.desk', { n: at + 1, of: count })}</span>
            <button type="button" className="pane-btn" disabled={at >= count - 1} onClick={() => move(1)}>
              {translate('crm.walk.next')} ›
            </button>
          </div>
          <figure className="walk-desk" data-desk={desk.id}>
            <figcaption>
              <b>{desk.title}</b> · {desk.byName || desk.owner}
            </figcaption>
          </figure>
          {desk.kind === 'pin' && (
            <LookSheet
              key={wallKey(desk)}
              kind="pin"
              owner={desk.owner}
              course={desk.course}
              id={desk.id}
              onUnkept={(u) => (unkept.current = u)}
            />
          )}
        </>
      )}
    </section>
  );
}
