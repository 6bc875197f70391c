import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../src/platform';
import { setLanguage } from '../../src/i18n/lang';
import { JoinCover } from '../../src/frame/askParts/JoinCover';
import { readConsentState } from '../../src/frame/consent';
import { makeFakeCore } from './fakeCore';

afterEach(() => {
  cleanup();
  setLanguage('en');
});

const state = readConsentState({
  joined: false,
  page: 'https://site.test/you/consents/',
  join: { lang: 'en', purpose: 'join', title: 'Join Kelmhub', lead: 'We keep your work.', check: 'I agree to join.', fp: 'fp-join' },
});

describe('the joining cover', () => {
  it.each([
    ['ta', true],
    ['te', true],
    ['hi', false],
    ['en', false],
  ] as const)('in %s shows the draft beside the English words: %s', (lang, two) => {
    setLanguage(lang);
    setBridge(makeFakeCore().bridge);
    render(<JoinCover state={state} onJoined={() => {}} onNotNow={() => {}} />);
    expect(screen.getByText('We keep your work.')).toBeTruthy();
    expect(document.querySelector('.is-draft') !== null).toBe(two);
  });

  it('continues only once ticked, and keeps the cover when joining fails', async () => {
    const core = makeFakeCore(() => {
      throw 'Error: the server is busy (503)';
    });
    setBridge(core.bridge);
    const joined: unknown[] = [];
    render(<JoinCover state={state} onJoined={(s) => joined.push(s)} onNotNow={() => {}} />);
    const go = screen.getByRole('button', { name: 'Continue' });
    expect(go).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('checkbox'));
    expect(go).toHaveProperty('disabled', false);
    fireEvent.click(go);
    expect(await screen.findByText('the server is busy')).toBeTruthy();
    expect(core.named('gateway')[0]).toMatchObject({ path: '/v1/consent', method: 'POST', body: { purpose: 'join', answer: 'yes', fp: 'fp-join' } });
    expect(joined).toEqual([]);
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('opens the privacy notice on the course site in the lessons view', () => {
    setBridge(makeFakeCore().bridge);
    const seen: unknown[] = [];
    const on = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener('kelm-open-lessons-at', on);
    render(<JoinCover state={state} onJoined={() => {}} onNotNow={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Privacy notice' }));
    window.removeEventListener('kelm-open-lessons-at', on);
    expect(seen).toEqual(['https://site.test/privacy-policy/']);
  });
});
