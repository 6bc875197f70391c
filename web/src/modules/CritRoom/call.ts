// The crit's live call: asking for a ticket, the check step with the devices, joining, what the server allows, and
// the states the room shows. The media itself goes through `connect`, which is given by the page: where the web view
// carries no real-time media the call stays "unavailable" and everything around it still works.
import { readTicket, TICKET_ERRORS, type Participant, type Ticket } from './rules';
import { errorKey } from '../../frame/apiCore';

export type CallState = 'probing' | 'off' | 'unavailable' | 'checking' | 'joining' | 'in' | 'reconnecting' | 'dropped' | 'closed';
export type JoinWith = 'sound' | 'camera';

/** What a connected call gives back: leaving, and the device switches the server's permissions may turn off. */
export interface Connection {
  leave: () => void;
  setMicrophone: (on: boolean) => void;
  setCamera: (on: boolean) => void;
}

export interface CallEvents {
  reconnecting: () => void;
  back: () => void;
  dropped: () => void;
  sends: (sends: string[]) => void;
  /** Who is in the call now, with what each sends. */
  people: (people: Participant[]) => void;
}

export interface CallDeps {
  /** POST {crit}/media-token; a failure carries `status`. */
  ticket: () => Promise<unknown>;
  allowed: () => readonly string[];
  /** Whether this web view can carry a call at all (WebRTC and device access). */
  canCarry: () => boolean;
  lowSpec: () => boolean;
  /** Opens the microphone (and camera) for the check step; failures are DOMExceptions by name. */
  devices: (withCamera: boolean, lowSpec: boolean) => Promise<{ stop: () => void }>;
  connect: (ticket: Ticket, o: { camera: boolean; microphoneOn: boolean; lowSpec: boolean }, events: CallEvents) => Promise<Connection>;
  /** Tells the core nothing is playing while the call runs. */
  mediaState: () => void;
}

export interface CallView {
  state: CallState;
  error: string | null;
  notice: string | null;
  ticket: Ticket | null;
  withCamera: boolean;
  microphone: boolean;
  people: Participant[];
  /** The crit ids allowed to speak. */
  floor: string[];
}

const statusOf = (e: unknown): number | null => {
  const s = e && typeof e === 'object' ? (e as { status?: unknown }).status : null;
  return typeof s === 'number' ? s : null;
};

/** The words for a device failure, by the error's name. */
export function deviceError(e: unknown): string {
  const name = e && typeof e === 'object' ? String((e as { name?: unknown }).name ?? '') : '';
  if (name === 'NotAllowedError' || name === 'SecurityError') return 'call10.err.denied';
  if (name === 'NotFoundError' || name === 'OverconstrainedError') return 'call10.err.none';
  if (name === 'NotReadableError' || name === 'AbortError') return 'call10.err.busy';
  return 'call10.err.device';
}

const SPEAKS: Ticket['part'][] = ['teacher', 'presenter'];

export class CallMachine {
  private v: CallView = { state: 'probing', error: null, notice: null, ticket: null, withCamera: false, microphone: false, people: [], floor: [] };
  private asked = false;
  private check: { stop: () => void } | null = null;
  private conn: Connection | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: CallDeps) {}

  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => void this.listeners.delete(fn);
  }

  snapshot = (): CallView => this.v;

  /** The state now: read again after every wait, since the room may have moved the call meanwhile. */
  private st(): CallState {
    return this.v.state;
  }

  private set(patch: Partial<CallView>): void {
    this.v = { ...this.v, ...patch };
    for (const fn of [...this.listeners]) fn();
  }

  private async freshTicket(): Promise<Ticket | string> {
    let answer: unknown;
    try {
      answer = await this.deps.ticket();
    } catch (e) {
      return statusOf(e) === 503 ? 'unavailable' : (errorKey(e, TICKET_ERRORS) ?? 'call10.err.server');
    }
    return readTicket(answer, this.deps.allowed()) ?? 'call10.err.server';
  }

  /** Once the room is ready or running: one ticket asked, which says whether there is a call here at all. */
  async probe(): Promise<void> {
    if (this.asked || this.v.state === 'closed') return;
    this.asked = true;
    const t = await this.freshTicket();
    if (this.st() === 'closed') return;
    if (t === 'unavailable') return this.set({ state: 'unavailable', error: null });
    if (typeof t === 'string') return this.set({ state: 'off', error: t });
    if (!this.deps.canCarry()) return this.set({ state: 'unavailable', ticket: t, error: 'crm.noMedia' });
    this.set({ state: 'off', ticket: t, error: null, withCamera: t.sends.includes('camera') && !this.deps.lowSpec(), floor: t.floor });
  }

  /** The check step: a fresh ticket, then the devices with their preview and level. */
  async startCheck(): Promise<void> {
    if (this.v.state !== 'off' && this.v.state !== 'dropped') return;
    this.set({ state: 'checking', error: null, notice: null });
    const t = await this.freshTicket();
    if (this.st() !== 'checking') return;
    if (typeof t === 'string') return this.set(t === 'unavailable' ? { state: 'unavailable' } : { state: 'off', error: t });
    this.set({ ticket: t, withCamera: this.v.withCamera && t.sends.includes('camera'), floor: t.floor });
    try {
      this.check = await this.deps.devices(this.v.withCamera, this.deps.lowSpec());
    } catch (e) {
      if (this.st() === 'checking') this.set({ state: 'off', error: deviceError(e) });
    }
  }

  choose(withCamera: boolean): void {
    this.set({ withCamera: withCamera && !!this.v.ticket?.sends.includes('camera') });
  }

  /** Joins with what was chosen: the microphone muted unless one teaches or presents. */
  async join(): Promise<void> {
    const t = this.v.ticket;
    if (this.v.state !== 'checking' || !t) return;
    this.check?.stop();
    this.check = null;
    this.set({ state: 'joining' });
    this.deps.mediaState();
    const microphoneOn = SPEAKS.includes(t.part) && t.sends.includes('microphone');
    try {
      const conn = await this.deps.connect(t, { camera: this.v.withCamera && t.sends.includes('camera'), microphoneOn, lowSpec: this.deps.lowSpec() }, {
        reconnecting: () => this.v.state === 'in' && this.set({ state: 'reconnecting' }),
        back: () => this.v.state === 'reconnecting' && this.set({ state: 'in' }),
        dropped: () => {
          this.conn = null;
          if (this.v.state !== 'closed') this.set({ state: 'dropped' });
        },
        sends: (sends) => this.permissions(sends),
        people: (people) => this.set({ people }),
      });
      if (this.st() !== 'joining') return conn.leave();
      this.conn = conn;
      this.set({ state: 'in', microphone: microphoneOn });
    } catch (e) {
      if (this.st() === 'joining') this.set({ state: 'off', error: deviceError(e) === 'call10.err.denied' ? 'call10.err.denied' : 'call10.err.connect' });
    }
  }

  /** The server changed what one may send: anything no longer allowed is switched off. */
  permissions(sends: string[]): void {
    const t = this.v.ticket;
    if (!t) return;
    const had = t.sends.includes('microphone');
    const has = sends.includes('microphone');
    if (!has) this.conn?.setMicrophone(false);
    if (!sends.includes('camera')) this.conn?.setCamera(false);
    this.set({
      ticket: { ...t, sends },
      microphone: has && this.v.microphone,
      notice: has && !had ? 'call10.youCanSpeak' : had && !has ? 'call10.floorBack' : this.v.notice,
    });
  }

  mute(on: boolean): void {
    if (this.v.state !== 'in' || !this.v.ticket?.sends.includes('microphone')) return;
    this.conn?.setMicrophone(!on);
    this.set({ microphone: !on });
  }

  /** The floor as the server answered a change of it. */
  setFloor(floor: string[]): void {
    this.set({ floor });
  }

  /** Leaving the call keeps the room open. */
  leave(): void {
    this.check?.stop();
    this.check = null;
    this.conn?.leave();
    this.conn = null;
    if (this.v.state !== 'closed' && this.v.state !== 'unavailable' && this.v.state !== 'probing') this.set({ state: 'off', microphone: false, people: [] });
  }

  /** The crit ended: the call closes for good. */
  close(): void {
    this.leave();
    this.set({ state: 'closed', microphone: false, people: [] });
  }
}

/** Whether this web view can carry a call: WebRTC and device access both present. */
export function webViewCarriesCalls(): boolean {
  return typeof RTCPeerConnection === 'function' && typeof navigator !== 'undefined' && !!navigator.mediaDevices?.getUserMedia;
}

/** The check step's devices: the microphone with echo cancellation, noise suppression and gain, the camera's preview. */
export async function openDevices(withCamera: boolean, lowSpec: boolean): Promise<{ stop: () => void; stream: MediaStream }> {
  const stream = await navigator.mediaDevices.getUserMedia({
    audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true },
    video: withCamera ? (lowSpec ? { width: 640, height: 360 } : { width: 1280, height: 720 }) : false,
  });
  return { stream, stop: () => stream.getTracks().forEach((t) => t.stop()) };
}
