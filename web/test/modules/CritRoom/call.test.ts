import { describe, expect, it, vi } from 'vitest';
import { CallMachine, deviceError, type CallDeps, type CallEvents, type Connection } from '../../../src/modules/CritRoom/call';

const ticket = (more: Record<string, unknown> = {}) => ({ url: 'ws://127.0.0.1:7880/', token: 't', identity: 'me', name: 'Me', part: 'listener', sends: ['microphone', 'camera'], ...more });
const failing = (status: number) => Object.assign(new Error(`failed (${status})`), { status });

function machine(over: Partial<CallDeps> = {}) {
  const conn: Connection & { calls: string[] } = {
    calls: [],
    leave: () => void conn.calls.push('leave'),
    setMicrophone: (on) => void conn.calls.push(`mic:${on}`),
    setCamera: (on) => void conn.calls.push(`camera:${on}`),
  };
  let events: CallEvents | null = null;
  const deps: CallDeps = {
    ticket: async () => ticket(),
    allowed: () => ['ws://127.0.0.1:7880'],
    canCarry: () => true,
    lowSpec: () => false,
    devices: async () => ({ stop: () => {} }),
    connect: async (_t, _o, e) => ((events = e), conn),
    mediaState: vi.fn(),
    ...over,
  };
  return { call: new CallMachine(deps), conn, deps, events: () => events! };
}

describe('the call ticket on entering a live room', () => {
  it.each([
    ['a 503 means there is no call here', async () => Promise.reject(failing(503)), 'unavailable', null],
    ['a 409 says the crit is not live', async () => Promise.reject(failing(409)), 'off', 'call10.err.notLive'],
    ['a 429 says too many', async () => Promise.reject(failing(429)), 'off', 'call10.err.many'],
    ['another failure is the server', async () => Promise.reject(failing(500)), 'off', 'call10.err.server'],
    ['a ticket naming another media service is refused', async () => ticket({ url: 'wss://media.elsewhere.in' }), 'off', 'call10.err.server'],
    ['a ticket without a token is refused', async () => ticket({ token: '' }), 'off', 'call10.err.server'],
    ['a good ticket leaves the call ready to join', async () => ticket(), 'off', null],
  ])('%s', async (_, answer, state, error) => {
    const { call } = machine({ ticket: answer });
    await call.probe();
    expect([call.snapshot().state, call.snapshot().error]).toEqual([state, error]);
  });

  it('asks once, and a web view without real-time media makes the call unavailable with its reason', async () => {
    const asked = vi.fn(async () => ticket());
    const { call } = machine({ ticket: asked, canCarry: () => false });
    await call.probe();
    await call.probe();
    expect(asked).toHaveBeenCalledTimes(1);
    expect([call.snapshot().state, call.snapshot().error]).toEqual(['unavailable', 'crm.noMedia']);
  });

  it('allows the media service the deployment names', async () => {
    const { call } = machine({ ticket: async () => ticket({ url: 'wss://media.school.ac.in' }), allowed: () => ['wss://media.school.ac.in/'] });
    await call.probe();
    expect(call.snapshot()).toMatchObject({ state: 'off', error: null });
  });

  it('chooses the camera when the ticket allows it, unless the computer is in low-spec mode', async () => {
    const a = machine();
    await a.call.probe();
    const b = machine({ lowSpec: () => true });
    await b.call.probe();
    expect([a.call.snapshot().withCamera, b.call.snapshot().withCamera]).toEqual([true, false]);
  });
});

describe('checking and joining', () => {
  it.each([
    ['NotAllowedError', 'call10.err.denied'],
    ['NotFoundError', 'call10.err.none'],
    ['NotReadableError', 'call10.err.busy'],
    ['TypeError', 'call10.err.device'],
  ])('a device failure %s shows %s', async (name, key) => {
    expect(deviceError({ name })).toBe(key);
    const { call } = machine({ devices: async () => Promise.reject(Object.assign(new Error('x'), { name })) });
    await call.probe();
    await call.startCheck();
    expect([call.snapshot().state, call.snapshot().error]).toEqual(['off', key]);
  });

  it.each([
    ['presenter', true],
    ['teacher', true],
    ['jury', false],
    ['listener', false],
  ])('a %s joins with the microphone on: %s; the core hears that nothing plays', async (part, on) => {
    const { call, deps } = machine({ ticket: async () => ticket({ part }) });
    await call.probe();
    await call.startCheck();
    expect(call.snapshot().state).toBe('checking');
    await call.join();
    expect(call.snapshot()).toMatchObject({ state: 'in', microphone: on });
    expect(deps.mediaState).toHaveBeenCalled();
  });

  it('a failed connection leaves the call with the connect error; a cut one offers to join again', async () => {
    const bad = machine({ connect: async () => Promise.reject(new Error('socket closed')) });
    await bad.call.probe();
    await bad.call.startCheck();
    await bad.call.join();
    expect([bad.call.snapshot().state, bad.call.snapshot().error]).toEqual(['off', 'call10.err.connect']);

    const { call, events } = machine();
    await call.probe();
    await call.startCheck();
    await call.join();
    events().reconnecting();
    expect(call.snapshot().state).toBe('reconnecting');
    events().back();
    expect(call.snapshot().state).toBe('in');
    events().dropped();
    expect(call.snapshot().state).toBe('dropped');
    await call.startCheck();
    expect(call.snapshot().state).toBe('checking');
  });

  it('the server giving and taking the floor switches the microphone and says so', async () => {
    const { call, conn } = machine({ ticket: async () => ticket({ part: 'listener', sends: [] }) });
    await call.probe();
    await call.startCheck();
    await call.join();
    call.permissions(['microphone']);
    expect(call.snapshot().notice).toBe('call10.youCanSpeak');
    call.permissions([]);
    expect(call.snapshot().notice).toBe('call10.floorBack');
    expect(conn.calls).toContain('mic:false');
    expect(conn.calls).toContain('camera:false');
  });

  it('leaving keeps the room; the crit ending closes the call for good', async () => {
    const { call, conn } = machine();
    await call.probe();
    await call.startCheck();
    await call.join();
    call.leave();
    expect(call.snapshot().state).toBe('off');
    await call.startCheck();
    await call.join();
    call.close();
    expect(call.snapshot().state).toBe('closed');
    expect(conn.calls.filter((c) => c === 'leave')).toHaveLength(2);
    await call.startCheck();
    expect(call.snapshot().state).toBe('closed');
  });
});
