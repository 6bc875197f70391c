import { describe, expect, it } from 'vitest';
import { CallMachine, makesOffer, sessionWord, type PeerConnection, type Role, type Signal, type Transport } from '../../../src/modules/ProofTalks/signal';

// The course server's mailbox of one call: each message kept with its sender and addressee, read by index.
class Mailbox {
  msgs: { from: string; to: string; data: Signal }[] = [];
  roles = new Map<string, Role>();
  transport(name: string, who: Role): Transport {
    this.roles.set(name, who);
    return {
      send: async (to, data) => void this.msgs.push({ from: this.roles.get(name)!, to, data }),
      poll: async (since) => {
        const me = this.roles.get(name)!;
        const msgs = this.msgs.slice(since).filter((m) => m.from !== me && (m.to === 'all' || m.to === me)).map((m) => ({ from: m.from, data: m.data }));
        return { msgs, n: this.msgs.length, who: me };
      },
      ice: async () => ({ who: this.roles.get(name)!, iceServers: [{ urls: 'turn:relay.test' }], relayOnly: true }),
    };
  }
}

class FakePc implements PeerConnection {
  static made: FakePc[] = [];
  connectionState = 'new';
  onicecandidate: PeerConnection['onicecandidate'] = null;
  onconnectionstatechange: (() => void) | null = null;
  ontrack: PeerConnection['ontrack'] = null;
  transceivers: { kind: unknown; direction: string; sender: { track?: unknown; replaceTrack(t: unknown): Promise<void> } }[] = [];
  remote: unknown = null;
  candidates: unknown[] = [];
  constructor(public config: unknown) {
    FakePc.made.push(this);
  }
  addTransceiver(kind: unknown, init?: { direction?: string }) {
    const t = { kind, direction: init?.direction ?? 'sendrecv', sender: { track: undefined as unknown, async replaceTrack(x: unknown) { t.sender.track = x; } } };
    this.transceivers.push(t);
    return t;
  }
  getTransceivers() {
    return this.transceivers;
  }
  async createOffer() {
    return { type: 'offer', sdp: `o:${this.transceivers.length}` };
  }
  async createAnswer() {
    return { type: 'answer', sdp: 'a' };
  }
  async setLocalDescription() {}
  async setRemoteDescription(d: unknown) {
    this.remote = d;
    const sdp = (d as { sdp?: string }).sdp ?? '';
    // An offer makes the answering side's transceivers, as the media engine would.
    if (sdp.startsWith('o:')) for (let i = 0; i < Number(sdp.slice(2)); i++) this.addTransceiver('remote', { direction: 'recvonly' });
    this.connectionState = 'connecting';
  }
  async addIceCandidate(c: unknown) {
    this.candidates.push(c);
  }
  close() {
    this.connectionState = 'closed';
  }
}

const media = (work: boolean) => ({ audio: 'mic', video: 'cam', work: work ? { id: 'work-stream', track: 'work-track', stream: { id: 'work-stream' } } : null });
const noWait = { wait: async () => {} };

async function settle(machines: CallMachine[], rounds = 6) {
  for (let i = 0; i < rounds; i++) for (const m of machines) await m.pollOnce();
}

describe('who makes the offer', () => {
  it.each([
    ['examiner1', 'student', true],
    ['student', 'examiner1', false],
    ['examiner2', 'examiner1', true],
    ['examiner2', 'student', true],
    ['examiner1', 'examiner2', false],
    ['examiner3', 'examiner2', true],
  ] as [Role, Role, boolean][])('%s to %s: %s', (me, peer, offers) => {
    expect(makesOffer(me, peer)).toBe(offers);
  });

  it('session words are 10 letters and digits, and differ', () => {
    const a = sessionWord();
    expect(a).toMatch(/^[a-z0-9]{10}$/);
    expect(sessionWord()).not.toBe(a);
  });
});

describe('the call through the mailbox', () => {
  it('a student and an examiner: the examiner offers with the work view receive-only, the student answers send-only', async () => {
    FakePc.made = [];
    const box = new Mailbox();
    const s2 = new CallMachine('student', box.transport('s', 'student'), (c) => new FakePc(c), media(true), {}, { ...noWait, session: 'studentses' });
    const e2 = new CallMachine('examiner', box.transport('e', 'examiner1'), (c) => new FakePc(c), media(false), {}, { ...noWait, session: 'examinerse' });
    await s2.start(false);
    await e2.start(false);
    await settle([s2, e2]);
    const kinds = box.msgs.map((m) => `${m.from}:${m.data.t}`);
    expect(kinds).toContain('examiner1:offer');
    expect(kinds).toContain('student:answer');
    expect(kinds).not.toContain('student:offer');
    // The offer carries the student's session as `ts`; the answer the examiner's.
    const offer = box.msgs.find((m) => m.data.t === 'offer')!;
    expect(offer.data.ts).toBe('studentses');
    expect(box.msgs.find((m) => m.data.t === 'answer')!.data.ts).toBe('examinerse');
    const [epc, spc] = FakePc.made;
    expect(epc!.transceivers.map((t) => t.direction)).toEqual(['sendrecv', 'sendrecv', 'recvonly']);
    expect(spc!.transceivers.map((t) => t.direction)).toEqual(['sendrecv', 'sendrecv', 'sendonly']);
    expect(spc!.transceivers[2]!.sender.track).toBe('work-track');
    expect(e2.peerList()[0]!.work).toBe('work-stream');
  });

  it('two examiners and a student: examiner2 offers to both, examiner1 to the student', async () => {
    FakePc.made = [];
    const box = new Mailbox();
    const make = (side: 'student' | 'examiner', name: string, role: Role, session: string) =>
      new CallMachine(side, box.transport(name, role), (c) => new FakePc(c), media(side === 'student'), {}, { ...noWait, session });
    const s = make('student', 's', 'student', 'sssssssss1');
    const e1 = make('examiner', 'e1', 'examiner1', 'eeeeeeeee1');
    const e2 = make('examiner', 'e2', 'examiner2', 'eeeeeeeee2');
    for (const m of [s, e1, e2]) await m.start(false);
    await settle([s, e1, e2], 8);
    const offers = box.msgs.filter((m) => m.data.t === 'offer').map((m) => `${m.from}>${m.to}`).sort();
    expect(offers).toEqual(['examiner1>student', 'examiner2>examiner1', 'examiner2>student']);
    // Only student-examiner pairs carry the work view: the examiners' own connection has two transceivers.
    expect(FakePc.made.map((pc) => pc.transceivers.length).sort()).toEqual([2, 2, 3, 3, 3, 3]);
  });

  it('a hello of a session with a live connection is ignored; a new session after a reload replaces it', async () => {
    FakePc.made = [];
    const box = new Mailbox();
    const e = new CallMachine('examiner', box.transport('e', 'examiner1'), (c) => new FakePc(c), media(false), {}, { ...noWait, session: 'examinerse' });
    await e.handle({ from: 'student', data: { t: 'hello', s: 'first00000' } });
    expect(FakePc.made).toHaveLength(1);
    FakePc.made[0]!.connectionState = 'connected';
    await e.handle({ from: 'student', data: { t: 'hello', s: 'first00000' } });
    expect(FakePc.made).toHaveLength(1);
    expect(e.state()).toBe('connected');
    await e.handle({ from: 'student', data: { t: 'hello', s: 'reload0000' } });
    expect(FakePc.made).toHaveLength(2);
    expect(FakePc.made[0]!.connectionState).toBe('closed');
    expect(e.peerList()).toEqual([{ role: 'student', session: 'reload0000', connected: false, work: null }]);
  });

  it('messages for another session are ignored, early candidates wait for the remote description, bye closes', async () => {
    FakePc.made = [];
    const box = new Mailbox();
    const s = new CallMachine('student', box.transport('s', 'student'), (c) => new FakePc(c), media(true), {}, { ...noWait, session: 'studentses' });
    await s.handle({ from: 'examiner1', data: { t: 'offer', s: 'exam000000', ts: 'somebodyel', sdp: { type: 'offer', sdp: 'o:3' } } });
    expect(FakePc.made).toHaveLength(0);
    await s.handle({ from: 'examiner1', data: { t: 'ice', s: 'exam000000', ts: 'studentses', candidate: 'c1' } });
    await s.handle({ from: 'examiner1', data: { t: 'offer', s: 'exam000000', ts: 'studentses', sdp: { type: 'offer', sdp: 'o:3' } } });
    expect(FakePc.made[0]!.candidates).toEqual(['c1']);
    // An answer without a pending offer of ours changes nothing.
    await s.handle({ from: 'examiner1', data: { t: 'answer', s: 'exam000000', ts: 'studentses', sdp: { type: 'answer' } } });
    expect((FakePc.made[0]!.remote as { type: string }).type).toBe('offer');
    FakePc.made[0]!.connectionState = 'failed';
    expect(s.state()).toBe('dropped');
    await s.handle({ from: 'examiner1', data: { t: 'bye', s: 'exam000000' } });
    expect(FakePc.made[0]!.connectionState).toBe('closed');
    expect(s.peerList()).toEqual([]);
    expect(s.state()).toBe('connecting');
  });

  it('relay-only servers give a relay policy; leaving says bye to all', async () => {
    FakePc.made = [];
    const box = new Mailbox();
    const e = new CallMachine('examiner', box.transport('e', 'examiner1'), (c) => new FakePc(c), media(false), {}, noWait);
    await e.start(false);
    await e.handle({ from: 'student', data: { t: 'hello', s: 'stud000000' } });
    expect(FakePc.made[0]!.config).toEqual({ iceServers: [{ urls: 'turn:relay.test' }], iceTransportPolicy: 'relay' });
    await e.leave();
    expect(box.msgs.at(-1)).toMatchObject({ from: 'examiner1', to: 'all', data: { t: 'bye' } });
  });

  it('a failed poll waits 3 s and polls again', async () => {
    const waits: number[] = [];
    let calls = 0;
    const t: Transport = {
      send: async () => {},
      ice: async () => ({}),
      poll: async () => {
        calls++;
        if (calls === 1) throw new Error('offline');
        if (calls >= 3) await new Promise(() => {});
        return { msgs: [], n: 0 };
      },
    };
    const errors: unknown[] = [];
    const m = new CallMachine('student', t, null, media(false), { error: (e) => errors.push(e) }, { wait: async (ms) => void waits.push(ms) });
    await m.start();
    await new Promise((r) => setTimeout(r, 0));
    expect(errors).toHaveLength(1);
    expect(waits[0]).toBe(3000);
    expect(calls).toBeGreaterThanOrEqual(2);
  });
});
