// The talk call's signalling: roles and who makes the offer, session words, and the message handling of a small
// peer-to-peer call whose messages travel through the course server by polling. The transport, the connection
// maker and the clock are passed in, so the same machine runs in the page and in tests.

export type Role = 'student' | 'examiner1' | 'examiner2' | 'examiner3';
export const ROLES: readonly Role[] = ['student', 'examiner1', 'examiner2', 'examiner3'];

export const isRole = (v: unknown): v is Role => typeof v === 'string' && (ROLES as readonly string[]).includes(v);

/** Of two peers, the one whose role comes later makes the offer. */
export function makesOffer(me: Role, peer: Role): boolean {
  return ROLES.indexOf(me) > ROLES.indexOf(peer);
}

const WORD_CHARS = 'abcdefghijklmnopqrstuvwxyz0123456789';

/** A fresh session word: 10 letters and digits. */
export function sessionWord(random: (n: number) => Uint8Array = (n) => crypto.getRandomValues(new Uint8Array(n))): string {
  return [...random(10)].map((b) => WORD_CHARS[b % WORD_CHARS.length]).join('');
}

/** A signalling message as sent: `t` its type, `s` the sender's session, `ts` the session it answers. */
export interface Signal {
  t: 'hello' | 'offer' | 'answer' | 'ice' | 'bye';
  s: string;
  ts?: string;
  re?: boolean;
  sdp?: unknown;
  candidate?: unknown;
  work?: string;
}

export interface Inbound {
  from: string;
  data: unknown;
}

export interface PollAnswer {
  msgs: Inbound[];
  n: number;
  who?: string;
}

export interface IceAnswer {
  who?: string;
  iceServers?: unknown[];
  relayOnly?: boolean;
}

/** How the machine reaches the server: POST {to, data}, GET ?since=n, GET /ice. `to` "all" reaches every peer. */
export interface Transport {
  send(to: string, data: Signal): Promise<void>;
  poll(since: number): Promise<PollAnswer>;
  ice(): Promise<IceAnswer>;
}

/** The part of RTCPeerConnection the machine uses. */
export interface PeerConnection {
  connectionState: string;
  onicecandidate: ((e: { candidate: unknown }) => void) | null;
  onconnectionstatechange: (() => void) | null;
  ontrack: ((e: { track: unknown; streams: readonly { id: string }[] }) => void) | null;
  addTransceiver(trackOrKind: unknown, init?: { direction?: string; streams?: unknown[] }): unknown;
  getTransceivers(): { direction: string; sender: { replaceTrack(t: unknown): Promise<void>; setStreams?: (...s: unknown[]) => void; track?: unknown } }[];
  createOffer(): Promise<{ type: string; sdp?: string }>;
  createAnswer(): Promise<{ type: string; sdp?: string }>;
  setLocalDescription(d: unknown): Promise<void>;
  setRemoteDescription(d: unknown): Promise<void>;
  addIceCandidate(c: unknown): Promise<void>;
  close(): void;
}

export type MakeConnection = (config: { iceServers: unknown[]; iceTransportPolicy: 'all' | 'relay' }) => PeerConnection;

/** The local media: tracks are opaque to the machine. */
export interface LocalMedia {
  audio: unknown | null;
  video: unknown | null;
  /** The student's work stream and its track; absent for an examiner. */
  work: { id: string; track: unknown; stream: unknown } | null;
}

export type CallState = 'connecting' | 'connected' | 'dropped';

interface Peer {
  role: string;
  session: string;
  pc: PeerConnection | null;
  offering: boolean;
  remoteSet: boolean;
  work: string | null;
}

export interface CallEvents {
  state?: (s: CallState) => void;
  track?: (peer: string, track: unknown, stream: { id: string } | null, isWork: boolean) => void;
  error?: (e: unknown) => void;
  who?: (role: Role) => void;
}

export const POLL_RETRY_MS = 3000;
/** A pause between answers that brought nothing, so a server that answers at once is not asked in a tight loop. */
export const POLL_IDLE_MS = 700;

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

export class CallMachine {
  readonly session: string;
  me: Role;
  private peers = new Map<string, Peer>();
  /** Candidates that came before their connection could take them, by peer and session. */
  private early = new Map<string, unknown[]>();
  private since = 0;
  private running = false;
  private iceServers: unknown[] = [];
  private relayOnly = false;
  private last: CallState | null = null;

  constructor(
    side: 'student' | 'examiner',
    private readonly transport: Transport,
    private readonly connect: MakeConnection | null,
    private media: LocalMedia,
    private readonly on: CallEvents = {},
    options: { session?: string; wait?: (ms: number) => Promise<void> } = {},
  ) {
    this.session = options.session ?? sessionWord();
    this.me = side === 'student' ? 'student' : 'examiner1';
    if (options.wait) this.wait = options.wait;
  }

  private wait: (ms: number) => Promise<void> = sleep;

  /** Asks for the role and ICE servers, says hello to all and starts polling (tests poll by hand). */
  async start(poll = true): Promise<void> {
    this.running = true;
    try {
      const ice = await this.transport.ice();
      this.takeWho(ice.who);
      this.iceServers = Array.isArray(ice.iceServers) ? ice.iceServers : [];
      this.relayOnly = ice.relayOnly === true;
    } catch (e) {
      this.on.error?.(e);
    }
    await this.say('all', { t: 'hello', s: this.session, ...this.workField() });
    if (poll) void this.loop();
  }

  /** One round of polling; the loop calls it until the call is left. Exposed for tests. */
  async pollOnce(): Promise<boolean> {
    const answer = await this.transport.poll(this.since);
    if (typeof answer.n === 'number') this.since = answer.n;
    this.takeWho(answer.who);
    const msgs = Array.isArray(answer.msgs) ? answer.msgs : [];
    for (const m of msgs) await this.handle(m);
    return msgs.length > 0;
  }

  private async loop(): Promise<void> {
    while (this.running) {
      let got: boolean;
      try {
        got = await this.pollOnce();
      } catch (e) {
        if (!this.running) return;
        this.on.error?.(e);
        await this.wait(POLL_RETRY_MS);
        continue;
      }
      if (!got && this.running) await this.wait(POLL_IDLE_MS);
    }
  }

  private takeWho(who: unknown): void {
    if (isRole(who) && who !== this.me) {
      this.me = who;
      this.on.who?.(who);
    }
  }

  private workField(): { work?: string } {
    return this.media.work ? { work: this.media.work.id } : {};
  }

  private async say(to: string, data: Signal): Promise<void> {
    try {
      await this.transport.send(to, data);
    } catch (e) {
      this.on.error?.(e);
    }
  }

  /** Handles one message in order; every failed step is reported and the call goes on. */
  async handle(m: Inbound): Promise<void> {
    const d = m.data && typeof m.data === 'object' ? (m.data as Partial<Signal>) : null;
    if (!d || typeof d.s !== 'string' || m.from === this.me) return;
    if (d.ts !== undefined && d.ts !== this.session) return;
    const from = String(m.from);
    try {
      switch (d.t) {
        case 'hello':
          return await this.onHello(from, d as Signal);
        case 'offer':
          return await this.onOffer(from, d as Signal);
        case 'answer':
          return await this.onAnswer(from, d as Signal);
        case 'ice':
          return await this.onIce(from, d as Signal);
        case 'bye':
          return this.drop(from);
      }
    } catch (e) {
      this.on.error?.(e);
    }
  }

  private peerOf(role: string, session: string): Peer {
    let p = this.peers.get(role);
    if (!p || p.session !== session) {
      const work = p && p.session === session ? p.work : null;
      if (p) p.pc?.close();
      p = { role, session, pc: null, offering: false, remoteSet: false, work };
      this.peers.set(role, p);
    }
    return p;
  }

  private live(p: Peer | undefined, session: string): boolean {
    if (!p || p.session !== session || !p.pc) return false;
    return !['closed', 'failed'].includes(p.pc.connectionState);
  }

  private noteWork(p: Peer, d: Signal): void {
    if (typeof d.work === 'string') p.work = d.work;
  }

  private async onHello(from: string, d: Signal): Promise<void> {
    const known = this.peers.get(from);
    if (known && known.session === d.s) this.noteWork(known, d);
    if (this.live(known, d.s)) return;
    if (isRole(from) && makesOffer(this.me, from)) {
      const p = this.peerOf(from, d.s);
      this.noteWork(p, d);
      const pc = this.newConnection(p);
      if (!pc) return;
      this.addTransceivers(pc, from);
      const offer = await pc.createOffer();
      await pc.setLocalDescription(offer);
      p.offering = true;
      await this.say(from, { t: 'offer', sdp: offer, s: this.session, ts: d.s, ...this.workField() });
    } else if (!d.re) {
      await this.say(from, { t: 'hello', s: this.session, ts: d.s, re: true, ...this.workField() });
    }
  }

  private async onOffer(from: string, d: Signal): Promise<void> {
    const p = this.peerOf(from, d.s);
    this.noteWork(p, d);
    p.pc?.close();
    const pc = this.newConnection(p);
    if (!pc) return;
    await pc.setRemoteDescription(d.sdp);
    p.remoteSet = true;
    await this.fitTransceivers(pc, from);
    await this.flushEarly(p);
    const answer = await pc.createAnswer();
    await pc.setLocalDescription(answer);
    await this.say(from, { t: 'answer', sdp: answer, s: this.session, ts: d.s, ...this.workField() });
  }

  private async onAnswer(from: string, d: Signal): Promise<void> {
    const p = this.peers.get(from);
    if (!p || p.session !== d.s || !p.offering || !p.pc) return;
    this.noteWork(p, d);
    await p.pc.setRemoteDescription(d.sdp);
    p.offering = false;
    p.remoteSet = true;
    await this.flushEarly(p);
  }

  private async onIce(from: string, d: Signal): Promise<void> {
    const p = this.peers.get(from);
    if (p && p.session === d.s && p.pc && p.remoteSet) {
      await p.pc.addIceCandidate(d.candidate);
      return;
    }
    const key = `${from}|${d.s}`;
    this.early.set(key, [...(this.early.get(key) ?? []), d.candidate]);
  }

  private async flushEarly(p: Peer): Promise<void> {
    const key = `${p.role}|${p.session}`;
    const held = this.early.get(key) ?? [];
    this.early.delete(key);
    for (const c of held) await p.pc?.addIceCandidate(c);
  }

  private newConnection(p: Peer): PeerConnection | null {
    if (!this.connect) return null;
    const pc = this.connect({ iceServers: this.iceServers, iceTransportPolicy: this.relayOnly ? 'relay' : 'all' });
    p.pc = pc;
    p.remoteSet = false;
    p.offering = false;
    pc.onicecandidate = (e) => {
      if (e.candidate) void this.say(p.role, { t: 'ice', candidate: e.candidate, s: this.session, ts: p.session });
    };
    pc.onconnectionstatechange = () => this.report();
    pc.ontrack = (e) => {
      const stream = e.streams[0] ?? null;
      this.on.track?.(p.role, e.track, stream, !!stream && p.work !== null && stream.id === p.work);
    };
    this.report();
    return pc;
  }

  /** A student–examiner pair also carries the work view: send-only from the student, receive-only at the examiner. */
  private workPair(peer: string): boolean {
    return (this.me === 'student') !== (peer === 'student');
  }

  private addTransceivers(pc: PeerConnection, peer: string): void {
    pc.addTransceiver(this.media.audio ?? 'audio', { direction: 'sendrecv' });
    pc.addTransceiver(this.media.video ?? 'video', { direction: 'sendrecv' });
    if (!this.workPair(peer)) return;
    if (this.me === 'student' && this.media.work) pc.addTransceiver(this.media.work.track, { direction: 'sendonly', streams: [this.media.work.stream] });
    else pc.addTransceiver('video', { direction: this.me === 'student' ? 'sendonly' : 'recvonly' });
  }

  private async fitTransceivers(pc: PeerConnection, peer: string): Promise<void> {
    const [audio, video, work] = pc.getTransceivers();
    if (audio) {
      audio.direction = 'sendrecv';
      if (this.media.audio) await audio.sender.replaceTrack(this.media.audio);
    }
    if (video) {
      video.direction = 'sendrecv';
      if (this.media.video) await video.sender.replaceTrack(this.media.video);
    }
    if (work && this.workPair(peer)) {
      if (this.me === 'student') {
        work.direction = 'sendonly';
        if (this.media.work) {
          await work.sender.replaceTrack(this.media.work.track);
          work.sender.setStreams?.(this.media.work.stream);
        }
      } else work.direction = 'recvonly';
    }
  }

  /** Changing the work source replaces the work track on every connection. */
  async replaceWork(work: LocalMedia['work']): Promise<void> {
    this.media = { ...this.media, work };
    for (const p of this.peers.values()) {
      const t = p.pc?.getTransceivers()[2];
      if (t && this.me === 'student' && work) await t.sender.replaceTrack(work.track).catch((e) => this.on.error?.(e));
    }
  }

  private drop(role: string): void {
    const p = this.peers.get(role);
    p?.pc?.close();
    this.peers.delete(role);
    this.report();
  }

  /** Connected when any connection is; dropped when any failed or disconnected; else connecting. */
  state(): CallState {
    const states = [...this.peers.values()].map((p) => p.pc?.connectionState ?? 'new');
    if (states.includes('connected')) return 'connected';
    if (states.some((s) => s === 'failed' || s === 'disconnected')) return 'dropped';
    return 'connecting';
  }

  private report(): void {
    const s = this.state();
    if (s !== this.last) {
      this.last = s;
      this.on.state?.(s);
    }
  }

  /** The peers and their sessions, for the panel and tests. */
  peerList(): { role: string; session: string; connected: boolean; work: string | null }[] {
    return [...this.peers.values()].map((p) => ({ role: p.role, session: p.session, connected: p.pc?.connectionState === 'connected', work: p.work }));
  }

  /** Leaving: bye to all, every connection closed. The caller stops its own tracks. */
  async leave(): Promise<void> {
    if (!this.running) return;
    this.running = false;
    await this.say('all', { t: 'bye', s: this.session });
    for (const p of this.peers.values()) p.pc?.close();
    this.peers.clear();
  }
}

export function callStateKey(s: CallState): string {
  return s === 'connected' ? 'pot.call.connected' : s === 'dropped' ? 'pot.call.dropped' : 'pot.call.connecting';
}
