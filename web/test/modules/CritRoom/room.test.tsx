import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridge } from '../../../src/platform';
import { navStore, studioStore } from '../../../src/frame/kit3';
import { setOutboxUser } from '../../../src/frame/outbox';
import { readCritItem } from '../../../src/modules/CritRoom';
import { CritRoomScreen } from '../../../src/modules/CritRoom/CritRoomScreen';
import { critLine, withCritLine } from '../../../src/modules/CritRoom/critDock';
import { CritPanel } from '../../../src/modules/CritRoom/host';
import { createPanels, installPanelKeys, panelSlot } from '../../../src/frame/panels';
import { makeFakeCore } from '../../frame/fakeCore';

const CRIT = '/v1/crit/form/crit2026a';
const item = { slug: 'form', title: 'Chair crit', courseTitle: 'Form', date: '2026-12-17', time: '09:00', kind: 'crit', id: 'crit2026a' };

function server(can: string[]) {
  const sec = () => Math.floor(Date.now() / 1000);
  const crit = { v: 1, phase: 'ready', at: -1, notes: [] as Record<string, unknown>[], endedAt: 0 };
  const state = () => ({
    v: crit.v,
    start: sec() - 60,
    end: sec() + 3600,
    phase: crit.phase,
    at: crit.phase === 'running' ? crit.at : -1,
    order: [
      { id: 1, name: 'Asha Rao', login: 'asha', now: crit.phase === 'running' && crit.at === 0 },
      { id: 2, name: 'Ben Das', login: 'ben', me: true },
    ],
    can,
    notes: crit.notes,
    notesWaiting: crit.notes.filter((n) => !n.sent).length,
    notesFor: 1,
    now: sec(),
    ...(crit.phase === 'ended' ? { endedAt: crit.endedAt } : {}),
  });
  const posts: Record<string, unknown>[] = [];
  const core = makeFakeCore((cmd, args) => {
    if (cmd === 'outbox_list') return [];
    if (cmd !== 'gateway') return null;
    const path = String(args.path);
    if (path === '/v1/courses/form/wall') return { items: [{ owner: 'asha', id: '20261201-120000-00ab', title: 'Stool', byName: 'Asha Rao', at: 1 }] };
    if (path.endsWith('/picture')) return { mime: 'image/png', data: 'AAAA' };
    if (path === `${CRIT}/media-token`) throw JSON.stringify({ kind: 'http', status: 503, message: 'no media' });
    if (path.startsWith(CRIT) && args.method === 'POST') {
      const body = args.body as Record<string, unknown>;
      posts.push({ ...body, key: args.key });
      if (body.action === 'note') crit.notes.push({ id: `n${crit.notes.length + 1}`, for: body.who, forName: 'Asha Rao', text: body.text, sent: false });
      crit.v++;
      return state();
    }
    if (path.startsWith(CRIT)) return state();
    return null;
  });
  setBridge(core.bridge);
  return { core, crit, posts, move: (phase: string) => ((crit.phase = phase), (crit.at = 0), (crit.endedAt = sec()), crit.v++) };
}

const tick = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const status = () => document.querySelector('.crm-status') as HTMLElement;

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-12-17T09:05:00').getTime() });
  studioStore.set({ myUser: 'ben' } as never);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the crit room', () => {
  it('follows the crit from waiting to running to ended, with the status line and the piece on show', async () => {
    const s = server(['hand']);
    render(<CritRoomScreen item={item} onLeave={() => {}} />);
    expect(status().dataset.state).toBe('loading');
    await tick(10);
    expect(status().dataset.state).toBe('ready');
    expect(status().textContent).toContain('Waiting for a teacher to start.');
    expect(status().textContent).toContain('You are 2nd in the order');
    s.move('running');
    await tick(1600);
    expect(status().dataset.state).toBe('running');
    expect(status().textContent).toContain('Live · Asha Rao is presenting');
    expect(document.querySelector('.crm-piece')?.textContent).toContain('Stool');
    s.move('ended');
    await tick(1600);
    expect(status().dataset.state).toBe('ended');
    expect(status().textContent).toContain('This crit has ended.');
    // Not on the jury: the panel turns to what was caught.
    expect((document.querySelector('[data-panel]') as HTMLElement).dataset.panel).toBe('caught');
    // The ticket's 503: there is no call here, and the end closes it.
    expect((document.querySelector('[data-call]') as HTMLElement).dataset.call).toBe('closed');
  }, 20_000);

  it('a jury note needs a chosen presenter, is sent as the note action, and the notes go through the outbox after the end', async () => {
    const s = server(['jury', 'teach']);
    setOutboxUser('ben');
    render(<CritRoomScreen item={item} onLeave={() => {}} />);
    s.move('running');
    await tick(10);
    fireEvent.click(screen.getByRole('tab', { name: 'Jury notes' }));
    fireEvent.change(document.querySelector('.crm-note-field')!, { target: { value: 'Clear joints' } });
    fireEvent.click(screen.getByRole('button', { name: 'Keep the note' }));
    await tick(10);
    expect(document.querySelector('.crm-said')?.textContent).toContain('Choose a presenter first.');
    expect(s.posts).toEqual([]);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '1' } });
    fireEvent.click(screen.getByRole('button', { name: 'Keep the note' }));
    await tick(10);
    expect(s.posts).toEqual([{ action: 'note', who: 1, text: 'Clear joints', key: expect.any(String) }]);
    expect(document.querySelector('.crm-notes')?.textContent).toContain('Clear joints');

    s.move('ended');
    await tick(1600);
    fireEvent.click(screen.getByRole('button', { name: 'Send jury notes' }));
    await tick(10);
    fireEvent.click(document.querySelector('.confirm-card .primary')!);
    await tick(10);
    const put = s.core.named('outbox_put')[0];
    expect(put).toBeTruthy();
    const queued = JSON.parse(String(put!.json));
    expect([queued.to, queued.body]).toEqual(['critnotes', { course: 'form', date: 'crit2026a' }]);
    expect(document.querySelector('.crm-said')?.textContent).toContain('on their way');
    setOutboxUser(null);
  }, 20_000);

  it('an id that is not a crit id gives no live room but still shows the date timing', async () => {
    server([]);
    render(<CritRoomScreen item={{ ...item, id: 'abc' }} onLeave={() => {}} />);
    await tick(10);
    expect(status().dataset.state).toBe('ready');
    expect(status().textContent).toContain('Live from 09:00');
  });

  it('Escape or Alt+Up leaves the room, but not from a text field', async () => {
    server([]);
    const left = vi.fn();
    render(<CritRoomScreen item={item} onLeave={left} />);
    await tick(10);
    fireEvent.click(screen.getByRole('tab', { name: 'Caught' }));
    fireEvent.keyDown(document.querySelector('.crm-caught textarea')!, { key: 'Escape' });
    expect(left).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'ArrowUp', altKey: true });
    expect(left).toHaveBeenCalledTimes(1);
  });
});

describe('the crit room in the panel frame', () => {
  const framed = () => document.querySelector('.pframe') as HTMLElement | null;

  it('draws the room in a crit frame opened wide; Escape leaves the room without moving the panel, Ctrl+\\ leaves it too', async () => {
    server([]);
    const p = createPanels(() => null);
    p.setEnv({ viewport: 1280, canWindow: false });
    const stopKeys = installPanelKeys(p);
    const left = vi.fn();
    const view = render(<CritPanel item={item} onLeave={left} panels={p} />);
    await tick(10);
    expect(framed()?.dataset).toMatchObject({ kind: 'crit', state: 'wide', shown: 'wide' });
    expect(framed()!.querySelector('.crm.is-framed .crm-status')).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1, name: 'Chair crit' }).closest('.pframe-head')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Back to side' })).toBeTruthy();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(left).toHaveBeenCalledTimes(1);
    expect(p.read(panelSlot('crit', 'form'))!.state).toBe('wide');
    fireEvent.keyDown(document.body, { key: '\\', ctrlKey: true });
    await tick(10);
    expect(left).toHaveBeenCalledTimes(2);
    view.unmount();
    expect(p.read(panelSlot('crit', 'form'))).toBeNull();
    stopKeys();
  });

  it('its close control leaves the room, and its error boundary keeps a failing room to the frame', async () => {
    server([]);
    const p = createPanels(() => null);
    const left = vi.fn();
    const Broken = (): never => {
      throw new Error('room broke');
    };
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<CritPanel item={item} onLeave={left} panels={p} room={Broken} />);
    expect(framed()?.dataset.kind).toBe('crit');
    expect(screen.getByRole('alert').textContent).toContain('Chair crit could not open.');
    quiet.mockRestore();
    fireEvent.click(screen.getByRole('button', { name: 'Close the panel' }));
    expect(left).toHaveBeenCalledTimes(1);
  });
});

describe('opening the room and the dock line', () => {
  it('the window event puts the item in the navigation state', () => {
    window.dispatchEvent(new CustomEvent('kelm-crit-room', { detail: { ...item, startNow: true } }));
    expect(navStore.get().critOpen).toMatchObject({ slug: 'form', id: 'crit2026a', startNow: true });
    expect(readCritItem({ title: 'x' })).toBeNull();
    navStore.set({ critOpen: null });
  });

  it("the live chip reads the crit's line: one's own turn, places to go, the notes waiting", () => {
    const now = new Date('2026-12-17T09:05:00');
    const sec = Math.floor(now.getTime() / 1000);
    const base = { v: 1, start: sec - 60, end: sec + 3600, phase: 'running' as const, at: 0, now: sec };
    const order = [{ id: 1, name: 'A' }, { id: 2, name: 'B' }, { id: 3, name: 'C', me: true }];
    const view = (s: object) => ({ state: { ...base, order, ...s } as never, reconnecting: false, gone: false, busy: false });
    const dockItem = { course: 'form', id: 'crit2026a', date: '2026-12-17', time: '09:00', kind: 'crit' };
    expect(critLine(dockItem, view({}), now)).toMatchObject({ text: 'Live · you in 2', live: true });
    expect(critLine(dockItem, view({ at: 2 }), now)?.text).toBe('Your turn');
    expect(critLine(dockItem, view({ phase: 'ended', can: ['teach'], notesWaiting: 3 }), now)?.text).toBe('Jury notes wait to be sent');
    const dock = withCritLine({ live: { course: 'form', title: 'Chair crit', sub: 'Crit · Form' } }, critLine(dockItem, view({}), now));
    expect(dock?.live?.sub).toBe('Live · you in 2');
    expect(withCritLine({ live: { course: 'form', title: 'T', sub: 'Crit · Form' } }, null)?.live?.sub).toBe('Crit · Form');
  });
});
