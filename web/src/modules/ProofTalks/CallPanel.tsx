// The talk call's panel: opened by the page event "kelm-proof-call" ({id, role}), it takes the camera and microphone
// when it can, builds the student's work view, and runs the signalling machine through the server's call mailbox.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { translate } from '../../i18n/lang';
import { currentEnvironment } from '../../frame/environment';
import { useStudio } from '../../frame/kit3';
import { get, post } from './api';
import { isCheckin } from './rules';
import './proofTalks.css';
import { callStateKey, CallMachine, type CallState, type LocalMedia, type MakeConnection, type Transport } from './signal';
import { snapshotTool } from '../../frame/core/deskPictures';
import { errorText } from '../../frame/apiCore';

export interface CallAsk {
  id: string;
  role: 'student' | 'examiner';
}

// The call asked for, kept here so the panel finds it however late its module loaded.
let asked: CallAsk | null = null;
const listeners = new Set<() => void>();
const setAsked = (c: CallAsk | null) => {
  asked = c;
  for (const l of [...listeners]) l();
};
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-proof-call', (e) => {
    const d = (e as CustomEvent<{ id?: unknown; role?: unknown }>).detail;
    if (d && (typeof d.id === 'string' || typeof d.id === 'number')) setAsked({ id: String(d.id), role: d.role === 'examiner' ? 'examiner' : 'student' });
  });
}
const useAsked = () =>
  useSyncExternalStore(
    (l) => (listeners.add(l), () => void listeners.delete(l)),
    () => asked,
  );

export function callTransport(id: string): Transport {
  const base = `/v1/proof-call/${encodeURIComponent(id)}`;
  return {
    send: (to, data) => post(base, { to, data }).then(() => undefined),
    poll: (since) => get(`${base}?since=${since}`) as ReturnType<Transport['poll']>,
    ice: () => get(`${base}/ice`) as ReturnType<Transport['ice']>,
  };
}

/** The platform's connection maker, when this web engine carries real-time media. */
export function platformConnection(): MakeConnection | null {
  if (typeof RTCPeerConnection !== 'function') return null;
  return (config) => new RTCPeerConnection(config as RTCConfiguration) as unknown as ReturnType<MakeConnection>;
}

/** Camera and microphone, else the microphone alone, else nothing. */
async function takeMedia(): Promise<MediaStream | null> {
  const md = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
  if (!md?.getUserMedia) return null;
  const audio = { echoCancellation: true, noiseSuppression: true };
  try {
    return await md.getUserMedia({ audio, video: { width: 320, height: 240 } });
  } catch {
    try {
      return await md.getUserMedia({ audio });
    } catch {
      return null;
    }
  }
}

type WorkSource = 'easel' | 'sketch' | 'design' | 'kelmhub' | 'none';

/** A work stream: the Easel's canvas at 12 frames a second, a tool's snapshots every 300 ms at 4, or a blank page. */
function workStream(source: WorkSource, onNoEasel: () => void): { stream: MediaStream; stop: () => void } | null {
  if (typeof document === 'undefined') return null;
  const capture = (c: HTMLCanvasElement, fps: number) => (typeof c.captureStream === 'function' ? c.captureStream(fps) : null);
  if (source === 'easel') {
    const easel = document.querySelector<HTMLCanvasElement>('[data-screen=easel] canvas, .excalidraw canvas');
    if (!easel) {
      onNoEasel();
      return workStream('none', onNoEasel);
    }
    const s = capture(easel, 12);
    return s ? { stream: s, stop: () => s.getTracks().forEach((t) => t.stop()) } : null;
  }
  const canvas = document.createElement('canvas');
  const pane = source !== 'none';
  canvas.width = pane ? 1280 : 640;
  canvas.height = pane ? 800 : 400;
  const g = canvas.getContext('2d');
  const blank = () => {
    if (!g) return;
    g.fillStyle = '#fff';
    g.fillRect(0, 0, canvas.width, canvas.height);
  };
  blank();
  const s = capture(canvas, pane ? 4 : 1);
  if (!s) return null;
  let timer: ReturnType<typeof setInterval> | undefined;
  if (pane && g) {
    timer = setInterval(() => {
      void snapshotTool(source).then((src) => {
        if (typeof src !== 'string' || !src.startsWith('data:image/')) return;
        const img = new Image();
        img.onload = () => {
          blank();
          const k = Math.min(canvas.width / img.width, canvas.height / img.height);
          const w = img.width * k;
          const h = img.height * k;
          g.drawImage(img, (canvas.width - w) / 2, (canvas.height - h) / 2, w, h);
        };
        img.src = src;
      }, () => { /* the shared view keeps its last picture; the next tick asks again */ });
    }, 300);
  }
  return { stream: s, stop: () => (clearInterval(timer), s.getTracks().forEach((t) => t.stop())) };
}

function Video({ stream, muted, className }: { stream: MediaStream | null; muted?: boolean; className?: string }) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    if (ref.current && stream) ref.current.srcObject = stream;
  }, [stream]);
  return <video ref={ref} className={className} autoPlay playsInline muted={muted} />;
}

export function ProofCallPanel() {
  const ask = useAsked();
  if (!ask) return null;
  return <Call key={`${ask.role}/${ask.id}`} ask={ask} onLeave={() => setAsked(null)} />;
}

function Call({ ask, onLeave }: { ask: CallAsk; onLeave: () => void }) {
  const state = useStudio((s) => s.state);
  const tools = useMemo(() => new Set((currentEnvironment(state)?.tools ?? []).map((t) => t.id)), [state]);
  const [callState, setCallState] = useState<CallState>('connecting');
  const [errors, setErrors] = useState<string[]>([]);
  const [note, setNote] = useState('');
  const [faces, setFaces] = useState<MediaStream[]>([]);
  const [work, setWork] = useState<MediaStream | null>(null);
  const [local, setLocal] = useState<MediaStream | null>(null);
  const [muted, setMuted] = useState(false);
  const [camOff, setCamOff] = useState(false);
  const [large, setLarge] = useState(true);
  const [source, setSource] = useState<WorkSource>('none');
  const [peers, setPeers] = useState<{ role: string; connected: boolean }[]>([]);
  const machine = useRef<CallMachine | null>(null);
  const workRef = useRef<{ stream: MediaStream; stop: () => void } | null>(null);
  const student = ask.role === 'student';
  const noRtc = platformConnection() === null;

  useEffect(() => {
    let gone = false;
    let media: MediaStream | null = null;
    const fail = (e: unknown) => !gone && setErrors((x) => [...x.slice(-4), errorText(e)]);
    void (async () => {
      media = await takeMedia();
      if (gone) return media?.getTracks().forEach((t) => t.stop());
      if (!media) setNote(translate('pot.call.noDevices'));
      setLocal(media);
      if (student) workRef.current = workStream('none', () => {});
      const w = workRef.current;
      const m: LocalMedia = {
        audio: media?.getAudioTracks()[0] ?? null,
        video: media?.getVideoTracks()[0] ?? null,
        work: w ? { id: w.stream.id, track: w.stream.getVideoTracks()[0], stream: w.stream } : null,
      };
      const cm = new CallMachine(ask.role, callTransport(ask.id), platformConnection(), m, {
        state: (s) => !gone && setCallState(s),
        error: fail,
        track: (_peer, _track, stream, isWork) => {
          if (gone || !stream) return;
          const ms = stream as unknown as MediaStream;
          if (isWork && !student) setWork(ms);
          else setFaces((f) => (f.includes(ms) ? f : [...f, ms]));
        },
      });
      machine.current = cm;
      await cm.start();
    })();
    const peek = setInterval(() => machine.current && !gone && setPeers(machine.current.peerList()), 1000);
    return () => {
      gone = true;
      clearInterval(peek);
      void machine.current?.leave();
      media?.getTracks().forEach((t) => t.stop());
      workRef.current?.stop();
    };
  }, [ask.id, ask.role, student]);

  const changeSource = (s: WorkSource) => {
    setSource(s);
    setNote('');
    const before = workRef.current;
    const next = workStream(s, () => setNote(translate('pot.work.noEasel')));
    workRef.current = next;
    if (next) void machine.current?.replaceWork({ id: next.stream.id, track: next.stream.getVideoTracks()[0], stream: next.stream });
    before?.stop();
  };
  const toggle = (kind: 'audio' | 'video') => {
    for (const t of kind === 'audio' ? (local?.getAudioTracks() ?? []) : (local?.getVideoTracks() ?? [])) t.enabled = !t.enabled;
    if (kind === 'audio') setMuted((m) => !m);
    else setCamOff((c) => !c);
  };
  const sources: WorkSource[] = ['easel', ...(['sketch', 'design', 'kelmhub'] as const).filter((t) => t !== 'sketch' || tools.has('sketch'))];
  return (
    <aside className="pot-call look-card" data-panel="proof-call" data-call={ask.id} data-role={ask.role} data-call-state={callState} aria-label={translate(isCheckin(ask.id) ? (student ? 'pci.callStudent' : 'pci.callTeacher') : 'pot.call.title')}>
      <h2>{translate(isCheckin(ask.id) ? (student ? 'pci.callStudent' : 'pci.callTeacher') : 'pot.call.title')}</h2>
      <p className="v3-sub">{translate('pot.notRecorded')}</p>
      <p role="status" data-call-line="">
        {translate(callStateKey(callState))}
      </p>
      {noRtc && <p className="v3-said is-err">{translate('pot.call.noRtc')}</p>}
      {note && <p className="v3-said">{note}</p>}
      {!student && <Video stream={work} className={large ? 'pot-work is-large' : 'pot-work'} />}
      <div className="pot-faces">
        <Video stream={local} muted className="pot-face is-me" />
        {faces.map((f) => (
          <Video key={f.id} stream={f} className="pot-face" />
        ))}
      </div>
      {student && (
        <label>
          {translate('pot.work.sees')}{' '}
          <select value={source} onChange={(e) => changeSource(e.target.value as WorkSource)}>
            <option value="none">{translate('pot.work.none')}</option>
            {sources.map((s) => (
              <option key={s} value={s}>
                {translate(`pot.work.${s}`)}
              </option>
            ))}
          </select>
        </label>
      )}
      <ul className="pot-peers" data-peers={peers.map((p) => p.role).join(' ')}>
        {peers.map((p) => (
          <li key={p.role}>{translate(`pot.role.${p.role}`)}</li>
        ))}
      </ul>
      <div className="v3-btns">
        <button type="button" className="pane-btn" onClick={() => toggle('audio')}>
          {translate(muted ? 'pot.call.unmute' : 'pot.call.mute')}
        </button>
        <button type="button" className="pane-btn" onClick={() => toggle('video')}>
          {translate(camOff ? 'pot.call.camOn' : 'pot.call.camOff')}
        </button>
        {!student && (
          <button type="button" className="pane-btn" onClick={() => setLarge((l) => !l)}>
            {translate(large ? 'pot.call.smaller' : 'pot.call.larger')}
          </button>
        )}
        <button type="button" className="primary" data-act="leave" onClick={onLeave}>
          {translate('pot.call.leave')}
        </button>
      </div>
      {errors.map((e, i) => (
        <p key={i} className="v3-said is-err">
          {e}
        </p>
      ))}
    </aside>
  );
}
