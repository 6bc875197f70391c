import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { CritRoomScreen, type CallMedia } from '../../../src/modules/CritRoom/CritRoomScreen';
import { CallMachine, type CallDeps, type CallEvents } from '../../../src/modules/CritRoom/call';
import { everyoneInCall, hasFloor, readFloor, stageShows, type Participant } from '../../../src/modules/CritRoom/rules';
import { mayCaption, toCaptionSamples } from '../../../src/modules/CritRoom/voice';
import { makeFakeCore } from '../../frame/fakeCore';

const CRIT = '/v1/crit/form/crit2026a';
const item = { slug: 'form', title: 'Chair crit', courseTitle: 'Form', date: '2026-12-17', time: '09:00', kind: 'crit', id: 'crit2026a' };
const person = (identity: string, part: Participant['part'], more: Partial<Participant> = {}): Participant => ({ identity, name: identity, part, sending: false, ...more });

const tick = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

describe('the stage and the floor', () => {
  const presenter = person('asha', 'presenter', { camera: true, sending: true });
  it.each([
    ['a shared screen first', [presenter, person('ben', 'teacher', { screen: true, sending: true })], true, { show: 'screen', identity: 'ben' }],
    ["the presenter's camera when their piece is not on the wall", [presenter], false, { show: 'camera', identity: 'asha' }],
    ['the piece when it is on the wall', [presenter], true, { show: 'piece' }],
    ['the piece when the presenter sends no camera', [person('asha', 'presenter')], false, { show: 'piece' }],
  ])('shows %s', (_, people, onWall, stage) => expect(stageShows(people, 'asha', onWall)).toEqual(stage));

  it('lists everyone in the call: the tiles in their order, then the listeners by name', () => {
    const people = [person('zed', 'listener'), person('amy', 'listener'), person('t', 'teacher'), person('p', 'presenter')];
    expect(everyoneInCall(people, { presenter: '', order: [] }).map((p) => p.identity)).toEqual(['p', 't', 'amy', 'zed']);
  });

  it('reads the floor as crit ids', () => {
    expect(readFloor({ floor: [3, '4'] })).toEqual(['3', '4']);
    expect(readFloor({})).toBeNull();
    expect([hasFloor(['3'], 3), hasFloor(['3'], 4)]).toEqual([true, false]);
  });

  it('the call keeps who is in it and the floor, and forgets the people on leaving', async () => {
    let events: CallEvents | null = null;
    const deps: CallDeps = {
      ticket: async () => ({ url: 'ws://127.0.0.1:7880', token: 't', identity: 'me', part: 'teacher', sends: ['microphone'], floor: [2] }),
      allowed: () => ['ws://127.0.0.1:7880'],
      canCarry: () => true,
      lowSpec: () => false,
      devices: async () => ({ stop: () => {} }),
      connect: async (_t, _o, e) => ((events = e), { leave: () => {}, setMicrophone: () => {}, setCamera: () => {} }),
      mediaState: () => {},
    };
    const call = new CallMachine(deps);
    await call.probe();
    expect(call.snapshot().floor).toEqual(['2']);
    await call.startCheck();
    await call.join();
    events!.people([person('me', 'teacher', { microphone: true, sending: true })]);
    expect(call.snapshot().people.map((p) => p.identity)).toEqual(['me']);
    call.setFloor(['2', '5']);
    expect(call.snapshot().floor).toEqual(['2', '5']);
    call.leave();
    expect(call.snapshot()).toMatchObject({ state: 'off', people: [] });
  });
});

describe('tiles and the floor in the room', () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: new Date('2026-12-17T09:05:00').getTime() });
    studioStore.set({ myUser: 'ben' } as never);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  function server() {
    const sec = () => Math.floor(Date.now() / 1000);
    const posts: Record<string, unknown>[] = [];
    const floors: Record<string, unknown>[] = [];
    const captions: Record<string, unknown>[] = [];
    const state = () => ({
      v: 1 + posts.length,
      start: sec() - 60,
      end: sec() + 3600,
      phase: 'running',
      at: 0,
      order: [
        { id: 1, name: 'Asha Rao', login: 'asha', now: true },
        { id: 2, name: 'Chitra Iyer', login: 'chitra' },
      ],
      hands: [{ id: 2, name: 'Chitra Iyer' }],
      can: ['teach', 'staff'],
      now: sec(),
    });
    const core = makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      const path = String(args.path);
      if (path === '/v1/courses/form/wall') return { items: [] };
      if (path === `${CRIT}/media-token`)
        return { url: 'ws://127.0.0.1:7880', token: 't0', identity: 'ben', name: 'Ben Das', part: 'teacher', sends: ['microphone'], presenter: 'asha', order: [{ identity: 'asha', id: 1 }, { identity: 'chitra', id: 2 }], floor: [], captions: true };
      if (path === `${CRIT}/captions` && args.method === 'POST') {
        captions.push(args.body as Record<string, unknown>);
        return {};
      }
      if (path === `${CRIT}/floor`) {
        floors.push(args.body as Record<string, unknown>);
        return { floor: [2] };
      }
      if (path === CRIT && args.method === 'POST') {
        posts.push(args.body as Record<string, unknown>);
        return state();
      }
      if (path.startsWith(CRIT)) return state();
      return null;
    });
    setBridge(core.bridge);
    return { posts, floors, captions };
  }

  function media() {
    const seam: { events: CallEvents | null; samples: ((s: Int16Array) => void) | null; stops: number } = { events: null, samples: null, stops: 0 };
    const m: CallMedia = {
      canCarry: () => true,
      devices: async () => ({ stop: () => {} }),
      connect: async (_t, _o, e) => ((seam.events = e), { leave: () => {}, setMicrophone: () => {}, setCamera: () => {} }),
      voice: async (samples) => ((seam.samples = samples), { stop: () => void seam.stops++ }),
    };
    return { m, seam };
  }

  it('out of the call a raised hand is let speak in the room; in the call it gets the floor, then is done', async () => {
    const s = server();
    const { m, seam } = media();
    render(<CritRoomScreen item={item} onLeave={() => {}} media={m} />);
    await tick(20);
    fireEvent.click(screen.getByRole('tab', { name: 'People' }));
    fireEvent.click(screen.getByRole('button', { name: 'Let Chitra speak' }));
    await tick(10);
    expect(s.posts).toEqual([{ action: 'lower', who: 2 }]);
    expect(s.floors).toEqual([]);

    // Join the call: the check step, then in.
    fireEvent.click(screen.getByRole('button', { name: 'Join the call' }));
    await tick(10);
    fireEvent.click(screen.getByRole('button', { name: 'Join' }));
    await tick(10);
    expect((document.querySelector('[data-call]') as HTMLElement).dataset.call).toBe('in');
    act(() =>
      seam.events!.people([
        person('zoe', 'listener', { name: 'Zoe' }),
        person('ben', 'teacher', { name: 'Ben Das', microphone: true, sending: true }),
        person('chitra', 'speaker', { name: 'Chitra Iyer' }),
        person('asha', 'presenter', { name: 'Asha Rao', camera: true, screen: true, sending: true }),
      ]),
    );
    // Tiles: the presenter first, then by part; a listener who sends nothing has no tile.
    const tiles = [...document.querySelectorAll('.crm-tiles [data-tile]')].map((t) => (t as HTMLElement).dataset.tile);
    expect(tiles).toEqual(['asha', 'ben', 'chitra']);
    expect(document.querySelector('.crm-tiles [data-tile="ben"]')?.textContent).toContain('microphone on');
    expect(document.querySelector('.crm-tiles [data-tile="chitra"]')?.textContent).toContain('muted');
    expect(document.querySelector('[data-stage]')?.textContent).toBe('Asha is sharing the screen');
    // The People tab lists everyone in the call, the listener too.
    expect([...document.querySelectorAll('.crm-in-call [data-tile]')].map((t) => (t as HTMLElement).dataset.tile)).toEqual(['asha', 'ben', 'chitra', 'zoe']);

    fireEvent.click(screen.getByRole('button', { name: 'Let Chitra speak' }));
    await tick(10);
    expect(s.floors).toEqual([{ who: 2, on: true }]);
    expect(document.querySelector('.crm-tiles [data-tile="chitra"]')?.textContent).toContain('has the floor');
    fireEvent.click(screen.getByRole('button', { name: 'Chitra is done' }));
    await tick(10);
    expect(s.posts.at(-1)).toEqual({ action: 'lower', who: 2 });
  }, 20_000);

  it("a teacher in the call with the microphone on has their voice captioned, cut at a pause, until they switch it off", async () => {
    const s = server();
    const { m, seam } = media();
    render(<CritRoomScreen item={item} onLeave={() => {}} media={m} />);
    await tick(20);
    expect(seam.samples).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Join the call' }));
    await tick(10);
    fireEvent.click(screen.getByRole('button', { name: 'Join' }));
    await tick(10);
    expect((document.querySelector('[data-caption-mine]') as HTMLInputElement).checked).toBe(true);
    expect(seam.samples).toBeTruthy();
    // Three seconds of speech, then a pause: at four seconds held the piece is cut and sent as WAV.
    const speech = Int16Array.from({ length: 3 * 16_000 }, (_, i) => Math.round(8000 * Math.sin((2 * Math.PI * 200 * i) / 16_000)));
    act(() => {
      seam.samples!(speech);
      seam.samples!(new Int16Array(16_000 + 160));
    });
    await tick(10);
    expect(s.captions).toHaveLength(1);
    expect(s.captions[0]).toMatchObject({ format: 'wav', lang: 'en' });
    expect(atob(String(s.captions[0]!.audio)).slice(0, 4)).toBe('RIFF');
    fireEvent.click(document.querySelector('[data-caption-mine]')!);
    await tick(10);
    expect(seam.stops).toBe(1);
    // Leaving the call stops nothing more; there is no capture left.
    fireEvent.click(screen.getByRole('button', { name: 'Leave the call' }));
    await tick(10);
    expect(seam.stops).toBe(1);
  }, 20_000);
});

describe('captions of one\'s own voice', () => {
  const view = (part: string, more: Record<string, unknown> = {}) => ({ state: 'in' as const, microphone: true, ticket: { part, captions: true } as never, ...more });
  it.each([
    ['a teacher in the call with the microphone on', view('teacher'), true, true],
    ['a presenter', view('presenter'), true, true],
    ['a juror', view('jury'), true, false],
    ['switched off', view('teacher'), false, false],
    ['muted', view('teacher', { microphone: false }), true, false],
    ['not in the call', view('teacher', { state: 'off' }), true, false],
    ['captions off in the ticket', view('teacher', { ticket: { part: 'teacher', captions: false } }), true, false],
  ])('%s: captioned %s', (_, v, mine, captioned) => expect(mayCaption(v, mine as boolean)).toBe(captioned));

  it('reads the microphone as 16-bit samples at 16 kHz', () => {
    expect([...toCaptionSamples(Float32Array.from([0, 1, -1, 0.5]), 16_000)]).toEqual([0, 32767, -32768, 16384]);
    const at48 = toCaptionSamples(new Float32Array(4800).fill(0.25), 48_000);
    expect(at48.length).toBe(1600);
    expect(at48[100]).toBe(8192);
  });
});
