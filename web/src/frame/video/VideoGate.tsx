// A lesson's video behind its gate (nothing is loaded from the video's host until Play), the player heard only from
// its own window and origin, and the credit line under it.
import { useEffect, useMemo, useRef, useState } from 'react';
import { translate } from '../../i18n/lang';
import { useStudio, ErrorLine } from '../kit3';
import { isMac } from '../../platform';
import { playerAddress } from '../player';
import { openUrl } from '../core/window';
import { siteBase } from '../siteAddress';
import { creditParts, type Credit } from './credit';
import { acceptsOrigin, watchPlayer, type PlayerNews } from './watch';
import './video.css';

/** The course site's origin: that of the current environment's lessons tool; '' without one. */
function siteOrigin(state: Record<string, unknown> | null): string {
  try {
    return new URL(siteBase(state)).origin;
  } catch {
    return '';
  }
}

/** The credit line under a lesson video; its links open outside the page. */
export function CreditLine({ credit, title, original = true }: { credit: Credit; title: string; original?: boolean }) {
  const parts = creditParts(credit, title, original);
  return (
    <p className="video-credit" data-credit>
      {translate('yt.credit')} —{' '}
      {parts.map((p, i) => {
        const words = p.key ? translate(p.key, p.values) : p.text;
        return (
          <span key={i}>
            {i > 0 && ' · '}
            {p.href ? (
              <a
                href={p.href}
                onClick={(e) => {
                  e.preventDefault();
                  openUrl(p.href!).catch(() => { /* the core refuses only addresses the opener may not open; the line links https addresses only */ });
                }}
              >
                {words}
              </a>
            ) : (
              words
            )}
          </span>
        );
      })}
    </p>
  );
}

export interface GateNews {
  state: number | null;
  t: number;
  d: number | null;
}

/** The gate: a Play button and the note; on Play the player frame, watched until it wakes, failed when quiet. */
export function VideoGate({ videoId, title, start = 0, onNews }: { videoId: string; title: string; start?: number; onNews?: (n: GateNews) => void }) {
  const [phase, setPhase] = useState<'gate' | 'starting' | 'playing' | 'failed'>('gate');
  const [failure, setFailure] = useState('');
  const site = useStudio((s) => siteOrigin(s.state));
  const frame = useRef<HTMLIFrameElement>(null);
  const address = useMemo(() => playerAddress({ videoId, start, pageOrigin: location.origin, lessonOrigin: site, mac: isMac }), [videoId, start, site]);
  const news = useRef<GateNews>({ state: null, t: start, d: null });
  const watch = useMemo(
    () =>
      phase === 'gate'
        ? null
        : watchPlayer(
            (m) => frame.current?.contentWindow?.postMessage(m, address.origin),
            (reason) => {
              setFailure(reason);
              setPhase('failed');
            },
          ),
    // one watch per press of Play
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [phase === 'gate', address.origin],
  );
  useEffect(() => {
    if (!watch) return;
    const onMessage = (e: MessageEvent) => {
      if (e.source !== frame.current?.contentWindow || !acceptsOrigin(e.origin, address.origin)) return;
      const n: PlayerNews | null = watch.hear(e.data);
      if (!n || n.error !== undefined) return;
      setPhase((p) => (p === 'starting' ? 'playing' : p));
      news.current = { state: n.state ?? news.current.state, t: n.t ?? news.current.t, d: n.d ?? news.current.d };
      onNews?.(news.current);
    };
    window.addEventListener('message', onMessage);
    return () => {
      window.removeEventListener('message', onMessage);
      watch.stop();
    };
  }, [watch, address.origin, onNews]);
  useEffect(() => {
    if (phase === 'starting') frame.current?.focus();
  }, [phase]);

  const valid = /^[A-Za-z0-9_-]{11}$/.test(videoId);
  if (phase === 'gate' || !valid)
    return (
      <div className="video-gate" data-gate>
        <p className="video-gate-title">{title}</p>
        <button type="button" className="v3-btn" data-play disabled={!valid} onClick={() => setPhase('starting')}>
          {translate('yt.play')}
        </button>
        <p className="v3-sub">{translate('yt.note')}</p>
      </div>
    );
  return (
    <div className="video-player" data-player={phase} data-failure={failure || undefined}>
      {phase === 'starting' && <p className="v3-sub">{translate('rm.starting')}</p>}
      {phase === 'failed' && <ErrorLine>{translate('yt.failed')}</ErrorLine>}
      <iframe
        ref={frame}
        title={title}
        src={address.src}
        width={480}
        height={270}
        allow="autoplay; encrypted-media; picture-in-picture; fullscreen"
        referrerPolicy="strict-origin-when-cross-origin"
        sandbox="allow-scripts allow-same-origin allow-presentation"
        onLoad={() => watch?.loaded()}
      />
    </div>
  );
}
