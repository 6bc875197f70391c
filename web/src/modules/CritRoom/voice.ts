// Captions of one's own voice: who may send them, and the microphone read as 16 kHz mono 16-bit samples for the
// segmenter. The microphone is opened on its own (getUserMedia), beside whatever the call publishes.
import { api, toApiError } from '../../frame/apiCore';
import { captionLang, RATE, Segmenter } from './segmenter';
import { CaptionSender, UploadError } from './captions';
import type { CallView } from './call';

/** Whether one's voice is captioned now: a presenter or teacher, captions on in the ticket, in the call, microphone on. */
export function mayCaption(v: Pick<CallView, 'state' | 'ticket' | 'microphone'>, mine: boolean): boolean {
  const t = v.ticket;
  return mine && !!t && t.captions && (t.part === 'presenter' || t.part === 'teacher') && v.state === 'in' && v.microphone;
}

/** Samples of [-1, 1] at `from` Hz as 16-bit samples at 16 kHz (linear between neighbours). */
export function toCaptionSamples(input: Float32Array, from: number): Int16Array {
  const step = from / RATE;
  const out = new Int16Array(Math.floor(input.length / step));
  for (let i = 0; i < out.length; i++) {
    const at = i * step;
    const j = Math.floor(at);
    const a = input[j] ?? 0;
    const b = input[j + 1] ?? a;
    const v = Math.max(-1, Math.min(1, a + (b - a) * (at - j)));
    out[i] = Math.round(v < 0 ? v * 0x8000 : v * 0x7fff);
  }
  return out;
}

/** Reads the microphone and hands its samples on until stopped. */
export type VoiceCapture = (samples: (s: Int16Array) => void) => Promise<{ stop: () => void }>;

export const captureVoice: VoiceCapture = async (samples) => {
  const stream = await navigator.mediaDevices.getUserMedia({ audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true } });
  const ctx = new AudioContext();
  const source = ctx.createMediaStreamSource(stream);
  // A script processor: unlike a worklet it needs no module of its own loaded into the page.
  const reader = ctx.createScriptProcessor(4096, 1, 1);
  reader.onaudioprocess = (e) => samples(toCaptionSamples(e.inputBuffer.getChannelData(0), ctx.sampleRate));
  source.connect(reader);
  reader.connect(ctx.destination);
  return {
    stop: () => {
      reader.onaudioprocess = null;
      reader.disconnect();
      source.disconnect();
      stream.getTracks().forEach((t) => t.stop());
      void ctx.close().catch(() => { /* an audio context that cannot close is released with the page */ });
    },
  };
};

/** Captions one's voice for a crit until stopped: the microphone cut into pieces at pauses, each sent as WAV. */
export async function captionVoice(crit: string, capture: VoiceCapture, lang: () => string, stopped: (why: string) => void): Promise<{ stop: () => void }> {
  const sender = new CaptionSender(
    (body) =>
      api(`${crit}/captions`, { method: 'POST', body }).then(
        () => {},
        (e: unknown) => {
          const err = toApiError(e);
          throw new UploadError(err.message, err.kind === 'http' ? err.status : null);
        },
      ),
    () => captionLang(lang()),
  );
  sender.onStop = stopped;
  const pieces = new Segmenter((piece) => sender.send(piece));
  const mic = await capture((s) => pieces.push(s));
  return {
    stop: () => {
      mic.stop();
      pieces.stop();
    },
  };
}
