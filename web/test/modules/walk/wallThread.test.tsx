import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { adapter, setBridge } from '../../../src/platform';
import { studioStore } from '../../../src/frame/kit3';
import { setOutboxUser } from '../../../src/frame/outbox';
import { panels, panelSlot } from '../../../src/frame/panels';
import { StudioBar } from '../../../src/modules/StudioBar';
import { studioBar } from '../../../src/frame/bar';
import { commentDestinations, commentsPath, readComments, sentHere, wallContext, WallView, type WallItem } from '../../../src/modules/walk';
import { makeFakeCore } from '../../frame/fakeCore';

const PIN: WallItem = { owner: 'asha.r', course: 'form', id: '20261201-120000-00ab', title: 'Stool', byName: 'Asha Rao', at: 1, wallAt: 1, kind: 'pin', text: '' };
const NOTE: WallItem = { ...PIN, id: '20261201-120000-00ac', title: 'Reminder', kind: 'note', text: 'Bring clay' };
const THREAD = '/v1/pins/asha.r/form/20261201-120000-00ab/comments';

const tick = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
  studioBar.ops.reset();
});

describe('the comment thread rules', () => {
  it('reads comments, dropping those without an id', () => {
    expect(readComments({ comments: [{ id: 'c1', name: 'Ben', role: 'teacher', at: 5, text: 'Nice', to: 'wall', mine: true }, { text: 'no id' }] })).toEqual([
      { id: 'c1', name: 'Ben', role: 'teacher', at: 5, text: 'Nice', to: 'wall', mine: true },
    ]);
    expect(readComments(null)).toEqual([]);
    expect(commentsPath({ owner: 'a b', course: 'form', id: '1' })).toBe('/v1/pins/a%20b/form/1/comments');
  });

  it.each([
    ['a comment on this pin', { to: 'comment', pin: { owner: 'asha.r', course: 'form', id: PIN.id } }, true],
    ['a comment on another pin', { to: 'comment', pin: { owner: 'asha.r', course: 'form', id: '20261201-120000-ffff' } }, false],
    ['a note to the class', { to: 'class', pin: null }, false],
    ['nothing', undefined, false],
  ])('%s reloads the thread: %s', (_, detail, reloads) => expect(sentHere(detail, PIN)).toBe(reloads));
});

describe("the wall's composer", () => {
  const keep = vi.fn();
  it.each([
    ['nothing open', null, ['me', 'class', 'ask'], 'me'],
    ['a note open', NOTE, ['me', 'class', 'ask'], 'me'],
    ['a pin-up open', PIN, ['pin-wall', 'pin-maker', 'me', 'class', 'ask'], 'pin-wall'],
  ])('with %s offers %j', (_, opened, ids, first) => {
    const ctx = wallContext({ course: 'form', title: 'Class wall: Form', opened, keep });
    expect(ctx.to!.map((d) => (typeof d === 'string' ? d : d.id))).toEqual(ids);
    expect(ctx.toDefault).toBe(first);
    expect(ctx.course).toBe('form');
    expect(ctx.about?.kind).toBe('wall');
  });

  it('addresses a comment to the maker alone or to everyone at the wall', () => {
    const [wall, maker] = commentDestinations(PIN);
    expect(wall).toMatchObject({ via: 'comment', pin: { owner: 'asha.r', course: 'form', id: PIN.id, to: 'wall' } });
    expect(maker).toMatchObject({ via: 'comment', name: 'Asha Rao', pin: { to: 'maker' } });
  });
});

describe('a pin-up opened on the wall', () => {
  beforeEach(() => vi.useFakeTimers({ now: 50_000 }));

  function wallServer() {
    const comments = [{ id: 'c1', name: 'Ben Das', role: 'teacher', at: 40_000, text: 'Tighter joints', to: 'wall', mine: false }];
    const core = makeFakeCore((cmd, args) => {
      if (cmd === 'outbox_list') return [];
      if (cmd === 'outbox_put' || cmd === 'caught_save') return null;
      if (cmd !== 'gateway') return null;
      const path = String(args.path);
      if (path === '/v1/me') return { username: 'meena' };
      if (path === '/v1/courses/form/wall') return { items: [PIN, NOTE] };
      if (path.endsWith('/picture')) return { mime: 'image/png', data: 'AA' };
      if (path === THREAD) return { comments: comments.map((c) => ({ ...c })) };
      const down = /\/comments\/([^/]+)\/takedown$/.exec(path);
      if (down && args.method === 'POST') {
        const at = comments.findIndex((c) => c.id === decodeURIComponent(down[1]!));
        if (at >= 0) comments.splice(at, 1);
        return {};
      }
      return null;
    });
    setBridge(core.bridge);
    setOutboxUser('meena');
    studioStore.set({ signedIn: true, myUser: 'meena' });
    return { core, comments, reads: () => core.named('gateway').filter((a) => a.path === THREAD).length };
  }

  it('shows its thread, takes one\'s own comment down, and reads it again when the bar sends a comment on it', async () => {
    const { comments, reads, core } = wallServer();
    render(<WallView course="form" courseTitle="Form" close={() => {}} />);
    await tick(20);
    fireEvent.click(screen.getByText('Stool'));
    await tick(20);
    const thread = screen.getByRole('region', { name: 'Comments' });
    expect(thread.textContent).toContain('Tighter joints');
    expect(thread.textContent).toContain('teacher');
    expect(document.querySelector('[data-takedown]')).toBeNull();
    expect(reads()).toBe(1);

    // A comment of one's own arrives: the bar's send on another pin changes nothing, on this pin reads again.
    comments.push({ id: 'c2', name: 'Meena', role: 'student', at: 49_000, text: 'Mine, for the maker', to: 'maker', mine: true });
    act(() => void window.dispatchEvent(new CustomEvent('kelm-bar-sent', { detail: { to: 'comment', pin: { owner: 'asha.r', course: 'form', id: '20261201-120000-ffff' } } })));
    await tick(10);
    expect(reads()).toBe(1);
    act(() => void window.dispatchEvent(new CustomEvent('kelm-bar-sent', { detail: { to: 'comment', pin: { owner: 'asha.r', course: 'form', id: PIN.id } } })));
    await tick(10);
    expect(reads()).toBe(2);
    expect(thread.textContent).toContain('for the maker only');

    fireEvent.click(screen.getByText('Take down'));
    await tick(10);
    expect(core.named('gateway').some((a) => a.path === `${THREAD}/c2/takedown` && a.method === 'POST')).toBe(true);
    expect(thread.textContent).not.toContain('Mine, for the maker');

    // A note has no thread.
    fireEvent.click(screen.getByText('‹ Back to the wall'));
    fireEvent.click(screen.getByText('Reminder'));
    expect(screen.queryByRole('region', { name: 'Comments' })).toBeNull();
  });

  it('a comment typed in the bar on an open pin-up goes to the outbox for the pin; a note for oneself is a caught moment of the course', async () => {
    const { core } = wallServer();
    render(
      <>
        <StudioBar />
        <WallView course="form" courseTitle="Form" close={() => {}} />
      </>,
    );
    await tick(20);
    fireEvent.click(screen.getByText('Stool'));
    await tick(20);
    expect(studioBar.destinations().dest?.id).toBe('pin-wall');
    act(() => studioBar.setText('Lovely joints'));
    await act(async () => void (await studioBar.send()));
    const put = core.named('outbox_put')[0]!;
    const item = JSON.parse(String(put.json));
    expect(item.to).toBe('comment');
    expect(item.body).toMatchObject({ course: 'form', pin: { owner: 'asha.r', course: 'form', id: PIN.id }, audience: 'wall', text: 'Lovely joints' });

    // Back on the wall, "Just me" keeps the words in the course's caught moments.
    fireEvent.click(screen.getByText('‹ Back to the wall'));
    await tick(10);
    expect(studioBar.destinations().dest?.id).toBe('me');
    act(() => studioBar.setText('Ask Asha about the clamp'));
    await act(async () => void (await studioBar.send()));
    const kept = core.named('caught_save')[0]!;
    expect(kept).toMatchObject({ user: 'meena', room: 'form' });
    expect(JSON.parse(String(kept.json)).words).toBe('Ask Asha about the clamp');
  });
});

describe('the wall in a window of its own', () => {
  beforeEach(() => vi.useFakeTimers({ now: 50_000 }));

  it('goes into a panel window, shows where it went, and comes back when that window closes', async () => {
    const kind = adapter.kind;
    (adapter as { kind: string }).kind = 'desktop';
    try {
      const core = makeFakeCore((cmd, args) => (cmd === 'gateway' && args.path === '/v1/courses/form/wall' ? { items: [PIN] } : cmd === 'gateway' ? {} : null));
      setBridge(core.bridge);
      panels.setEnv({ canWindow: true });
      const stop = (await import('../../../src/frame/panels')).listenPanelWindows();
      render(<WallView course="form" courseTitle="Form" close={() => {}} />);
      await tick(20);
      fireEvent.click(screen.getByText('In its own window'));
      await tick(10);
      const open = core.named('panel_window_open')[0]!;
      expect(open).toMatchObject({ key: 'wall:form', target: { t: 'app', query: { own: 'wall', slug: 'form', title: 'Form' } } });
      expect(document.querySelector('[data-wall-away]')).toBeTruthy();
      expect(document.querySelector('.wall-grid')).toBeNull();
      expect(panels.store.get().windows).toContain(panelSlot('wall', 'form'));

      act(() => core.emit('panel-window-closed', 'wall:form'));
      await tick(10);
      expect(document.querySelector('[data-wall-away]')).toBeNull();
      expect(document.querySelector('.wall-grid')).toBeTruthy();
      stop();
    } finally {
      (adapter as { kind: string }).kind = kind;
      panels.setEnv({ canWindow: false });
    }
  });
});
