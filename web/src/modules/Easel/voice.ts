// Voice notes: recorded while the button is held, kept in the sheet as a small labelled text with the sound inside.
import { blobBase64 } from '../../frame/base64';
export const VOICE_TYPES = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4'];
export const VOICE_BITS = 24_000;
export const VOICE_CHUNK_MS = 250;
export const VOICE_LONGEST_MS = 60_000;
export const VOICE_SHORTEST_MS = 800;

export interface VoiceNote {
  mime: string;
  data: string;
  secs: number;
  at: number;
}

/** The first recording format the page can make, or '' for the browser's own choice. */
export function voiceType(supported: (type: string) => boolean): string {
  return VOICE_TYPES.find((t) => supported(t)) ?? '';
}

/** m:ss */
export function clock(secs: number): string {
  const s = Math.max(0, Math.round(secs));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** A recording made into a note, or null when it is too short to keep. */
export function voiceNote(mime: string, base64: string, ms: number, at: number): VoiceNote | null {
  if (ms < VOICE_SHORTEST_MS) return null;
  return { mime: mime.split(';')[0]!.trim(), data: base64, secs: Math.round(ms / 1000), at };
}

export { blobBase64 };

export interface Recording {
  stop(): void;
}

/**
 * Starts recording from the microphone; `done` gets the note (or null when it was too short) once it stops, by
 * `stop()` or after 60 s. `tick` gets the seconds so far. Throws when no microphone can be used.
 */
export async function startRecording(tick: (secs: number) => void, done: (note: VoiceNote | null) => void): Promise<Recording> {
  const stream = await navigator.mediaDevices.getUserMedia({ audio: { echoCancellation: true, noiseSuppression: true } });
  const type = voiceType((t) => typeof MediaRecorder !== 'undefined' && MediaRecorder.isTypeSupported(t));
  const recorder = new MediaRecorder(stream, { ...(type ? { mimeType: type } : {}), audioBitsPerSecond: VOICE_BITS });
  const chunks: Blob[] = [];
  const started = Date.now();
  recorder.ondataavailable = (e) => {
    if (e.data.size > 0) chunks.push(e.data);
  };
  const ticker = setInterval(() => tick((Date.now() - started) / 1000), 250);
  const limit = setTimeout(() => stop(), VOICE_LONGEST_MS);
  let stopped = false;
  recorder.onstop = () => {
    for (const t of stream.getTracks()) t.stop();
    const ms = Math.min(Date.now() - started, VOICE_LONGEST_MS);
    const mime = recorder.mimeType || type || 'audio/webm';
    if (ms < VOICE_SHORTEST_MS) return done(null);
    blobBase64(new Blob(chunks, { type: mime })).then(
      (data) => done(voiceNote(mime, data, ms, Date.now())),
      () => done(null),
    );
  };
  function stop(): void {
    if (stopped) return;
    stopped = true;
    clearInterval(ticker);
    clearTimeout(limit);
    if (recorder.state !== 'inactive') recorder.stop();
  }
  recorder.start(VOICE_CHUNK_MS);
  return { stop };
}
