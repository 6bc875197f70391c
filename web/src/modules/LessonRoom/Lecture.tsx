// Shell mode: the lecture plays in the provider's iframe player inside the page, steered by messages, with the
// lecture thread beside it. A player that stays quiet or reports an error hands the lecture back to the lesson pane.
import { useCallback, useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { translate } from '../../i18n/lang';
import { isMac } from '../../platform';
import {
  applyReport,
  ASK_EVERY_MS,
  ASK_TIMES,
  commandMessage,
  cornerAt,
  isPlayerMessage,
  keepInside,
  LISTENING,
  nextCorner,
  playerAddress,
  QUIET_FAIL_MS,
  readDetails,
  readPip,
  readReport,
  snapCorner,
  wakes,
  type Pip,
  type PlayerCommand,
  type PlayerMoment,
  type PlayerState,
  type VideoDetails,
} from '../../frame/player';
import type { SentMoment } from './sentMoments';
import { cleanLines, foldedParts, momentText, paragraphs, parts, sentences, weave } from './thread';
import type { Moment } from './moments';
import { readKey, writeKey } from './storage';
import { api } from '../../frame/apiCore';

export interface Lecture {
  state: PlayerState;
  details: VideoDetails | null;
  failure: string;
  fail(reason: string): void;
  start(): void;
  ready(): void;
}

/** Fetches the lecture's video details once per lesson id while the room is open. */
export function useLecture(slug: string, lessonId: string | null): Lecture {
  const [state, setState] = useState<PlayerState>(lessonId ? 'loading' : 'none');
  const [details, setDetails] = useState<VideoDetails | null>(null);
  const [failure, setFailure] = useState('');
  useEffect(() => {
    setDetails(null);
    setFailure('');
    if (!lessonId) return setState('none');
    let alive = true;
    setState('loading');
    api(`/v1/courses/${encodeURIComponent(slug)}/lessons/${encodeURIComponent(lessonId)}/video`).then(
      (v) => {
        if (!alive) return;
        const d = readDetails(v);
        setDetails(d);
        setState(d.videoId ? 'waiting' : d.soon ? 'soon' : 'none');
      },
      () => alive && setState('none'),
    );
    return () => {
      alive = false;
    };
  }, [slug, lessonId]);
  const fail = useCallback((reason: string) => {
    setFailure(reason);
    setState('failed');
  }, []);
  const begin = useCallback(() => setState((s) => (s === 'waiting' ? 'starting' : s)), []);
  const ready = useCallback(() => setState((s) => (s === 'starting' ? 'ready' : s)), []);
  return { state, details, failure, fail, start: begin, ready };
}

interface PlayerProps {
  lecture: Lecture;
  lessonOrigin: string;
  start: number;
  floating: boolean;
  onMoment: (m: PlayerMoment) => void;
  /** Lends the room a way to send the player commands. */
  bind: (send: ((c: PlayerCommand) => void) | null) => void;
}

export function LecturePlayer({ lecture, lessonOrigin, start, floating, onMoment, bind }: PlayerProps) {
  const { fail, ready } = lecture;
  const frame = useRef<HTMLIFrameElement>(null);
  const [heard, setHeard] = useState(false);
  const [pip, setPip] = useState<Pip>(() => readPip(readKey('kelm-room-pip')));
  const [drag, setDrag] = useState<{ x: number; y: number } | null>(null);
  const moment = useRef<PlayerMoment>({ t: start, d: null, playing: false, ended: false, muted: false });
  const videoId = lecture.details?.videoId ?? '';
  const address = useMemo(
    () => playerAddress({ videoId, start, pageOrigin: location.origin, lessonOrigin, mac: isMac }),
    // the start is taken once, when the frame is built
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [videoId, lessonOrigin],
  );
  const built = lecture.state === 'starting' || lecture.state === 'ready';

  const send = useCallback(
    (c: PlayerCommand) => frame.current?.contentWindow?.postMessage(commandMessage(c), address.origin),
    [address.origin],
  );
  useEffect(() => {
    bind(built ? send : null);
    return () => bind(null);
  }, [bind, built, send]);

  useEffect(() => {
    if (!built) return;
    const onMessage = (e: MessageEvent) => {
      if (!isPlayerMessage(e, frame.current?.contentWindow ?? null, address.origin)) return;
      const r = readReport(e.data);
      if (!r) return;
      if (r.error !== undefined) return fail(String(r.error));
      if (wakes(r)) {
        setHeard(true);
        ready();
      }
      moment.current = applyReport(moment.current, r);
      onMoment(moment.current);
    };
    window.addEventListener('message', onMessage);
    return () => window.removeEventListener('message', onMessage);
  }, [built, address.origin, fail, ready, onMoment]);

  const [loaded, setLoaded] = useState(false);
  useEffect(() => {
    if (!loaded || heard) return;
    let n = 0;
    const asking = setInterval(() => {
      if (n++ >= ASK_TIMES) return clearInterval(asking);
      frame.current?.contentWindow?.postMessage(LISTENING, address.origin);
    }, ASK_EVERY_MS);
    const quiet = setTimeout(() => fail('quiet'), QUIET_FAIL_MS);
    return () => {
      clearInterval(asking);
      clearTimeout(quiet);
    };
  }, [loaded, heard, address.origin, fail]);

  if (!built) return null;
  const size = pip.small ? { width: 240, height: 135 } : { width: 384, height: 216 };
  const area = { width: window.innerWidth, height: window.innerHeight };
  const at = drag ?? cornerAt(pip.corner, area, size);
  const savePip = (p: Pip) => {
    setPip(p);
    writeKey('kelm-room-pip', JSON.stringify(p));
  };
  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (!floating) return;
    const from = { x: e.clientX - at.x, y: e.clientY - at.y };
    const move = (ev: PointerEvent) => setDrag(keepInside({ x: ev.clientX - from.x, y: ev.clientY - from.y }, area, size));
    const up = (ev: PointerEvent) => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      savePip({ ...pip, corner: snapCorner(keepInside({ x: ev.clientX - from.x, y: ev.clientY - from.y }, area, size), area, size) });
      setDrag(null);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };
  const style = floating ? { position: 'fixed' as const, left: at.x, top: at.y, width: size.width, height: size.height + 32, zIndex: 20 } : undefined;
  return (
    <div className={floating ? 'lecture-player floating' : 'lecture-player'} style={style} aria-label={translate('lp.player')}>
      {floating && (
        <div className="v3-btns lecture-bar" onPointerDown={onPointerDown}>
          <button type="button" className="pane-btn" onClick={() => savePip({ ...pip, small: !pip.small })}>
            {translate('lp.size')}
          </button>
          <button type="button" className="pane-btn" onClick={() => savePip({ ...pip, corner: nextCorner(pip.corner) })}>
            {translate('lp.corner')}
          </button>
        </div>
      )}
      <iframe
        ref={frame}
        title={translate('lp.player')}
        src={address.src}
        allow="autoplay; encrypted-media; picture-in-picture"
        sandbox="allow-scripts allow-same-origin allow-presentation"
        onLoad={() => setLoaded(true)}
      />
    </div>
  );
}


interface ThreadProps {
  details: VideoDetails;
  lang: string;
  position: number;
  moments: Moment[];
  /** What was sent from this lesson, woven in at its time. */
  sent?: readonly SentMoment[];
  onSeek: (t: number) => void;
}

/** The lecture as a readable text: parts, paragraphs and the person's moments where they happened. */
export function LectureThread({ details, lang, position, moments, sent = [], onSeek }: ThreadProps) {
  const [showAll, setShowAll] = useState(false);
  const lines = cleanLines(details.captions[lang] ?? Object.values(details.captions)[0] ?? []);
  const list = sentences(lines);
  const paras = paragraphs(list);
  const all = parts(paras, details.marks);
  const folded = showAll ? 0 : foldedParts(all, position);
  const woven = weave(
    paras,
    [
      ...moments.map((m) => ({ t: m.place.t ?? 0, at: m.at, text: momentText(m.words, m.captions, m.place.t ?? 0), id: m.id, sent: false })),
      ...sent.map((m) => ({ t: m.t, at: m.at, text: translate('th.sent', { name: m.name }), id: `sent-${m.id}`, sent: true })),
    ],
  );
  return (
    <section className="lecture-thread" aria-label={translate('th.title')}>
      {folded > 0 && (
        <button type="button" className="pane-btn" onClick={() => setShowAll(true)}>
          {translate('th.showEarlier', { n: folded })}
        </button>
      )}
      {all.slice(folded).map((part, k) => {
        const end = all[folded + k + 1]?.start ?? paras.length;
        return (
          <div key={part.start} className="thread-part">
            <h3>{part.title}</h3>
            {paras.slice(part.start, end).map((p, i) => (
              <div key={p.t}>
                <p>
                  {p.sentences.map((s) => (
                    <span key={s.t} className={s.t <= position && position < s.end ? 'thread-now' : undefined} onClick={() => onSeek(s.t)}>
                      {s.text}{' '}
                    </span>
                  ))}
                </p>
                {(woven.get(part.start + i) ?? []).map((w) => (
                  <blockquote key={w.id} className={w.sent ? 'thread-moment is-sent' : 'thread-moment'}>
                    {w.text}
                  </blockquote>
                ))}
              </div>
            ))}
          </div>
        );
      })}
    </section>
  );
}
