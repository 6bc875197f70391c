import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../src/platform';
import { navStore, studioStore } from '../../src/frame/kit3';
import { ConsentCover, ConsentWaiting, courseInFront } from '../../src/frame/askMounts';
import { makeFakeCore } from './fakeCore';

afterEach(() => {
  cleanup();
  studioStore.set({ signedIn: false, consent: null });
});

const join = { lang: 'en', purpose: 'join', title: 'Join Kelmhub', lead: 'We keep your work.', check: 'I agree to join.', fp: 'fp-join' };

/** A core whose consent state says joined once the join was sent; counts the loads. */
function consentCore(first: Record<string, unknown>) {
  let joined = false;
  let loads = 0;
  const core = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway' || !String(args.path).startsWith('/v1/consent')) return null;
    if (args.method === 'POST') {
      joined = true;
      return { state: { ...first, joined: true } };
    }
    loads++;
    return { ...first, joined: joined || first.joined === true };
  });
  return { core, loads: () => loads };
}

describe('the joining cover in the frame', () => {
  it('covers while not joined, ends on Continue, and loads again on "kelm-inbox" and focus', async () => {
    const { core, loads } = consentCore({ joined: false, join, page: 'https://site.test/consents/' });
    setBridge(core.bridge);
    studioStore.set({ signedIn: true });
    render(<ConsentCover />);
    await screen.findByText('We keep your work.');
    act(() => void window.dispatchEvent(new Event('kelm-inbox')));
    act(() => void window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(loads()).toBe(3));
    fireEvent.click(screen.getByRole('checkbox'));
    fireEvent.click(screen.getByText('Continue'));
    await waitFor(() => expect(document.querySelector('.consent-cover')).toBeNull());
    expect(core.named('gateway').find((a) => a.method === 'POST')?.body).toEqual({ purpose: 'join', answer: 'yes', fp: 'fp-join' });
  });

  it.each([
    ['joined', { joined: true, join }],
    ['no words to join by', { joined: false }],
  ])('shows nothing when %s', async (_name, state) => {
    const { core, loads } = consentCore(state);
    setBridge(core.bridge);
    studioStore.set({ signedIn: true });
    render(<ConsentCover />);
    await waitFor(() => expect(loads()).toBe(1));
    await act(async () => {});
    expect(document.querySelector('.consent-cover')).toBeNull();
  });

  it('asks nothing while signed out', async () => {
    const { core } = consentCore({ joined: false, join });
    setBridge(core.bridge);
    render(<ConsentCover />);
    await act(async () => {});
    expect(core.calls).toEqual([]);
  });
});

describe('the course in front', () => {
  it.each([
    [{ kind: 'room', slug: 'design-101' }, 'design-101'],
    [{ kind: 'course', slug: 'form-1' }, 'form-1'],
    [{ kind: 'tool', id: 'lessons' }, null],
    [{ kind: 'room', slug: '' }, null],
    [{ kind: 'home' }, null],
  ])('%j is %s', (view, slug) => {
    expect(courseInFront(view)).toBe(slug);
  });
});

describe("Home's line of waiting consent questions", () => {
  it.each([
    [0, null],
    [1, '1 consent question waits for your answer'],
    [3, '3 consent questions wait for your answer'],
  ])('with %i waiting: %s', async (waiting, line) => {
    setBridge(consentCore({ joined: true, join, waiting }).core.bridge);
    studioStore.set({ signedIn: true });
    render(
      <>
        <ConsentCover />
        <ConsentWaiting />
      </>,
    );
    await waitFor(() => expect((studioStore.get().consent as { waiting?: number } | null)?.waiting).toBe(waiting));
    expect(document.querySelector('[data-card=consents] span')?.textContent ?? null).toBe(line);
    if (!line) return;
    fireEvent.click(screen.getByText('My consents'));
    expect(navStore.get().view).toEqual({ kind: 'you', page: 'consents' });
  });
});
